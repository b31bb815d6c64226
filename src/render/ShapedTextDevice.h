// A paint device whose engine takes texts already laid out: the text drawing names each glyph
// run of a line before it paints it with QPainter::drawGlyphRun, and the engine writes that run
// with the text it stands for, instead of shaping the text a second time.
#pragma once

#include <QFont>
#include <QGlyphRun>
#include <QPointF>
#include <QString>
#include <QTextLayout>

namespace kp {

// What the engine needs of one run: the laid-out line it comes from (for the characters of
// ligatures), the line's text and font, and where the layout's origin is drawn.
struct TShapedRun {
  QTextLine line;
  QString text;
  QFont font;
  QGlyphRun run;
  QPointF origin;
};

class TShapedTextDevice {
 public:
  virtual ~TShapedTextDevice() = default;
  // The run that the next QPainter::drawGlyphRun on the device paints; none (null) once it is
  // painted, so that a run the painter left out is never taken for another text.
  virtual void NextShapedRun(const TShapedRun* run) = 0;
};

}  // namespace kp
