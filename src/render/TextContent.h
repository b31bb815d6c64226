// Plain text of an element: laid out word by word in the text rectangle, drawn or measured, and
// the measuring with font autosize that every text format shares.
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
class TTextContent {
 public:
  explicit TTextContent(TVisualLabelElement& element) : element_(element) {}
  virtual ~TTextContent() = default;

  // The display text in the text rectangle, with the element's alignments.
  void Draw(QPainter& graphics);
  // Lays out and draws (or with isMeasure only measures) the display text, or with no display
  // text the single string `str`. fontSize 0 means the calculated size. When measuring with a
  // text, rect comes back widened to the widest line and as high as the text.
  virtual void Layout(QPainter& graphics, const TDisplayText* text, QRectF& rect,
                      QPointF& realTextSize, bool isMeasure, float fontSize, const QString& str,
                      TAlignment textAlignment, TVerticalAlignment textVerticalAlignment);
  // Measures the text (the display text's with useTextToShow, else the output text) once per
  // change and, with font autosize, finds the largest size that fits.
  void Measure(bool useTextToShow);

  // The debug log line of a text drawing: resolution, label, element and rectangle.
  static void LogDebug(const TVisualLabelElement& element, const QString& prefix,
                       const QRectF& rect, bool quotedLocation);

 protected:
  TVisualLabelElement& element_;
};

}  // namespace kp
