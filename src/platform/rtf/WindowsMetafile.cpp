/*
 * Plays a metafile's records one after another onto a transparent picture. RenderWindowsMetafile
 * checks the headers, cuts the data into records and hands each to TPlayer::Play, with its
 * parameters wrapped in a TParams that answers 0 past the record's end. The player keeps the
 * drawing state between records: window, current pen, brush and font, text colour, position, an
 * object table and a stack of saved states. Records that change state act on the drawing records
 * after them, so the order of play matters. Damaged data ends the play early, and what was drawn
 * until then is returned.
 */
#include "platform/rtf/WindowsMetafile.h"

#include <QFont>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QtEndian>

#include <algorithm>
#include <optional>
#include <variant>
#include <vector>

namespace kp {

namespace {

// Compared with the first four bytes to tell whether a 22-byte placeable header precedes the
// ordinary one.
constexpr quint32 kPlaceableKey = 0x9AC6CDD7;
constexpr int kMaxObjects = 4096;
constexpr qsizetype kMaxRecords = 1000000;

// Font values as the record gives them, in logical units; DrawText turns them into a QFont. An
// empty face selects the fallback font there, and a height of 0 the default size.
struct TFontSpec {
  int height = 0;
  int weight = 400;
  bool italic = false;
  bool underline = false;
  bool strikeOut = false;
  QString face;
};
using TObject = std::variant<std::monostate, QPen, QBrush, TFontSpec>;

// Reads the little-endian words of one record's parameters.
class TParams {
 public:
  TParams(const uchar* data, qsizetype words) : data_(data), words_(words) {}
  qsizetype Words() const { return words_; }
  // A read past the record's end gives 0, so a short record needs no check by the caller. The
  // index itself must not be negative.
  qint16 S(qsizetype index) const {
    return index < words_ ? qFromLittleEndian<qint16>(data_ + 2 * index) : 0;
  }
  quint16 U(qsizetype index) const { return static_cast<quint16>(S(index)); }
  // The low word comes first: words 0x5678, 0x1234 give 0x12345678.
  quint32 U32(qsizetype index) const { return U(index) | (quint32(U(index + 1)) << 16); }
  QColor Color(qsizetype index) const {
    // Red is in the lowest byte, so 0x000000FF is pure red and 0x00FF0000 pure blue.
    const quint32 ref = U32(index);
    return QColor(ref & 0xFF, (ref >> 8) & 0xFF, (ref >> 16) & 0xFF);
  }
  QByteArray Bytes(qsizetype fromWord, qsizetype count) const {
    // The count is cut to what the record holds, so a caller may ask for more than there is to get
    // all the rest.
    const qsizetype available = std::max<qsizetype>(0, 2 * (words_ - fromWord));
    return QByteArray(reinterpret_cast<const char*>(data_ + 2 * fromWord),
                      std::clamp<qsizetype>(count, 0, available));
  }

 private:
  const uchar* data_;
  qsizetype words_;
};

// A device-independent bitmap (header, colours, bits) as a picture.
QImage DibImage(const QByteArray& dib) {
  // Forty bytes cover each fixed header field read below, the last of which ends at byte 36.
  if (dib.size() < 40) return {};
  const quint32 headerSize = qFromLittleEndian<quint32>(dib.constData());
  if (headerSize < 12 || headerSize > quint32(dib.size())) return {};
  quint32 colours = 0;
  if (headerSize >= 40) {
    const quint16 bits = qFromLittleEndian<quint16>(dib.constData() + 14);
    const quint32 used = qFromLittleEndian<quint32>(dib.constData() + 32);
    const quint32 compression = qFromLittleEndian<quint32>(dib.constData() + 16);
    // A count of 0 means the full table for the depth: 256 colours at 8 bits, none at 24 bits.
    colours = used ? used : (bits <= 8 ? 1u << bits : 0);
    if (compression == 3 && headerSize == 40) colours = 3;  // the bit fields' masks
  }
  // The bits begin after the 14-byte file header, the bitmap's own header and four bytes per table
  // entry. With a 40-byte header, 8 bits and a full table that is 14 + 40 + 1024 = 1078; with 24
  // bits and no table it is 54. The cap of 256 keeps an absurd count from overflowing the sum.
  const quint32 offset = 14 + headerSize + 4 * std::min<quint32>(colours, 256);
  // Qt's BMP reader expects a file, so the file header that a metafile's bitmap lacks is put in
  // front: the signature, the total size, a reserved zero and the offset of the bits.
  QByteArray file("BM");
  file.resize(14);
  qToLittleEndian<quint32>(14 + quint32(dib.size()), file.data() + 2);
  qToLittleEndian<quint32>(0, file.data() + 6);
  qToLittleEndian<quint32>(offset, file.data() + 10);
  file += dib;
  return QImage::fromData(file, "BMP");
}

// Holds the drawing state of one metafile and paints through a borrowed painter, which must stay
// active as long as records are played.
class TPlayer {
 public:
  TPlayer(QPainter& painter, const QSize& pixels) : painter_(painter), pixels_(pixels) {}

  void SetBounds(const QRect& bounds) {
    origin_ = bounds.topLeft();
    extent_ = bounds.size();
  }
  // False at the end record.
  bool Play(quint16 function, const TParams& p);

 private:
  void ApplyTransform() {
    // A zero extent would divide by zero, so that axis then keeps a scale of 1. A negative extent
    // gives a negative scale and turns the axis round.
    const double sx = extent_.width() ? double(pixels_.width()) / extent_.width() : 1;
    const double sy = extent_.height() ? double(pixels_.height()) / extent_.height() : 1;
    QTransform transform;
    transform.scale(sx, sy);
    // QTransform applies the step added last to the points first, so the origin is subtracted
    // before scaling. With origin 100, extent 2000 and 400 pixels, x = 1100 becomes (1100 - 100) *
    // 0.2 = 200.
    transform.translate(-origin_.x(), -origin_.y());
    painter_.setTransform(transform);
  }
  void AddObject(TObject object) {
    // Records name objects by table index, so a new object must take the lowest free slot. After
    // objects 0, 1 and 2 are made and 1 is deleted, the next one becomes 1 again.
    for (TObject& slot : objects_)
      if (std::holds_alternative<std::monostate>(slot)) {
        slot = std::move(object);
        return;
      }
    if (objects_.size() < kMaxObjects) objects_.push_back(std::move(object));
  }
  QPolygonF Points(const TParams& p, qsizetype from, int count) const {
    QPolygonF points;
    // Stops at the last complete pair in the record, whatever the count claims; a count of 0 or
    // less gives no points.
    for (int k = 0; k < count && from + 2 * k + 1 < p.Words(); ++k)
      points << QPointF(p.S(from + 2 * k), p.S(from + 2 * k + 1));
    return points;
  }
  // The words run backwards: 50, 200, 10, 20 give the box from (20, 10) to (200, 50). Normalizing
  // accepts corners in either order.
  QRectF Box(const TParams& p, qsizetype from) const {
    // bottom, right, top, left
    return QRectF(QPointF(p.S(from + 3), p.S(from + 2)), QPointF(p.S(from + 1), p.S(from)))
        .normalized();
  }
  void DrawText(const QPointF& at, const QByteArray& bytes);
  void DrawDib(const QRectF& target, const QRectF& source, const QByteArray& dib);

  QPainter& painter_;
  QSize pixels_;
  QPoint origin_{0, 0};
  QSize extent_{1, 1};
  // An object's index here is the number by which records select and delete it, so entries are
  // emptied but not removed.
  std::vector<TObject> objects_;
  QPen pen_{Qt::black};
  QBrush brush_{Qt::white};
  TFontSpec font_;
  QColor textColor_{Qt::black};
  Qt::FillRule fillRule_ = Qt::OddEvenFill;
  QPointF position_;
  // The tuple's order must match both the saving and the restoring code in Play.
  std::vector<std::tuple<QPen, QBrush, TFontSpec, QColor, QPoint, QSize>> saved_;
};

void TPlayer::DrawText(const QPointF& at, const QByteArray& bytes) {
  QFont font(font_.face.isEmpty() ? QStringLiteral("Liberation Sans") : font_.face);
  // The height's sign is dropped, and the size is at least 1 because Qt refuses a pixel size of 0.
  // It is in logical units, which the painter's transform scales.
  font.setPixelSize(std::max(1, std::abs(font_.height ? font_.height : 12)));
  font.setWeight(font_.weight >= 600 ? QFont::Bold : QFont::Normal);
  font.setItalic(font_.italic);
  font.setUnderline(font_.underline);
  font.setStrikeOut(font_.strikeOut);
  painter_.setFont(font);
  // Text takes its colour from the painter's pen. The drawing pen is not lost, since Play sets it
  // again before the next drawing record.
  painter_.setPen(textColor_);
  const QString text = QString::fromLatin1(bytes);
  // The given point is the top of the text but Qt draws from the baseline, so the ascent is added:
  // y = 100 with an ascent of 9 draws at 109. The metrics are right only once the font has been
  // set above.
  painter_.drawText(QPointF(at.x(), at.y() + painter_.fontMetrics().ascent()), text);
}

// A bitmap that cannot be read draws nothing. A source rectangle without positive width and height
// stands for the whole bitmap.
void TPlayer::DrawDib(const QRectF& target, const QRectF& source, const QByteArray& dib) {
  const QImage image = DibImage(dib);
  if (image.isNull()) return;
  // A negative destination size mirrors the bitmap.
  painter_.drawImage(target.normalized(), image,
                     source.isEmpty() ? QRectF(image.rect()) : source.normalized());
}

// Works in two passes over the function number: the first switch changes state, then the
// transform, pen and brush go to the painter, and the second switch draws. A new drawing record
// belongs in the second, where the painter is up to date.
bool TPlayer::Play(quint16 function, const TParams& p) {
  switch (function) {
    case 0x0000:  // EOF
      return false;
    case 0x020B:  // SetWindowOrg: y, x
      origin_ = QPoint(p.S(1), p.S(0));
      break;
    case 0x020C:  // SetWindowExt: y, x
      extent_ = QSize(p.S(1), p.S(0));
      break;
    case 0x0209:  // SetTextColor
      textColor_ = p.Color(0);
      break;
    case 0x0106:  // SetPolyFillMode: 1 alternate, 2 winding
      fillRule_ = p.U(0) == 2 ? Qt::WindingFill : Qt::OddEvenFill;
      break;
    case 0x02FA: {  // CreatePenIndirect: style, width (x, y), colour
      const quint16 style = p.U(0) & 0x0F;
      QPen pen(p.Color(3));
      // The width is in logical units and scales with the picture. A width of 0 is raised to 1, as
      // Qt would draw it one device pixel wide at whatever scale.
      pen.setWidthF(std::max<qint16>(1, p.S(1)));
      pen.setStyle(style == 5   ? Qt::NoPen
                   : style == 1 ? Qt::DashLine
                   : style == 2 ? Qt::DotLine
                   : style == 3 ? Qt::DashDotLine
                   : style == 4 ? Qt::DashDotDotLine
                                : Qt::SolidLine);
      AddObject(pen);
      break;
    }
    case 0x02FC: {  // CreateBrushIndirect: style, colour, hatch
      const quint16 style = p.U(0);
      AddObject(style == 1   ? QBrush(Qt::NoBrush)
                : style == 2 ? QBrush(p.Color(1), Qt::DiagCrossPattern)
                             : QBrush(p.Color(1)));
      break;
    }
    case 0x02FB: {  // CreateFontIndirect
      TFontSpec font;
      font.height = p.S(0);
      font.weight = p.S(4);
      font.italic = (p.U(5) & 0xFF) != 0;
      font.underline = (p.U(5) >> 8) != 0;
      font.strikeOut = (p.U(6) & 0xFF) != 0;
      // The face name follows nine words of other fields and ends at its first zero byte, or after
      // 32 bytes if there is none.
      const QByteArray face = p.Bytes(9, 32);
      font.face =
          QString::fromLatin1(face.left(face.indexOf('\0') < 0 ? face.size() : face.indexOf('\0')));
      AddObject(font);
      break;
    }
    case 0x00F7:  // CreatePalette
    case 0x0142:  // DibCreatePatternBrush
    case 0x01F9:  // CreatePatternBrush
    case 0x06FF:  // CreateRegion
      // These objects are not drawn, but each must still take a slot, or the indices of the
      // objects after it would shift. The placeholder is an empty brush.
      AddObject(TObject(std::in_place_type<QBrush>, Qt::NoBrush));
      break;
    case 0x012D: {  // SelectObject
      const quint16 index = p.U(0);
      if (index >= objects_.size()) break;
      const TObject& object = objects_[index];
      // The object is copied, so deleting it later does not disturb the current pen, brush or
      // font. An emptied slot matches none of the three and changes nothing.
      if (const QPen* pen = std::get_if<QPen>(&object)) pen_ = *pen;
      if (const QBrush* brush = std::get_if<QBrush>(&object)) brush_ = *brush;
      if (const TFontSpec* font = std::get_if<TFontSpec>(&object)) font_ = *font;
      break;
    }
    case 0x01F0:  // DeleteObject
      if (p.U(0) < objects_.size()) objects_[p.U(0)] = std::monostate();
      break;
    case 0x001E:  // SaveDC
      if (saved_.size() < 1024)
        saved_.emplace_back(pen_, brush_, font_, textColor_, origin_, extent_);
      break;
    case 0x0127:  // RestoreDC
      if (!saved_.empty()) {
        std::tie(pen_, brush_, font_, textColor_, origin_, extent_) = saved_.back();
        saved_.pop_back();
      }
      break;
    default:
      break;
  }
  ApplyTransform();
  painter_.setPen(pen_);
  painter_.setBrush(brush_);
  switch (function) {
    case 0x0214:  // MoveTo: y, x
      position_ = QPointF(p.S(1), p.S(0));
      break;
    case 0x0213: {  // LineTo
      const QPointF to(p.S(1), p.S(0));
      painter_.drawLine(position_, to);
      position_ = to;
      break;
    }
    case 0x041B:  // Rectangle
      painter_.drawRect(Box(p, 0));
      break;
    case 0x0418:  // Ellipse
      painter_.drawEllipse(Box(p, 0));
      break;
    case 0x061C:  // RoundRect: height, width, then the box
      // The record gives the full width and height of the corner ellipse, while Qt wants radii,
      // hence the halves.
      painter_.drawRoundedRect(Box(p, 2), p.S(1) / 2.0, p.S(0) / 2.0);
      break;
    case 0x0324:  // Polygon
      painter_.drawPolygon(Points(p, 1, p.S(0)), fillRule_);
      break;
    case 0x0325:  // Polyline
      painter_.drawPolyline(Points(p, 1, p.S(0)));
      break;
    case 0x0538: {  // PolyPolygon: count, counts, points
      const int polygons = p.S(0);
      QPainterPath path;
      path.setFillRule(fillRule_);
      // The points start after the polygon count and one count per polygon. Two polygons of 3 and
      // 4 points have theirs at words 3 and 9.
      qsizetype at = 1 + std::max(0, polygons);
      for (int k = 0; k < polygons && at < p.Words(); ++k) {
        const int count = std::max<int>(0, p.S(1 + k));
        QPolygonF polygon = Points(p, at, count);
        if (!polygon.isEmpty()) {
          // addPolygon leaves the outline open, so the first point is repeated to have the last
          // edge drawn too. All polygons share one path, so that the fill rule can leave holes
          // where they overlap.
          polygon << polygon.front();
          path.addPolygon(polygon);
        }
        at += 2 * qsizetype(count);
      }
      painter_.drawPath(path);
      break;
    }
    case 0x0521: {  // TextOut: count, string, y, x
      const int count = std::max<int>(0, p.S(0));
      // The string is padded to whole words: 5 characters fill words 1 to 3, so y is at word 4 and
      // x at word 5.
      const qsizetype after = 1 + (count + 1) / 2;
      DrawText(QPointF(p.S(after + 1), p.S(after)), p.Bytes(1, count));
      break;
    }
    case 0x0A32: {  // ExtTextOut: y, x, count, options, [rectangle], string
      const int count = std::max<int>(0, p.S(2));
      const quint16 options = p.U(3);
      // Either of these option bits means that a four-word rectangle precedes the string; it is
      // stepped over.
      const qsizetype text = (options & 0x0006) ? 8 : 4;
      DrawText(QPointF(p.S(1), p.S(0)), p.Bytes(text, count));
      break;
    }
    case 0x0F43: {  // StretchDIBits: rop, usage, source h w y x, destination h w y x, bitmap
      const QRectF source(p.S(6), p.S(5), p.S(4), p.S(3));
      const QRectF target(p.S(10), p.S(9), p.S(8), p.S(7));
      // Asks for more than can be left, and Bytes cuts it to the rest: a record of 100 parameter
      // words yields 2 * (100 - 11) = 178 bytes.
      DrawDib(target, source, p.Bytes(11, 2 * p.Words()));
      break;
    }
    case 0x0B41: {  // DIBStretchBlt: rop, source h w y x, destination h w y x, bitmap
      if (p.Words() <= 10) break;  // without a bitmap it only fills
      const QRectF source(p.S(5), p.S(4), p.S(3), p.S(2));
      const QRectF target(p.S(9), p.S(8), p.S(7), p.S(6));
      DrawDib(target, source, p.Bytes(10, 2 * p.Words()));
      break;
    }
    case 0x0940: {  // DIBBitBlt: rop, source y x, height, width, destination y x, bitmap
      if (p.Words() <= 8) break;
      // The record has a single width and height, used for both target and source, so the bitmap
      // is not stretched beyond the window's own scaling.
      const QRectF target(p.S(7), p.S(6), p.S(5), p.S(4));
      const QRectF source(p.S(3), p.S(2), p.S(5), p.S(4));
      DrawDib(target, source, p.Bytes(8, 2 * p.Words()));
      break;
    }
    default:
      break;
  }
  return true;
}

}  // namespace

QImage RenderWindowsMetafile(const QByteArray& data, const QSize& pixels) {
  // The size limit comes before the picture is allocated; at four bytes a pixel, 20000 by 20000
  // already takes 1.6 GB.
  if (pixels.isEmpty() || pixels.width() > 20000 || pixels.height() > 20000) return {};
  const auto* bytes = reinterpret_cast<const uchar*>(data.constData());
  qsizetype at = 0;
  std::optional<QRect> bounds;
  if (data.size() >= 22 && qFromLittleEndian<quint32>(bytes) == kPlaceableKey) {
    const qint16 left = qFromLittleEndian<qint16>(bytes + 6);
    const qint16 top = qFromLittleEndian<qint16>(bytes + 8);
    const qint16 right = qFromLittleEndian<qint16>(bytes + 10);
    const qint16 bottom = qFromLittleEndian<qint16>(bytes + 12);
    // A QRect includes its last pixel, so 1 is subtracted: left 0 and right 1000 give a width of
    // exactly 1000.
    bounds = QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
    at = 22;
  }
  // The header: type 1 (memory) or 2 (disk), nine words long.
  if (data.size() < at + 18) return {};
  const quint16 type = qFromLittleEndian<quint16>(bytes + at);
  const quint16 headerWords = qFromLittleEndian<quint16>(bytes + at + 2);
  if ((type != 1 && type != 2) || headerWords != 9) return {};
  at += 18;

  QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  TPlayer player(painter, pixels);
  // Only a starting window: the metafile's own window records replace it. Without a placeable
  // header the player starts at origin 0, 0 with extent 1 by 1.
  if (bounds) player.SetBounds(*bounds);
  for (qsizetype records = 0; records < kMaxRecords && at + 6 <= data.size(); ++records) {
    const quint32 words = qFromLittleEndian<quint32>(bytes + at);
    const quint16 function = qFromLittleEndian<quint16>(bytes + at + 4);
    // A record's size counts all its words, including the three for size and function, so less
    // than 3 is invalid and 0 would never advance. A size of 7 is 14 bytes with 4 parameter words.
    if (words < 3 || qsizetype(words) * 2 > data.size() - at) break;
    if (!player.Play(function, TParams(bytes + at + 6, qsizetype(words) - 3))) break;
    at += qsizetype(words) * 2;
  }
  // The painter must let go of the image before it is returned.
  painter.end();
  return image;
}

}  // namespace kp
