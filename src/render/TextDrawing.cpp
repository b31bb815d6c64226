/*
 * Makes and caches text fonts with their metrics and widths, and draws single lines, decorations
 * and characters on an arc. ThreadTextFont hands out a TTextFont to measure with, and
 * MakeTextLayout gathers brush, alignment and spacing from the element before lines are drawn.
 * Line drawing has two paths with matching placement: a TShapedTextDevice gets glyph runs laid out
 * here, while other devices and unsuitable texts go through QPainter::drawText. Fonts and
 * measuring surfaces sit in thread_local stores, so they need no lock and must stay on their
 * thread.
 */
#include "render/TextDrawing.h"

#include "foundation/Fonts.h"
#include "foundation/Geometry.h"
#include "render/GraphicsHelpers.h"
#include "render/ShapedTextDevice.h"
#include "template/LabelElement.h"

#include <QCoreApplication>
#include <QPaintDevice>
#include <QTextLayout>

#include <cmath>
#include <map>
#include <memory>
#include <tuple>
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

namespace {

// Widths kept per font before they are forgotten all at once.
constexpr qsizetype kKeptWidths = 256;
// Fonts made lately per thread, and as many before them: a font size search makes many sizes of
// one font, which must not push out the fonts that every label draws with.
constexpr std::size_t kKeptFonts = 64;

// Returns the text itself when nothing is trimmed, which copies no characters; a text of blanks
// comes back empty.
QString WithoutTrailingSpace(const QString& text) {
  qsizetype end = text.size();
  while (end > 0 && text[end - 1].isSpace()) --end;
  return end == text.size() ? text : text.left(end);
}

int DeviceDpi(const QPaintDevice* device) { return device ? device->logicalDpiY() : 0; }

// A thread's text fonts by family, style, size and device resolution, for one font choice. A
// thread that ends after the application (the main thread's at exit) leaves them: their font
// engines are gone with the application.
class TThreadTextFonts {
 public:
  using TKey = std::tuple<QString, int, double, int>;
  using TFonts = std::map<TKey, std::shared_ptr<const TTextFont>>;
  // Releasing gives the maps up undestroyed, so no QFont destructor runs once the application
  // object is gone.
  ~TThreadTextFonts() {
    if (QCoreApplication::instance() != nullptr) return;
    static_cast<void>(fonts_.release());
    static_cast<void>(older_.release());
  }
  // Looks in the current map, then in the older one, then makes the font. A hit in the older map
  // is entered in the current one again, so a font in regular use survives the change of maps. A
  // font that cannot be made gives null and is not remembered, so the next call tries again.
  std::shared_ptr<const TTextFont> Of(const QString& family, TFontStyles style, double size,
                                      const QPaintDevice* device) {
    const unsigned generation = FontChoiceGeneration();
    // A key may stand for another font in a new generation, so both maps go; pointers already
    // handed out keep their old font alive.
    if (generation != generation_) {
      fonts_->clear();
      older_->clear();
      generation_ = generation;
    }
    // Masked as in MakeTextFont, so that plain and underlined texts share one entry.
    style &= ~TFontStyles(fsUnderline | fsStrikeOut);
    TKey key(family, static_cast<int>(style.toInt()), size, DeviceDpi(device));
    if (const auto found = fonts_->find(key); found != fonts_->end()) return found->second;
    std::shared_ptr<const TTextFont> font;
    if (const auto found = older_->find(key); found != older_->end()) {
      font = found->second;
    } else {
      const std::optional<QFont> made = MakeTextFont(family, style, size);
      if (!made) return nullptr;
      font = std::make_shared<const TTextFont>(*made, device);
    }
    // At 64 entries the maps change places and the former older one is emptied, so at most 128 are
    // kept. `font` holds its own reference by now and outlives the clearing of the map it was
    // found in.
    if (fonts_->size() >= kKeptFonts) {
      std::swap(fonts_, older_);
      fonts_->clear();
    }
    fonts_->emplace(std::move(key), font);
    return font;
  }

 private:
  unsigned generation_ = 0;
  std::unique_ptr<TFonts> fonts_ = std::make_unique<TFonts>();
  std::unique_ptr<TFonts> older_ = std::make_unique<TFonts>();
};

}  // namespace

// Line spacing and ascent are read from metrics_, which must stay declared before them: members
// are initialised in the order of declaration.
TTextFont::TTextFont(const QFont& font, const QPaintDevice* device)
    : font_(font),
      deviceFont_(device ? QFont(font, device) : font),
      metrics_(font, device),
      lineSpacing_(metrics_.lineSpacing()),
      ascent_(metrics_.ascent()) {}

// A full table of 256 widths is emptied before the next one goes in, which bounds the memory
// without tracking use. This const method changes the table without a lock, hence the limit to one
// thread.
double TTextFont::WidthWithBlanks(const QString& text) const {
  const auto found = widths_.constFind(text);
  if (found != widths_.cend()) return *found;
  if (widths_.size() >= kKeptWidths) widths_.clear();
  const double width = metrics_.horizontalAdvance(text);
  widths_.insert(text, width);
  return width;
}

double TTextFont::Width(const QString& text) const {
  return WidthWithBlanks(WithoutTrailingSpace(text));
}

std::shared_ptr<const TTextFont> ThreadTextFont(const QString& family, TFontStyles style,
                                                double pointSize, const QPaintDevice* device) {
  thread_local TThreadTextFonts fonts;
  return fonts.Of(family, style, pointSize, device);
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

// A gradient needs a rectangle with an extent and gives Qt::NoBrush without one; a solid text gets
// its brush even for an empty rectangle.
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

TTextLayout MakeTextLayout(const TLabelElement& source, double baseLineSpacing,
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
  // A justified text is measured as left-aligned; a centred or right-aligned one keeps its
  // alignment.
  if (isMeasure && layout.justify) {
    layout.justify = false;
    layout.alignment = taLeftJustify;
  }
  layout.plainHeight = baseLineSpacing;
  // A base spacing of 20 with line spacing 1.5 and paragraph spacing 0.5 gives a lineHeight of 30
  // and a paragraphGap of 10. The gap comes from the plain height, so line spacing does not
  // enlarge it.
  layout.lineHeight = layout.plainHeight * source.TextLineSpacing();
  layout.indent = MmToPixels(source.TextParagraphIndent(), indentDpi);
  layout.paragraphGap = layout.plainHeight * source.TextParagraphSpacing();
  return layout;
}

void DrawSingleString(QPainter& painter, const QRectF& rect, const QFont& font, const QBrush& brush,
                      const TTextLayout& layout, const QString& text) {
  painter.setFont(font);
  // QPainter draws text with the pen, so a gradient reaches the glyphs as the pen's brush.
  painter.setPen(QPen(brush, 0));
  painter.drawText(rect,
                   static_cast<int>(HorizontalAlignmentFlag(layout.alignment) |
                                    VerticalAlignmentFlag(layout.verticalAlignment)) |
                       Qt::TextWordWrap,
                   text);
}

namespace {

// Whether QPainter::drawText lays the text out as one line of itself: no line breaks, no
// variants of several lengths.
bool IsPlainLine(const QString& text) {
  for (const QChar c : text)
    if (c == u'\n' || c == QChar(0x9c) || c == QChar::LineSeparator ||
        c == QChar::ParagraphSeparator)
      return false;
  return true;
}

// The text laid out as one line from the layout's origin, as QPainter lays out a text it draws
// (returns and tabs as blanks); false when it makes more lines than one.
bool LayOutOneLine(QTextLayout& layout, const QString& text, const QFont& font,
                   Qt::LayoutDirection direction) {
  // Replaced one for one, so character positions still match those of the given text.
  QString laid = text;
  for (QChar& c : laid)
    if (c == u'\r' || c == u'\t') c = u' ';
  layout.setText(laid);
  layout.setFont(font);
  QTextOption option;
  option.setTextDirection(direction);
  option.setAlignment(Qt::AlignLeft);
  layout.setTextOption(option);
  // Keeps the shaping after endLayout, so that DrawRuns need not have the text shaped again.
  layout.setCacheEnabled(true);
  layout.beginLayout();
  QTextLine line = layout.createLine();
  if (line.isValid()) {
    // So wide that the text is not wrapped for want of room.
    line.setLineWidth(0x01000000);
    line.setPosition(QPointF(0, 0));
  }
  const bool oneLine = line.isValid() && !layout.createLine().isValid();
  layout.endLayout();
  return oneLine;
}

// The device that takes the painter's texts shaped, when the text can be laid out for it: a
// line of one line that runs left to right, by the painter's direction or by its own letters.
TShapedTextDevice* ShapedDevice(QPainter& painter, const QString& text) {
  // A null result tells the caller to draw through QPainter instead.
  auto* shaped = dynamic_cast<TShapedTextDevice*>(painter.device());
  const Qt::LayoutDirection direction = painter.layoutDirection();
  const bool leftToRight = direction == Qt::LeftToRight ||
                           (direction == Qt::LayoutDirectionAuto && !text.isRightToLeft());
  if (shaped == nullptr || !leftToRight || text.isEmpty() || !IsPlainLine(text)) return nullptr;
  return shaped;
}

void DrawRuns(QPainter& painter, TShapedTextDevice& device, const QTextLayout& layout,
              const QFont& font, const QPointF& origin) {
  const QTextLine line = layout.lineAt(0);
  for (const QGlyphRun& run : line.glyphRuns()) {
    const TShapedRun shaped{line, layout.text(), font, run, origin};
    device.NextShapedRun(&shaped);
    painter.drawGlyphRun(origin, run);
    // `shaped` ends with this turn of the loop, so the device must not keep its address.
    device.NextShapedRun(nullptr);
  }
}

}  // namespace

// The painter must already have the matching font and pen: the fallback draws with the painter's
// font and not with `font`, and glyph runs take their colour from the pen.
QRectF DrawTextLine(QPainter& painter, const QRectF& line, Qt::Alignment alignment,
                    const TTextFont& font, const QString& text) {
  const int flags = static_cast<int>(alignment | Qt::AlignTop);
  TShapedTextDevice* shaped = ShapedDevice(painter, text);
  QTextLayout layout;
  if (shaped == nullptr ||
      !LayOutOneLine(layout, text, font.DeviceFont(), painter.layoutDirection())) {
    painter.drawText(line, flags, text);
    return painter.boundingRect(line, flags, text);
  }
  // Placed as QPainter::drawText places one line: its box by the natural width, its glyphs by
  // the advance, clipped to the line when the box leaves it.
  const QTextLine textLine = layout.lineAt(0);
  const double width = textLine.naturalTextWidth();
  const double height = textLine.ascent() + textLine.descent();
  double boundsOffset = 0;
  double drawOffset = 0;
  if (alignment & Qt::AlignRight) {
    boundsOffset = line.width() - width;
    drawOffset = line.width() - textLine.horizontalAdvance();
  } else if (alignment & Qt::AlignHCenter) {
    boundsOffset = (line.width() - width) / 2;
    drawOffset = (line.width() - textLine.horizontalAdvance()) / 2;
  }
  const QRectF bounds(line.x() + boundsOffset, line.y(), width, height);
  // A line lower than ascent plus descent is clipped too, not just a text that is too wide.
  // Intersecting keeps a clip the caller has set.
  const bool clipped = !line.contains(bounds);
  if (clipped) {
    painter.save();
    painter.setClipRect(line, Qt::IntersectClip);
  }
  DrawRuns(painter, *shaped, layout, font.DeviceFont(), QPointF(line.x() + drawOffset, line.y()));
  if (clipped) painter.restore();
  return bounds;
}

void DrawTextAt(QPainter& painter, const QPointF& baseline, const TTextFont& font,
                const QString& text) {
  // Tabs and returns are blanks in a line only.
  TShapedTextDevice* shaped =
      text.contains(u'\t') || text.contains(u'\r') ? nullptr : ShapedDevice(painter, text);
  QTextLayout layout;
  if (shaped == nullptr ||
      !LayOutOneLine(layout, text, font.DeviceFont(), painter.layoutDirection())) {
    painter.drawText(baseline, text);
    return;
  }
  // Runs are placed from the top of the line: a baseline at y 100 with an ascent of 12 gives an
  // origin at 88.
  DrawRuns(painter, *shaped, layout, font.DeviceFont(),
           baseline - QPointF(0, layout.lineAt(0).ascent()));
}

// Compares whole values, so pass the horizontal flag alone; combined with a vertical one it counts
// as left. On a line from 10 to 110, a width of 40 starts at 10 (left), 40 (centre) or 70 (right).
double AlignedStart(const QRectF& line, double width, Qt::Alignment alignment) {
  if (alignment == Qt::AlignHCenter) return line.center().x() - width / 2;
  if (alignment == Qt::AlignRight) return line.right() - width;
  return line.left();
}

// A last glyph with its right edge at 7.5 and an advance of 7 gives 0.5; one that ends inside its
// advance gives 0, so the result can widen a box but not shrink it.
double TrailingOverhang(const QFontMetricsF& metrics, const QString& text) {
  if (text.isEmpty()) return 0;
  const QString last = text.right(1);
  return std::max(0.0, metrics.boundingRect(last).right() - metrics.horizontalAdvance(last));
}

double PainterDpiX(const QPainter& painter) {
  const QPaintDevice* device = painter.device();
  return device && device->logicalDpiX() > 0 ? device->logicalDpiX() : 96;
}

// For a box 20 high the strike-out is 1 thick (1.5 when bold), about 11.8 below the top. The
// underline is 1.5 thick with its middle 1.5 above the bottom, so it stays inside the box.
void DrawTextDecorations(QPainter& painter, const QRectF& box, TFontStyles style,
                         const QColor& color) {
  if (!style.testFlag(fsUnderline) && !style.testFlag(fsStrikeOut)) return;
  painter.save();
  if (style.testFlag(fsStrikeOut)) {
    const double width = box.height() * 0.05 * (style.testFlag(fsBold) ? 1.5 : 1.0);
    const double y = box.top() + box.height() / 1.7;
    QPen pen(color, width);
    // The default square cap would reach half the pen width past both ends of the box.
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

// Spreads the glyphs over the whole arc in proportion to their widths, whatever their natural
// length: widths 10, 20 and 30 on 180 degrees take 30, 60 and 90. A glyph is drawn at the start of
// its share with its top edge on the circle.
void DrawGlyphsOnArc(QPainter& painter, const QRectF& area, const std::vector<TArcGlyph>& glyphs,
                     const QBrush& brush, float arcAngle, bool inward) {
  if (glyphs.empty()) return;
  // Brings the angle above 0 and up to 360: -90 becomes 270, while 0 and 360 both mean the full
  // circle.
  double a = std::fmod(static_cast<double>(arcAngle), 360.0);
  if (a < 0) a += 360;
  if (a == 0) a = 360;
  double radius = 0;
  QPointF centre;
  // Up to a half circle the centre can sit on the area's edge, so the radius may use the full
  // height; a wider arc must fit as a whole circle. An area of 200 by 80 gives radius 80 at 180
  // degrees and 40 above that.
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
    // Facing in, glyphs extend outwards from their top edge, so the radius gives way by the
    // tallest to keep them inside the area.
    radius -= tallest;
    angle = (a - 180) / 2 + 180;
  } else {
    // Angles grow clockwise, as y points down. At 90 degrees outward text runs from -135 up to -45
    // across the top, inward text from 135 down to 45 across the bottom; both read left to right.
    angle = (180 - a) / 2 - 180;
  }
  painter.save();
  painter.setPen(QPen(brush, 0));
  for (std::size_t i = 0; i < glyphs.size(); ++i) {
    const double radians = angle * M_PI / 180.0;
    const QPointF at = centre + QPointF(std::cos(radians), std::sin(radians)) * radius;
    const QFontMetricsF metrics(glyphs[i].font, painter.device());
    // Shift and turn are undone for the next glyph; otherwise they would add up.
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

// The image serves for its resolution alone, so one pixel is enough; 96 dpi is about 3780 dots per
// metre. fPainter is declared after fImage and so destroyed first, as a painter must end before
// its device goes.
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
  // Growing the vector moves the pointers and not the surfaces, so references held by leases stay
  // valid and the painters keep pointing at their images.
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

// Leases of one resolution on a thread share a painter whose saved states form a stack, so nested
// leases must end in reverse order, on the thread that took them.
TMeasureSurfaceLease::TMeasureSurfaceLease(int dpi) : fSurface(ThreadMeasureSurface(dpi)) {
  fSurface.Painter().save();
}

TMeasureSurfaceLease::~TMeasureSurfaceLease() { fSurface.Painter().restore(); }

}  // namespace kp
