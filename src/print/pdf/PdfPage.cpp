/*
 * Records what a QPainter draws on one page as a PDF content stream, with the fonts, pictures and
 * transparencies it refers to by number. TPdfPageDevice hands the painter its engine; updateState
 * copies the painter's state into members, and each drawing writes a closed group from q to Q with
 * its own clip, transformation, alpha and colours, so no group relies on an earlier one. The first
 * feature that cannot be expressed is noted in the record, and later drawings are skipped.
 * TakeRecord compresses the stream and moves the record out. Pictures are shared between pages
 * through a locked cache.
 */
#include "print/pdf/PdfPage.h"

#include "print/pdf/PdfSyntax.h"

#include <QCryptographicHash>
#include <QGlyphRun>
#include <QHash>
#include <QImage>
#include <QPaintEngine>
#include <QPainterPath>
#include <QPixmap>
#include <QRawFont>
#include <QTextLayout>

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <list>
#include <mutex>
#include <string>

namespace kp {

namespace {

// A re-shaped text may differ from what the painter laid out by a rounding of its advances, a
// pixel, no more.
constexpr double kTextWidthTolerance = 1.05;
// The compression level of the page streams: their size for their time.
constexpr int kStreamLevel = 4;

// The pictures made lately, by the picture and the part of it drawn: a label's logo is drawn on
// page after page, and is compressed once.
class TPdfImageCache {
 public:
  // Moves the entry found to the front without copying it, so the end of the list is the picture
  // longest unused, which Add drops first. The search is linear, which sixteen entries allow.
  std::shared_ptr<const TPdfImage> Find(const QByteArray& key) {
    std::lock_guard lock(lock_);
    for (auto it = images_.begin(); it != images_.end(); ++it) {
      if (it->first != key) continue;
      images_.splice(images_.begin(), images_, it);
      return images_.front().second;
    }
    return nullptr;
  }
  void Add(const QByteArray& key, std::shared_ptr<const TPdfImage> image) {
    std::lock_guard lock(lock_);
    // Two threads that both missed may add the same key; Find then gives the newer entry. A page
    // using a dropped picture keeps it alive through its shared pointer.
    images_.emplace_front(key, std::move(image));
    if (images_.size() > kKept) images_.pop_back();
  }

 private:
  static constexpr std::size_t kKept = 16;
  std::mutex lock_;
  std::list<std::pair<QByteArray, std::shared_ptr<const TPdfImage>>> images_;
};

TPdfImageCache& ImageCache() {
  static TPdfImageCache cache;
  return cache;
}

// Turns a picture into compressed samples, row by row without padding: one byte a pixel when it is
// all grey, else three. A 100 by 50 picture makes 5000 or 15000 bytes before compression. The
// alpha goes to a plane of its own, as PDF keeps it apart from the colours.
std::shared_ptr<const TPdfImage> MakeImage(const QImage& picture, bool interpolate) {
  const bool hasAlpha = picture.hasAlphaChannel();
  // ARGB32 is not premultiplied, so the colours keep their full strength and the alpha is applied
  // only once, by the viewer.
  const QImage argb =
      picture.convertToFormat(hasAlpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
  auto image = std::make_shared<TPdfImage>();
  image->Width = argb.width();
  image->Height = argb.height();
  image->Interpolate = interpolate;
  image->Grey = argb.allGray();
  QByteArray samples;
  QByteArray alpha;
  samples.reserve(static_cast<qsizetype>(image->Width) * image->Height * (image->Grey ? 1 : 3));
  bool translucent = false;
  for (int y = 0; y < argb.height(); ++y) {
    const auto* row = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
    for (int x = 0; x < argb.width(); ++x) {
      const QRgb pixel = row[x];
      if (image->Grey) {
        samples += static_cast<char>(qRed(pixel));
      } else {
        samples += static_cast<char>(qRed(pixel));
        samples += static_cast<char>(qGreen(pixel));
        samples += static_cast<char>(qBlue(pixel));
      }
      if (hasAlpha) {
        alpha += static_cast<char>(qAlpha(pixel));
        translucent = translucent || qAlpha(pixel) != 255;
      }
    }
  }
  // The size is part of the key because the samples alone do not tell a 2 by 8 picture from a 4 by
  // 4 one. drawImage compares these keys to list a picture once a page.
  image->Key = QCryptographicHash::hash(QByteArray(samples + alpha), QCryptographicHash::Md5) +
               QByteArray::number(image->Width) + 'x' + QByteArray::number(image->Height) +
               (interpolate ? "i" : "");
  image->Samples = PdfDeflate(samples, 6);
  if (translucent) image->Alpha = PdfDeflate(alpha, 6);
  return image;
}

bool IsSolid(const QBrush& brush) { return brush.style() == Qt::SolidPattern; }

}  // namespace

// A content stream as it is written, its text in a buffer that each thread keeps from page to
// page (but for a page of unusual size): a page's many small pieces go without reallocation.
class TPdfContent {
 public:
  TPdfContent() { text_.swap(Kept()); }
  ~TPdfContent() {
    // Above 1 MiB the buffer is freed with the content, so one heavy page does not hold its memory
    // for the life of the thread.
    if (text_.capacity() > kKeptCapacity) return;
    text_.clear();
    Kept().swap(text_);
  }
  TPdfContent(const TPdfContent&) = delete;
  TPdfContent& operator=(const TPdfContent&) = delete;

  void Clear() { text_.clear(); }
  const std::string& Text() const { return text_; }
  TPdfContent& operator+=(const char* piece) {
    text_.append(piece);
    return *this;
  }
  TPdfContent& operator+=(char c) {
    text_.push_back(c);
    return *this;
  }
  void Append(const char* piece, std::size_t size) { text_.append(piece, size); }
  void Number(double value) {
    char buffer[kPdfNumberChars];
    text_.append(buffer, static_cast<std::size_t>(WritePdfNumber(buffer, value) - buffer));
  }
  void Integer(std::size_t value) {
    char buffer[24];
    const char* end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
    text_.append(buffer, static_cast<std::size_t>(end - buffer));
  }

 private:
  static constexpr std::size_t kKeptCapacity = std::size_t{1} << 20;
  static std::string& Kept() {
    thread_local std::string kept;
    return kept;
  }
  std::string text_;
};

class TPdfPaintEngine : public QPaintEngine {
 public:
  // Claims all features, so that QPainter passes brushes, transformations and opacity on instead
  // of emulating them; what cannot be written is refused by the drawing methods.
  TPdfPaintEngine(const QSizeF& sizePt, int resolution)
      : QPaintEngine(QPaintEngine::AllFeatures), resolution_(resolution) {
    record_.SizePt = sizePt;
  }

  bool begin(QPaintDevice* device) override {
    device_ = device;
    content_.Clear();
    // Pixels from the top-left corner; PDF's units are points from the bottom-left one.
    const double scale = 72.0 / resolution_;
    // At 600 dots an inch the scale is 0.12: on a page 842 points high, pixel row 0 lands at 842
    // and row 600 at 770. The matrix stands outside any q, so it holds for the whole page.
    AppendNumbers({scale, 0, 0, -scale, 0, record_.SizePt.height()});
    content_ += "cm\n";
    return true;
  }
  bool end() override { return true; }
  Type type() const override { return QPaintEngine::User; }

  // Takes over only what the flags mark as changed and keeps the rest from earlier calls. Nothing
  // is written to the stream here: the next drawing writes what it needs from the members.
  void updateState(const QPaintEngineState& state) override {
    const QPaintEngine::DirtyFlags flags = state.state();
    if (flags & DirtyPen) pen_ = state.pen();
    if (flags & DirtyBrush) brush_ = state.brush();
    if (flags & DirtyTransform) {
      transform_ = state.transform();
      if (transform_.type() == QTransform::TxProject)
        Unsupported(QStringLiteral("a perspective transformation"));
    }
    if (flags & DirtyOpacity) opacity_ = state.opacity();
    if (flags & DirtyHints) hints_ = state.renderHints();
    if (flags & DirtyCompositionMode) {
      if (state.compositionMode() != QPainter::CompositionMode_SourceOver)
        Unsupported(QStringLiteral("a composition mode"));
    }
    if (flags & DirtyClipEnabled) clipEnabled_ = state.isClipEnabled();
    if (flags & DirtyClipRegion) {
      QPainterPath path;
      path.addRegion(state.clipRegion());
      SetClip(path, state.clipOperation(), state.transform());
    }
    if (flags & DirtyClipPath) SetClip(state.clipPath(), state.clipOperation(), state.transform());
  }

  void drawPath(const QPainterPath& path) override {
    DrawShape(path.isEmpty(), path.fillRule(),
              [&](const QTransform* map) { AppendPath(path, map); });
  }

  // The rectangles as a path of QPainterPath::addRect would draw them, written without one.
  void drawRects(const QRectF* rects, int count) override {
    // Whether addRect would take the rectangle: it ignores non-finite or huge coordinates and a
    // rectangle with neither width nor height. One with a width but no height is kept, since a pen
    // still draws it.
    const auto added = [](const QRectF& rect) {
      const auto valid = [](double c) { return std::isfinite(c) && std::abs(c) < 1e128; };
      return valid(rect.x()) && valid(rect.y()) && valid(rect.width()) && valid(rect.height()) &&
             !rect.isNull();
    };
    const bool empty = std::none_of(rects, rects + std::max(count, 0), added);
    DrawShape(empty, Qt::OddEvenFill, [&](const QTransform* map) {
      // A mapped rectangle may be turned or sheared, which re cannot express, so it goes point by
      // point through a path.
      if (map) {
        QPainterPath path;
        for (int k = 0; k < count; ++k) path.addRect(rects[k]);
        return AppendPath(path, map);
      }
      for (int k = 0; k < count; ++k) {
        const QRectF& rect = rects[k];
        if (!added(rect)) continue;
        // The sizes as the path's corners give them, to the last bit.
        const double right = rect.x() + rect.width();
        const double bottom = rect.y() + rect.height();
        AppendNumbers({rect.x(), rect.y(), right - rect.x(), bottom - rect.y()});
        content_ += "re\n";
      }
    });
  }

  void drawPolygon(const QPointF* points, int count, PolygonDrawMode mode) override {
    if (count < 2) return;
    QPainterPath path(points[0]);
    for (int k = 1; k < count; ++k) path.lineTo(points[k]);
    if (mode == PolylineMode) {
      // An open line must not be filled: the brush is put aside for the call and then restored, as
      // updateState takes it again only when it changes.
      const QBrush brush = std::exchange(brush_, QBrush());
      drawPath(path);
      brush_ = brush;
      return;
    }
    path.closeSubpath();
    path.setFillRule(mode == OddEvenMode ? Qt::OddEvenFill : Qt::WindingFill);
    drawPath(path);
  }

  void drawPixmap(const QRectF& rect, const QPixmap& pixmap, const QRectF& source) override {
    if (Skipped()) return;
    drawImage(rect, pixmap.toImage(), source, Qt::AutoColor);
  }

  void drawImage(const QRectF& rect, const QImage& picture, const QRectF& source,
                 Qt::ImageConversionFlags /*flags*/) override {
    if (Skipped() || picture.isNull() || rect.isEmpty()) return;
    const QRect part = source.toAlignedRect().intersected(picture.rect());
    if (part.isEmpty()) return;
    const bool interpolate = hints_.testFlag(QPainter::SmoothPixmapTransform);
    // cacheKey changes when the picture is altered, so an old entry is not found for new pixels.
    // The part and the smoothing join it, as they change the samples or the flag stored.
    const QByteArray key = QByteArray::number(picture.cacheKey()) + ' ' +
                           QByteArray::number(part.x()) + ' ' + QByteArray::number(part.y()) + ' ' +
                           QByteArray::number(part.width()) + ' ' +
                           QByteArray::number(part.height()) + (interpolate ? " i" : "");
    std::shared_ptr<const TPdfImage> image = ImageCache().Find(key);
    if (!image) {
      image = MakeImage(part == picture.rect() ? picture : picture.copy(part), interpolate);
      ImageCache().Add(key, image);
    }
    // Compared by contents here, not by cacheKey, so equal pictures loaded separately share one
    // number on the page.
    std::size_t index = 0;
    while (index < record_.Images.size() && record_.Images[index]->Key != image->Key) ++index;
    if (index == record_.Images.size()) record_.Images.push_back(image);
    Begin(true);
    SetAlpha(static_cast<int>(std::lround(opacity_ * 255)), 255);
    // PDF draws a picture in the unit square with its lower edge at 0. For a rectangle at (10, 20)
    // of 100 by 50 the matrix is 100 0 0 -50 10 70: the lower left corner goes to (10, 70) and the
    // upper left one to (10, 20).
    AppendNumbers({rect.width(), 0, 0, -rect.height(), rect.left(), rect.bottom()});
    content_ += "cm /Im";
    content_.Integer(index);
    content_ += " Do\nQ\n";
  }

  // The run the next text item paints, laid out by the text drawing.
  void SetShapedRun(const TShapedRun* run) { shaped_ = run; }

  void drawTextItem(const QPointF& origin, const QTextItem& item) override {
    // A laid-out run serves one item: the pointer is cleared as it is taken, even if the run
    // cannot be drawn, so a later item does not read a run that is gone.
    if (const TShapedRun* shaped = std::exchange(shaped_, nullptr)) return DrawShaped(*shaped);
    if (Skipped() || pen_.style() == Qt::NoPen) return;
    if (!IsSolid(pen_.brush())) return Unsupported(QStringLiteral("a text pen other than solid"));
    const QString text = item.text();
    if (text.isEmpty()) return;
    const QFont font = item.font();
    if (font.stretch() != 0 && font.stretch() != 100)
      return Unsupported(QStringLiteral("a stretched font"));
    // The item gives its text and font only: the text is shaped again, as the painter did.
    QTextLayout layout(text, font, device_);
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    option.setTextDirection(item.renderFlags().testFlag(QTextItem::RightToLeft) ? Qt::RightToLeft
                                                                                : Qt::LeftToRight);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    if (line.isValid()) line.setLineWidth(1e7);
    layout.endLayout();
    if (!line.isValid() || line.textLength() != text.size())
      return Unsupported(QStringLiteral("a text of several lines"));
    // Hinted advances may round otherwise in the painter's item than alone (a fallback font's
    // piece of a text): the glyphs are spread to the item's width. More is spacing the shaping
    // does not know (justified text).
    const double natural = line.naturalTextWidth();
    if (std::abs(natural - item.width()) > kTextWidthTolerance)
      return Unsupported(QStringLiteral("a text spaced otherwise than shaped"));
    // An item 100 wide whose text shapes to 100.8 gets a spread of about 0.992; at 102 it is
    // refused above. A text without natural width keeps 1, which avoids a division by zero.
    const double spread = natural > 0 ? item.width() / natural : 1;
    const QList<QGlyphRun> runs = line.glyphRuns();
    std::vector<std::pair<std::size_t, QList<quint32>>> unmapped;
    // Glyph positions count from the top of the line, while origin is on the baseline, so the
    // ascent is passed along to be taken off.
    for (const QGlyphRun& run : runs)
      if (!AddRun(run, font, text, false, origin, line.ascent(), spread, unmapped)) return;
    // Ligatures and shaped forms: the characters that make each glyph, one character at a time.
    if (!unmapped.empty()) MapClusters(line, text, unmapped);
  }

  // A run as the painter would have drawn it: glyphs and positions from its layout.
  void DrawShaped(const TShapedRun& shaped) {
    if (Skipped() || pen_.style() == Qt::NoPen) return;
    if (!IsSolid(pen_.brush())) return Unsupported(QStringLiteral("a text pen other than solid"));
    if (shaped.font.stretch() != 0 && shaped.font.stretch() != 100)
      return Unsupported(QStringLiteral("a stretched font"));
    std::vector<std::pair<std::size_t, QList<quint32>>> unmapped;
    // The run keeps its own positions: spread 1 and ascent 0 add only the origin. The text is that
    // of the whole line, so MapTexts is told to keep to the glyphs this run draws.
    if (!AddRun(shaped.run, shaped.font, shaped.text, true, shaped.origin, 0, 1, unmapped)) return;
    if (!unmapped.empty()) MapClusters(shaped.line, shaped.text, unmapped);
  }

  TPdfPageRecord Take() {
    record_.Content = PdfDeflate(content_.Text().data(), content_.Text().size(), kStreamLevel);
    // Each pair of alphas becomes one named state: (128, 255) numbered 0 gives GS0 with a fill
    // alpha of about 0.502 and a stroke alpha of 1. The names match those SetAlpha wrote into the
    // stream.
    for (const auto& [alphas, number] : gStates_) {
      record_.ExtGStates += "/GS" + QByteArray::number(number) + " << /ca ";
      AppendNumber(record_.ExtGStates, alphas.first / 255.0);
      record_.ExtGStates += " /CA ";
      AppendNumber(record_.ExtGStates, alphas.second / 255.0);
      record_.ExtGStates += " >> ";
    }
    return std::move(record_);
  }

 private:
  bool Skipped() const { return !record_.Unsupported.isEmpty(); }
  void Unsupported(const QString& why) {
    if (record_.Unsupported.isEmpty()) record_.Unsupported = why;
  }

  static void AppendNumber(QByteArray& out, double value) { AppendPdfNumber(out, value); }
  void AppendNumbers(std::initializer_list<double> values) {
    for (const double value : values) {
      content_.Number(value);
      content_ += ' ';
    }
  }

  int Alpha(const QColor& color) const {
    // A colour at alpha 0.5 under an opacity of 0.5 gives 63.75, rounded to 64. Whole steps let
    // nearly equal alphas share a state.
    return static_cast<int>(std::lround(color.alphaF() * opacity_ * 255));
  }

  // The clip paths are kept on the device: each is mapped as it is set.
  void SetClip(const QPainterPath& path, Qt::ClipOperation operation, const QTransform& at) {
    if (operation == Qt::NoClip) {
      clips_.clear();
      return;
    }
    if (operation == Qt::ReplaceClip) clips_.clear();
    // An intersecting clip is added to the list, not computed: Begin writes them all, and PDF
    // intersects each with the ones before.
    clips_.push_back(at.map(path));
  }

  // Opens a drawing: its clip, and the painter's transformation when the drawing is mapped.
  void Begin(bool mapped) {
    // The caller closes the group with Q, which undoes the clip, matrix, alpha and colours
    // together.
    content_ += "q\n";
    if (clipEnabled_) {
      // The clips are in device pixels already, so they are written before the painter's matrix;
      // after it they would be transformed twice.
      for (const QPainterPath& clip : clips_) {
        if (clip.isEmpty()) {
          // An empty clip hides everything. Leaving it out would show the drawing whole, so a
          // rectangle without area stands for it.
          content_ += "0 0 0 0 re W n\n";
          continue;
        }
        AppendPath(clip, nullptr);
        content_ += clip.fillRule() == Qt::OddEvenFill ? "W* n\n" : "W n\n";
      }
    }
    if (mapped && !transform_.isIdentity()) {
      AppendNumbers({transform_.m11(), transform_.m12(), transform_.m21(), transform_.m22(),
                     transform_.dx(), transform_.dy()});
      content_ += "cm\n";
    }
  }

  void SetAlpha(int fill, int stroke) {
    // A new group starts opaque, as no alpha is set outside one, so the usual case writes nothing.
    if (fill >= 255 && stroke >= 255) return;
    const auto key = std::make_pair(std::clamp(fill, 0, 255), std::clamp(stroke, 0, 255));
    auto it = gStates_.find(key);
    // The size is read before the pair is added, so states are numbered 0, 1, 2 in order of first
    // use, and an equal pair reuses its number.
    if (it == gStates_.end()) it = gStates_.emplace(key, static_cast<int>(gStates_.size())).first;
    content_ += "/GS";
    content_.Integer(static_cast<std::size_t>(it->second));
    content_ += " gs\n";
  }

  void SetColor(const QColor& color, const char* op) {
    const QColor rgb = color.toRgb();
    AppendNumbers({rgb.redF(), rgb.greenF(), rgb.blueF()});
    content_ += op;
  }

  // The pen's colour, width, ends, joins and dashes.
  void SetStroke() {
    SetColor(pen_.color(), "RG\n");
    const double width = pen_.widthF();
    AppendNumbers({width});
    content_ += "w ";
    switch (pen_.capStyle()) {
      case Qt::RoundCap:
        content_ += "1 J ";
        break;
      case Qt::SquareCap:
        content_ += "2 J ";
        break;
      default:
        content_ += "0 J ";
        break;
    }
    switch (pen_.joinStyle()) {
      case Qt::RoundJoin:
        content_ += "1 j\n";
        break;
      case Qt::BevelJoin:
        content_ += "2 j\n";
        break;
      default:
        content_ += "0 j ";
        AppendNumbers({std::max(1.0, pen_.miterLimit())});
        content_ += "M\n";
        break;
    }
    if (pen_.style() != Qt::SolidLine) {
      // Qt gives dashes in pen widths, PDF in units of length: a dash of 3 with a pen 2 wide
      // becomes 6. With width 0 the pattern is taken as it is, since dashes that are all 0 are not
      // allowed in PDF.
      const double unit = width > 0 ? width : 1;
      content_ += '[';
      for (const qreal dash : pen_.dashPattern()) AppendNumbers({dash * unit});
      content_ += "] ";
      AppendNumbers({pen_.dashOffset() * unit});
      content_ += "d\n";
    }
  }

  // A shape filled and stroked with the brush and pen; append writes its operators, mapped by
  // the transformation given when there is one.
  template <typename TAppend>
  void DrawShape(bool empty, Qt::FillRule fillRule, const TAppend& append) {
    if (Skipped()) return;
    const bool fill = brush_.style() != Qt::NoBrush;
    const bool stroke = pen_.style() != Qt::NoPen;
    if (fill && !IsSolid(brush_)) return Unsupported(QStringLiteral("a brush other than solid"));
    if (stroke && !IsSolid(pen_.brush()))
      return Unsupported(QStringLiteral("a pen other than solid"));
    if (empty) return;
    const char* fillOperator = fillRule == Qt::OddEvenFill ? "f*\n" : "f\n";
    // B fills and strokes a path written once. A cosmetic pen needs the path mapped for its
    // stroke, so it falls through to two groups, the fill first and the stroke over it.
    if (fill && stroke && !pen_.isCosmetic()) {
      Begin(true);
      SetAlpha(Alpha(brush_.color()), Alpha(pen_.color()));
      SetColor(brush_.color(), "rg\n");
      SetStroke();
      append(nullptr);
      content_ += fillRule == Qt::OddEvenFill ? "B*\n" : "B\n";
      content_ += "Q\n";
      return;
    }
    if (fill) {
      Begin(true);
      SetAlpha(Alpha(brush_.color()), 255);
      SetColor(brush_.color(), "rg\n");
      append(nullptr);
      content_ += fillOperator;
      content_ += "Q\n";
    }
    if (stroke) {
      // A cosmetic pen keeps its width on the device: its path is mapped, not the drawing.
      const bool cosmetic = pen_.isCosmetic();
      Begin(!cosmetic);
      SetAlpha(255, Alpha(pen_.color()));
      SetStroke();
      append(cosmetic ? &transform_ : nullptr);
      content_ += "S\nQ\n";
    }
  }

  void AppendPoint(const QPointF& point, const QTransform* map) {
    const QPointF at = map ? map->map(point) : point;
    AppendNumbers({at.x(), at.y()});
  }

  // Whether the subpath from element k is a rectangle as QPainterPath::addRect makes it (the
  // bars of a barcode, written as one operator each), with its corner opposite element k.
  static bool IsRectangle(const QPainterPath& path, int k, QPointF& opposite) {
    const int count = path.elementCount();
    // Five elements are needed: the move and four lines, the last back to the start; then the path
    // must end or move on, or the lines would belong to a larger shape. A bar 2 by 50 at (10, 0)
    // runs (10, 0), (12, 0), (12, 50), (10, 50), (10, 0), and opposite becomes (12, 50).
    if (k + 4 >= count || (k + 5 < count && !path.elementAt(k + 5).isMoveTo())) return false;
    const QPainterPath::Element& a = path.elementAt(k);
    const QPainterPath::Element& b = path.elementAt(k + 1);
    if (!b.isLineTo() || b.y != a.y) return false;
    const QPainterPath::Element& c = path.elementAt(k + 2);
    if (!c.isLineTo() || c.x != b.x) return false;
    const QPainterPath::Element& d = path.elementAt(k + 3);
    if (!d.isLineTo() || d.y != c.y || d.x != a.x) return false;
    const QPainterPath::Element& e = path.elementAt(k + 4);
    if (!e.isLineTo() || e.x != a.x || e.y != a.y) return false;
    opposite = c;
    return true;
  }

  void AppendPath(const QPainterPath& path, const QTransform* map) {
    QPointF start;
    QPointF opposite;
    const int count = path.elementCount();
    for (int k = 0; k < count; ++k) {
      const QPainterPath::Element& e = path.elementAt(k);
      switch (e.type) {
        case QPainterPath::MoveToElement:
          if (!map && IsRectangle(path, k, opposite)) {
            // With the corner (10, 0) and the opposite one (12, 50) this writes 10 0 2 50 re,
            // which also closes the rectangle.
            AppendNumbers({e.x, e.y, opposite.x() - e.x, opposite.y() - e.y});
            content_ += "re\n";
            k += 4;
            break;
          }
          start = e;
          AppendPoint(e, map);
          content_ += "m\n";
          break;
        case QPainterPath::LineToElement:
          // A line back to the start that ends the subpath closes it, for the join there.
          if (QPointF(e) == start && (k + 1 == count || path.elementAt(k + 1).isMoveTo())) {
            content_ += "h\n";
          } else {
            AppendPoint(e, map);
            content_ += "l\n";
          }
          break;
        case QPainterPath::CurveToElement:
          // A curve is three elements: its first control point here, the second and the end point
          // in the two after it. A path cut short ends without it.
          if (k + 2 >= count) return;
          AppendPoint(e, map);
          AppendPoint(path.elementAt(k + 1), map);
          AppendPoint(path.elementAt(k + 2), map);
          content_ += "c\n";
          k += 2;
          break;
        case QPainterPath::CurveToDataElement:
          break;
      }
    }
  }

  // The glyphs of a run with their font and texts (of the run's own piece, or of the whole line
  // it is part of); false when the page cannot be recorded.
  bool AddRun(const QGlyphRun& run, const QFont& font, const QString& text, bool wholeLine,
              const QPointF& origin, double ascent, double spread,
              std::vector<std::pair<std::size_t, QList<quint32>>>& unmapped) {
    const QRawFont raw = run.rawFont();
    const std::shared_ptr<const TPdfFont> pdfFont = PdfFontOf(raw);
    if (!pdfFont) {
      Unsupported(QStringLiteral("a font that is no TrueType font"));
      return false;
    }
    if (pdfFont->MakesUpStyleOf(font)) {
      Unsupported(QStringLiteral("a font style made up by the font engine"));
      return false;
    }
    const std::size_t index = FontIndex(pdfFont);
    TPdfFontUse& use = record_.Fonts[index];
    const QList<quint32> glyphs = run.glyphIndexes();
    // AddGlyph also marks the glyphs that a composite outline is built from, so the subset will
    // hold them.
    for (const quint32 glyph : glyphs)
      if (!pdfFont->AddGlyph(glyph, use.Glyphs)) {
        Unsupported(QStringLiteral("a glyph whose outline cannot be read"));
        return false;
      }
    MapTexts(raw, text, glyphs, wholeLine, use, unmapped, index);
    AppendGlyphs(origin, ascent, spread, run, *pdfFont, index);
    return true;
  }

  // The PDF font of a raw font, looked up once a page: the lookup reads a table of the font.
  std::shared_ptr<const TPdfFont> PdfFontOf(const QRawFont& raw) {
    for (const auto& [known, font] : rawFonts_)
      if (known == raw) return font;
    rawFonts_.emplace_back(raw, TPdfFont::Of(raw));
    return rawFonts_.back().second;
  }

  std::size_t FontIndex(const std::shared_ptr<const TPdfFont>& font) {
    // Compared by pointer: raw fonts of different sizes count as one when TPdfFont::Of gives the
    // same object for them. The index is the number after /F in the stream.
    for (std::size_t k = 0; k < record_.Fonts.size(); ++k)
      if (record_.Fonts[k].Font == font) return k;
    record_.Fonts.push_back({font, {}, {}});
    return record_.Fonts.size() - 1;
  }

  // The text of each glyph that a character maps to by the font's own table; of the glyphs
  // drawn only when the text is a whole line that other fonts draw pieces of.
  static void MapTexts(const QRawFont& raw, const QString& text, const QList<quint32>& glyphs,
                       bool drawnOnly, TPdfFontUse& use,
                       std::vector<std::pair<std::size_t, QList<quint32>>>& unmapped,
                       std::size_t index) {
    const QList<uint> codes = text.toUcs4();
    const QList<quint32> mapped = raw.glyphIndexesForString(text);
    // The lists are matched by position, so they are used only with one glyph for each character.
    // Glyph 0 stands for a missing character, and a glyph that has a text keeps it: the first
    // character wins.
    if (mapped.size() == codes.size())
      for (qsizetype k = 0; k < codes.size(); ++k)
        if (mapped[k] != 0 && use.Texts.count(mapped[k]) == 0 &&
            (!drawnOnly || glyphs.contains(mapped[k]))) {
          const char32_t code = codes[k];
          use.Texts[mapped[k]] = QString::fromUcs4(&code, 1);
        }
    // When fi is drawn as a ligature, f and i map to their plain glyphs, so the ligature's own
    // glyph may have no text yet and is left for MapClusters.
    QList<quint32> left;
    for (const quint32 glyph : glyphs)
      if (use.Texts.count(glyph) == 0) left << glyph;
    if (!left.isEmpty()) unmapped.emplace_back(index, left);
  }

  // Finds texts for the glyphs MapTexts left over, by asking the line which glyphs each character
  // in turn produced. It must run after the text's runs are added, as it looks only among the
  // fonts already in the record.
  void MapClusters(const QTextLine& line, const QString& text,
                   const std::vector<std::pair<std::size_t, QList<quint32>>>& unmapped) {
    std::map<std::pair<std::size_t, quint32>, QString> found;
    for (qsizetype at = 0; at < text.size();) {
      // Positions count UTF-16 units, so a surrogate pair is taken as one character of length 2.
      const int length = text[at].isHighSurrogate() && at + 1 < text.size() ? 2 : 1;
      for (const QGlyphRun& run : line.glyphRuns(static_cast<int>(at), length)) {
        const std::shared_ptr<const TPdfFont> font = PdfFontOf(run.rawFont());
        for (std::size_t k = 0; k < record_.Fonts.size(); ++k) {
          if (record_.Fonts[k].Font != font) continue;
          for (const quint32 glyph : run.glyphIndexes()) {
            QString& chars = found[{k, glyph}];
            if (!chars.endsWith(text.mid(at, length))) chars += text.mid(at, length);
          }
        }
      }
      at += length;
    }
    for (const auto& [index, glyphs] : unmapped)
      for (const quint32 glyph : glyphs) {
        const auto it = found.find({index, glyph});
        if (it != found.end() && record_.Fonts[index].Texts.count(glyph) == 0)
          record_.Fonts[index].Texts[glyph] = it->second;
      }
  }

  // The glyphs of a run placed as shaped: one text matrix a baseline, the advances that differ
  // from the font's widths as adjustments.
  void AppendGlyphs(const QPointF& origin, double ascent, double spread, const QGlyphRun& run,
                    const TPdfFont& font, std::size_t index) {
    const QList<quint32> glyphs = run.glyphIndexes();
    const QList<QPointF> positions = run.positions();
    if (glyphs.isEmpty() || positions.size() != glyphs.size()) return;
    const double size = run.rawFont().pixelSize();
    // The size is a divisor below, and nothing of the group is written yet, so returning here
    // leaves the stream balanced.
    if (size <= 0) return;
    Begin(true);
    SetAlpha(Alpha(pen_.color()), 255);
    SetColor(pen_.color(), "rg\n");
    content_ += "BT /F";
    content_.Integer(index);
    content_ += ' ';
    AppendNumbers({size});
    content_ += "Tf\n";
    bool open = false;
    QPointF expected;
    static const char kHex[] = "0123456789ABCDEF";
    for (qsizetype k = 0; k < glyphs.size(); ++k) {
      const QPointF at(origin.x() + positions[k].x() * spread,
                       origin.y() + positions[k].y() - ascent);
      // A text matrix is written for the first glyph and whenever the baseline moves by more than
      // a thousandth of a pixel; the array open until then is closed first.
      if (!open || std::abs(at.y() - expected.y()) > 1e-3) {
        if (open) content_ += "] TJ\n";
        // The page matrix turns y downwards, which would draw letters upside down; the -1 turns
        // them back.
        content_ += "1 0 0 -1 ";
        AppendNumbers({at.x(), at.y()});
        content_ += "Tm [";
        open = true;
      } else if (const double shift = at.x() - expected.x(); std::abs(shift) > 1e-4) {
        // TJ subtracts its numbers, given in thousandths of the font size: a glyph 0.5 to the
        // right of the expected place at size 20 gives -25.
        AppendNumbers({-shift * 1000 / size});
      }
      const quint32 glyph = glyphs[k];
      // Codes are two bytes, written as four hex digits: glyph 43 becomes 002B. They are the
      // font's own glyph numbers, which Subset keeps.
      const char hex[] = {'<',
                          kHex[(glyph >> 12) & 15],
                          kHex[(glyph >> 8) & 15],
                          kHex[(glyph >> 4) & 15],
                          kHex[glyph & 15],
                          '>'};
      content_.Append(hex, sizeof hex);
      // Where the viewer's pen stands after the glyph: a width of 500 at size 20 moves it by 10. A
      // next glyph within 1e-4 of it needs no adjustment.
      expected = QPointF(at.x() + font.Width(glyph) * size / 1000, at.y());
    }
    content_ += "] TJ\nET\nQ\n";
  }

  const int resolution_;
  QPaintDevice* device_ = nullptr;
  TPdfPageRecord record_;
  TPdfContent content_;
  QPen pen_;
  QBrush brush_;
  QTransform transform_;
  double opacity_ = 1;
  QPainter::RenderHints hints_;
  bool clipEnabled_ = false;
  // In device pixels; what shows is the intersection of them all, and they count only while
  // clipEnabled_ is set.
  std::vector<QPainterPath> clips_;
  std::map<std::pair<int, int>, int> gStates_;  // fill and stroke alphas to their number
  std::vector<std::pair<QRawFont, std::shared_ptr<const TPdfFont>>> rawFonts_;
  const TShapedRun* shaped_ = nullptr;
};

// A resolution that is not positive counts as 72, one pixel a point. The engine is built from
// resolution_, so the class must declare that member before engine_.
TPdfPageDevice::TPdfPageDevice(const QSizeF& sizePt, int resolution)
    : sizePt_(sizePt),
      resolution_(resolution > 0 ? resolution : 72),
      engine_(std::make_unique<TPdfPaintEngine>(sizePt, resolution_)) {}

TPdfPageDevice::~TPdfPageDevice() = default;

QPaintEngine* TPdfPageDevice::paintEngine() const { return engine_.get(); }

// To be called once, after the painter has ended: the record is moved out, and a second call would
// not give the page again.
TPdfPageRecord TPdfPageDevice::TakeRecord() { return engine_->Take(); }

void TPdfPageDevice::NextShapedRun(const TShapedRun* run) { engine_->SetShapedRun(run); }

int TPdfPageDevice::metric(PaintDeviceMetric metric) const {
  switch (metric) {
    case PdmWidth:
      // Pixels of the page: 595 points at 600 dots an inch are 4958.
      return static_cast<int>(std::lround(sizePt_.width() * resolution_ / 72));
    case PdmHeight:
      return static_cast<int>(std::lround(sizePt_.height() * resolution_ / 72));
    case PdmWidthMM:
      return static_cast<int>(std::lround(sizePt_.width() * 25.4 / 72));
    case PdmHeightMM:
      return static_cast<int>(std::lround(sizePt_.height() * 25.4 / 72));
    case PdmNumColors:
      return INT_MAX;
    case PdmDepth:
      return 32;
    case PdmDpiX:
    case PdmDpiY:
    case PdmPhysicalDpiX:
    case PdmPhysicalDpiY:
      return resolution_;
    case PdmDevicePixelRatio:
      return 1;
    case PdmDevicePixelRatioScaled:
      return static_cast<int>(devicePixelRatioFScale());
    default:
      return 0;
  }
}

}  // namespace kp
