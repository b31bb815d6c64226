#include "render/TextDrawing.h"

#include "foundation/Fonts.h"
#include "foundation/Geometry.h"
#include "render/GraphicsHelpers.h"
#include "template/LabelElement.h"

#include <QCoreApplication>
#include <QPaintDevice>

#include <cmath>
#include <memory>
#include <utility>
#include <vector>

namespace kp {

std::optional<QFont> MakeTextFont(const QString& family, TFontStyles style, double pointSize) {
  style &= ~TFontStyles(fsUnderline | fsStrikeOut);
  std::optional<QFont> font = CreateGPFont(family, static_cast<int>(style.toInt()), kFontUnitPoint,
                                           static_cast<float>(pointSize));
  if (font) {
    font->setHintingPreference(QFont::PreferNoHinting);
    font->setStyleStrategy(QFont::PreferAntialias);
  }
  return font;
}

Qt::Alignment HorizontalAlignmentFlag(TAlignment alignment) {
  switch (alignment) {
    case taRightJustify:
      return Qt::AlignRight;
    case taCenter:
      return Qt::AlignHCenter;
    case taLeftJustify:
      break;
  }
  return Qt::AlignLeft;
}

Qt::Alignment VerticalAlignmentFlag(TVerticalAlignment alignment) {
  switch (alignment) {
    case taAlignBottom:
      return Qt::AlignBottom;
    case taVerticalCenter:
      return Qt::AlignVCenter;
    case taAlignTop:
      break;
  }
  return Qt::AlignTop;
}

QBrush MakeTextBrush(const TLabelElement& source, const QRectF& textRect) {
  const int alpha = OpacityToAlpha(source.TextOpacity());
  const QColor color1 = MakeColor(alpha, source.FontColor1());
  const QColor color2 = MakeColor(alpha, source.FontColor2());
  switch (source.TextBrushType()) {
    case ebtGradientLinear:
      if (textRect.width() <= 0 || textRect.height() <= 0) return QBrush(Qt::NoBrush);
      return LinearGradientBrush(textRect, color1, color2, source.TextGradientAngle());
    case ebtGradientRadial:
      if (textRect.width() <= 0 || textRect.height() <= 0) return QBrush(Qt::NoBrush);
      return PathGradientBrush(textRect, color2, color1);
    default:
      return QBrush(color1);
  }
}

TTextLayout MakeTextLayout(const TLabelElement& source, const QFontMetricsF& baseMetrics,
                           const QRectF& textRect, double indentDpi, bool elementText,
                           bool isMeasure, TAlignment alignment,
                           TVerticalAlignment verticalAlignment) {
  TTextLayout layout;
  layout.brush = MakeTextBrush(source, textRect);
  layout.alignment = alignment;
  layout.verticalAlignment = verticalAlignment;
  if (elementText) {
    layout.alignment = source.TextAlignment();
    layout.verticalAlignment = source.TextVerticalAlignment();
    layout.justify = source.IsTextAlignmentJustify();
  }
  if (isMeasure && layout.justify) {
    layout.justify = false;
    layout.alignment = taLeftJustify;
  }
  layout.plainHeight = baseMetrics.lineSpacing();
  layout.lineHeight = layout.plainHeight * source.TextLineSpacing();
  layout.indent = MmToPixels(source.TextParagraphIndent(), indentDpi);
  layout.paragraphGap = layout.plainHeight * source.TextParagraphSpacing();
  return layout;
}

void DrawSingleString(QPainter& painter, const QRectF& rect, const QFont& font, const QBrush& brush,
                      const TTextLayout& layout, const QString& text) {
  painter.setFont(font);
  painter.setPen(QPen(brush, 0));
  painter.drawText(rect,
                   static_cast<int>(HorizontalAlignmentFlag(layout.alignment) |
                                    VerticalAlignmentFlag(layout.verticalAlignment)) |
                       Qt::TextWordWrap,
                   text);
}

double AlignedStart(const QRectF& line, double width, Qt::Alignment alignment) {
  if (alignment == Qt::AlignHCenter) return line.center().x() - width / 2;
  if (alignment == Qt::AlignRight) return line.right() - width;
  return line.left();
}

double TextWidthWithBlanks(const QFontMetricsF& metrics, const QString& text) {
  return metrics.horizontalAdvance(text);
}

double TextWidth(const QFontMetricsF& metrics, const QString& text) {
  qsizetype end = text.size();
  while (end > 0 && text[end - 1].isSpace()) --end;
  return metrics.horizontalAdvance(text.left(end));
}

double TrailingOverhang(const QFontMetricsF& metrics, const QString& text) {
  if (text.isEmpty()) return 0;
  const QString last = text.right(1);
  return std::max(0.0, metrics.boundingRect(last).right() - metrics.horizontalAdvance(last));
}

double PainterDpiX(const QPainter& painter) {
  const QPaintDevice* device = painter.device();
  return device && device->logicalDpiX() > 0 ? device->logicalDpiX() : 96;
}

void DrawTextDecorations(QPainter& painter, const QRectF& box, TFontStyles style,
                         const QColor& color) {
  if (!style.testFlag(fsUnderline) && !style.testFlag(fsStrikeOut)) return;
  painter.save();
  if (style.testFlag(fsStrikeOut)) {
    const double width = box.height() * 0.05 * (style.testFlag(fsBold) ? 1.5 : 1.0);
    const double y = box.top() + box.height() / 1.7;
    QPen pen(color, width);
    pen.setCapStyle(Qt::FlatCap);
    painter.setPen(pen);
    painter.drawLine(QPointF(box.left(), y), QPointF(box.right(), y));
  }
  if (style.testFlag(fsUnderline)) {
    const double width = box.height() * 0.05 * 1.5;
    const double y = box.bottom() - width;
    QPen pen(color, width);
    pen.setCapStyle(Qt::FlatCap);
    painter.setPen(pen);
    painter.drawLine(QPointF(box.left(), y), QPointF(box.right(), y));
  }
  painter.restore();
}

void DrawGlyphsOnArc(QPainter& painter, const QRectF& area, const std::vector<TArcGlyph>& glyphs,
                     const QBrush& brush, float arcAngle, bool inward) {
  if (glyphs.empty()) return;
  double a = std::fmod(static_cast<double>(arcAngle), 360.0);
  if (a < 0) a += 360;
  if (a == 0) a = 360;
  double radius = 0;
  QPointF centre;
  if (a > 180) {
    radius = std::min(area.width(), area.height()) / 2;
    centre = area.center();
  } else {
    radius = std::min(area.width() / 2, area.height());
    centre = QPointF(area.center().x(), inward ? area.top() : area.bottom());
  }
  std::vector<double> widths;
  double total = 0;
  double tallest = 0;
  for (const TArcGlyph& glyph : glyphs) {
    const QFontMetricsF metrics(glyph.font, painter.device());
    widths.push_back(metrics.horizontalAdvance(glyph.text));
    total += widths.back();
    tallest = std::max(tallest, metrics.height());
  }
  if (total <= 0) return;
  double angle = 0;
  if (inward) {
    radius -= tallest;
    angle = (a - 180) / 2 + 180;
  } else {
    angle = (180 - a) / 2 - 180;
  }
  painter.save();
  painter.setPen(QPen(brush, 0));
  for (std::size_t i = 0; i < glyphs.size(); ++i) {
    const double radians = angle * M_PI / 180.0;
    const QPointF at = centre + QPointF(std::cos(radians), std::sin(radians)) * radius;
    const QFontMetricsF metrics(glyphs[i].font, painter.device());
    painter.save();
    painter.translate(at);
    painter.rotate(inward ? angle - 90 : angle + 90);
    painter.setFont(glyphs[i].font);
    painter.drawText(QPointF(0, metrics.ascent()), glyphs[i].text);
    painter.restore();
    const double step = a * widths[i] / total;
    angle += inward ? -step : step;
  }
  painter.restore();
}

TMeasureSurface::TMeasureSurface(int dpi) : fImage(1, 1, QImage::Format_ARGB32_Premultiplied) {
  const int dotsPerMeter = ClampedRound(dpi / 0.0254);
  fImage.setDotsPerMeterX(dotsPerMeter);
  fImage.setDotsPerMeterY(dotsPerMeter);
  fPainter = std::make_unique<QPainter>(&fImage);
}

namespace {

// A thread's measuring surfaces by resolution. A thread that ends after the application (the
// main thread's at exit) leaves them: its fonts are gone with the application.
class TThreadMeasureSurfaces {
 public:
  ~TThreadMeasureSurfaces() {
    if (QCoreApplication::instance() == nullptr)
      for (auto& entry : fSurfaces) static_cast<void>(entry.second.release());
  }
  TMeasureSurface& Of(int dpi) {
    for (auto& entry : fSurfaces)
      if (entry.first == dpi) return *entry.second;
    fSurfaces.emplace_back(dpi, std::make_unique<TMeasureSurface>(dpi));
    return *fSurfaces.back().second;
  }

 private:
  std::vector<std::pair<int, std::unique_ptr<TMeasureSurface>>> fSurfaces;
};

TMeasureSurface& ThreadMeasureSurface(int dpi) {
  thread_local TThreadMeasureSurfaces surfaces;
  return surfaces.Of(dpi);
}

}  // namespace

TMeasureSurfaceLease::TMeasureSurfaceLease(int dpi) : fSurface(ThreadMeasureSurface(dpi)) {
  fSurface.Painter().save();
}

TMeasureSurfaceLease::~TMeasureSurfaceLease() { fSurface.Painter().restore(); }

}  // namespace kp
