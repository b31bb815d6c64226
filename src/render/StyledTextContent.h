// Text with inline markup: the parsed runs laid out line by line, one font per style and one
// brush per colour for the time of one call.
#pragma once

#include "render/TextContent.h"

namespace kp {

// Draws and measures as the plain text does, from the display text's styled text.
class TStyledTextContent : public TTextContent {
 public:
  using TTextContent::TTextContent;

  void Layout(QPainter& graphics, const TDisplayText* text, QRectF& rect, QPointF& realTextSize,
              bool isMeasure, float fontSize, const QString& str, TAlignment textAlignment,
              TVerticalAlignment textVerticalAlignment) override;
};

}  // namespace kp
