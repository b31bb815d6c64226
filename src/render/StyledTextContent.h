// Text with inline markup: the parsed runs laid out line by line, one font per style and one
// brush per colour for the time of one call.
#pragma once

#include "foundation/Alignment.h"

#include <QString>

class QPainter;
class QPointF;
class QRectF;

namespace kp {

class TDisplayText;
class TVisualLabelElement;

// Made for one step of one element.
class TStyledTextContent {
 public:
  explicit TStyledTextContent(TVisualLabelElement& element) : element_(element) {}

  // The display text's styled runs in the text rectangle, with the element's alignments.
  void Draw(QPainter& graphics);
  // As TTextContent::Layout, from the display text's styled text.
  void Layout(QPainter& graphics, const TDisplayText* text, QRectF& rect, QPointF& realTextSize,
              bool isMeasure, float fontSize, const QString& str, TAlignment textAlignment,
              TVerticalAlignment textVerticalAlignment);

 private:
  TVisualLabelElement& element_;
};

}  // namespace kp
