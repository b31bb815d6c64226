// Pieces shared by the plain and the styled text drawing: fonts made for measuring and
// drawing alike, text brushes, widths, letter spacing, lines of underline and strike-out, and
// characters placed on an arc.
#pragma once

#include "foundation/Alignment.h"
#include "template/ElementTypes.h"

#include <QBrush>
#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QRectF>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace kp {

class TLabelElement;

// A font of the family, style (underline and strike-out left out: they are drawn as lines)
// and point size; none when it cannot be made. Hinting is off, so that a text measured at one
// resolution keeps its proportions at another.
std::optional<QFont> MakeTextFont(const QString& family, TFontStyles style, double pointSize);

Qt::Alignment HorizontalAlignmentFlag(TAlignment alignment);
Qt::Alignment VerticalAlignmentFlag(TVerticalAlignment alignment);

// The text brush of the element: solid FontColor1, or a gradient over the text rectangle
// (none when that rectangle is empty); alpha from TextOpacity.
QBrush MakeTextBrush(const TLabelElement& source, const QRectF& textRect);

// Width of a text as laid out: trailing blanks do not count.
double TextWidth(const QFontMetricsF& metrics, const QString& text);
// Width with trailing blanks.
double TextWidthWithBlanks(const QFontMetricsF& metrics, const QString& text);
// What the glyph of the last character reaches beyond its advance (italic overhang).
double TrailingOverhang(const QFontMetricsF& metrics, const QString& text);

// The resolution a painter draws at, horizontally (96 without a device).
double PainterDpiX(const QPainter& painter);

// Underline and strike-out across a box of text, as lines of the colour.
void DrawTextDecorations(QPainter& painter, const QRectF& box, TFontStyles style,
                         const QColor& color);

struct TArcGlyph {
  QString text;
  QFont font;
};

// Characters along an arc of `arcAngle` degrees inside the area, facing out or in; the
// painter's transform is restored afterwards.
void DrawGlyphsOnArc(QPainter& painter, const QRectF& area, const std::vector<TArcGlyph>& glyphs,
                     const QBrush& brush, float arcAngle, bool inward);

// A painter on a small image of the given resolution, for measuring texts.
class TMeasureSurface {
 public:
  explicit TMeasureSurface(int dpi);
  QPainter& Painter() { return *fPainter; }

 private:
  QImage fImage;
  std::unique_ptr<QPainter> fPainter;
};

}  // namespace kp
