// Pieces shared by the plain and the styled text drawing: fonts made for measuring and
// drawing alike, text brushes, widths, letter spacing, lines of underline and strike-out, and
// characters placed on an arc.
#pragma once

#include "foundation/Alignment.h"
#include "template/ElementTypes.h"

#include <QBrush>
#include <QFont>
#include <QFontMetricsF>
#include <QHash>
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

// A text font with what layouts take from it on devices of one resolution. Its font and
// metrics keep their font engines, so that measuring again does not go back to the font
// database (whose one lock all painting threads share); widths are remembered by text. Used
// on the thread that made it only.
class TTextFont {
 public:
  TTextFont(const QFont& font, const QPaintDevice* device);
  const QFont& Font() const { return font_; }
  // The font for the device's resolution, as a painter on it lays texts out.
  const QFont& DeviceFont() const { return deviceFont_; }
  const QFontMetricsF& Metrics() const { return metrics_; }
  double LineSpacing() const { return lineSpacing_; }
  double Ascent() const { return ascent_; }
  // The width of a text as laid out, trailing blanks left out.
  double Width(const QString& text) const;
  // The width with the trailing blanks.
  double WidthWithBlanks(const QString& text) const;

 private:
  QFont font_;
  QFont deviceFont_;
  QFontMetricsF metrics_;
  double lineSpacing_;
  double ascent_;
  mutable QHash<QString, double> widths_;
};

// MakeTextFont's font for the painter's device, made once a thread while the font choice stays
// (FontChoiceGeneration); none when MakeTextFont makes none.
std::shared_ptr<const TTextFont> ThreadTextFont(const QString& family, TFontStyles style,
                                                double pointSize, const QPaintDevice* device);

Qt::Alignment HorizontalAlignmentFlag(TAlignment alignment);
Qt::Alignment VerticalAlignmentFlag(TVerticalAlignment alignment);

// The text brush of the element: solid FontColor1, or a gradient over the text rectangle
// (none when that rectangle is empty); alpha from TextOpacity.
QBrush MakeTextBrush(const TLabelElement& source, const QRectF& textRect);

// What both text drawings take from the element and the base font before laying out.
struct TTextLayout {
  QBrush brush;
  TAlignment alignment = taLeftJustify;
  TVerticalAlignment verticalAlignment = taAlignTop;
  bool justify = false;
  double plainHeight = 0;  // the base font's line height on the target
  double lineHeight = 0;   // plainHeight × the element's line spacing
  double indent = 0;       // first-line indent, pixels at indentDpi
  double paragraphGap = 0;
};

// With an element text the alignments are the element's (else the given ones); measuring
// switches justification off and aligns left.
TTextLayout MakeTextLayout(const TLabelElement& source, double baseLineSpacing,
                           const QRectF& textRect, double indentDpi, bool elementText,
                           bool isMeasure, TAlignment alignment,
                           TVerticalAlignment verticalAlignment);
// A string without a display text: drawn in one call, wrapped within the rectangle.
void DrawSingleString(QPainter& painter, const QRectF& rect, const QFont& font, const QBrush& brush,
                      const TTextLayout& layout, const QString& text);
// One line of text drawn as QPainter::drawText(line, alignment | Qt::AlignTop, text) draws it,
// its box as QPainter::boundingRect gives it. On a device that takes shaped lines (the PDF
// recording) the text is laid out once and handed over as glyph runs.
QRectF DrawTextLine(QPainter& painter, const QRectF& line, Qt::Alignment alignment,
                    const TTextFont& font, const QString& text);
// A text drawn from a point on its baseline, as QPainter::drawText(baseline, text) draws it;
// handed over as glyph runs likewise.
void DrawTextAt(QPainter& painter, const QPointF& baseline, const TTextFont& font,
                const QString& text);
// Where a run of the width starts on the line, by the horizontal alignment.
double AlignedStart(const QRectF& line, double width, Qt::Alignment alignment);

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

// The calling thread's measuring surface of the resolution, made once a thread and resolution
// and lent with the painter's state saved, to be restored as the lease ends.
class TMeasureSurfaceLease {
 public:
  explicit TMeasureSurfaceLease(int dpi);
  ~TMeasureSurfaceLease();
  TMeasureSurfaceLease(const TMeasureSurfaceLease&) = delete;
  TMeasureSurfaceLease& operator=(const TMeasureSurfaceLease&) = delete;
  QPainter& Painter() { return fSurface.Painter(); }

 private:
  TMeasureSurface& fSurface;
};

}  // namespace kp
