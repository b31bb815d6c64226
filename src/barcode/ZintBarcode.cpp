/*
 * Keeps a barcode's settings in a libzint symbol, has them encoded and delivers the result as
 * painted shapes or as an image. Setters write to the symbol or to members beside it and,
 * SetOption apart, end in Changed, which calls the OnChanged handler. EncodeNow then fills the
 * symbol with either a vector, which RenderVector draws, or a bitmap, which BarcodeToBitmap
 * copies. That output stays in the symbol until Clear drops it, so Clear has to come before a
 * fresh encoding. EncodingKey packs settings, font and texts into bytes that can be compared.
 */
#include "barcode/ZintBarcode.h"

#include "barcode/QrMaskChoice.h"
#include "foundation/Exceptions.h"
#include "foundation/Fonts.h"

#include <zint.h>

#include <QBrush>
#include <QColor>
#include <QFontMetricsF>
#include <QList>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPen>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

namespace kp {

namespace {

// Windows' default system colours by their index (0x00BBGGRR), for colours stored as system
// colours.
constexpr TColor kSystemColors[] = {
    0xC8C8C8, 0x000000, 0xD1B499, 0xDBCDBF, 0xF0F0F0, 0xFFFFFF, 0x646464, 0x000000,
    0x000000, 0x000000, 0xB4B4B4, 0xFCF7F4, 0xABABAB, 0xD77800, 0xFFFFFF, 0xF0F0F0,
    0xA0A0A0, 0x6D6D6D, 0x000000, 0x000000, 0xFFFFFF, 0x696969, 0xE3E3E3, 0x000000,
    0xE1FFFF, 0x000000, 0xCC6600, 0xEAD1B9, 0xF2E4D7, 0xFF9933, 0xF0F0F0,
};

// The lowest byte is red: 0xD77800 gives red 0, green 0x78 and blue 0xD7. System colours must go
// through ColorToRGB first, or their index would be read as red.
QColor ToQColor(TColor color) {
  return QColor(static_cast<int>(color & 0xFF), static_cast<int>((color >> 8) & 0xFF),
                static_cast<int>((color >> 16) & 0xFF));
}

// The colour text libzint keeps: "%.6x" of the value, so its digits read blue, green, red and
// a raster lands in the byte order of a BGR image.
void WriteColor(char* field, size_t fieldSize, TColor color) {
  const QByteArray text = QByteArray::number(ColorToRGB(color), 16).rightJustified(6, '0');
  // Zeroing the whole field terminates the text, as at most fieldSize - 1 bytes are copied, and
  // keeps stale bytes out of EncodingKey, which reads the field raw.
  std::memset(field, 0, fieldSize);
  std::memcpy(field, text.constData(), std::min(fieldSize - 1, static_cast<size_t>(text.size())));
}

// Text that is no hexadecimal number, an empty field included, reads as 0, which is black.
TColor ReadColor(const char* field) {
  bool ok = false;
  const uint value = QByteArray(field).toUInt(&ok, 16);
  return ok ? value : 0;
}

// Start value of the minimum searches in RenderVector; a minimum still equal to it means the
// vector held no rectangles.
constexpr float kNone = 999999;

}  // namespace

// The top bit marks a system colour, with its table index in the low byte: 0x8000000F gives entry
// 15, 0xF0F0F0. An index past the table gives black, and any other colour is returned as it is.
TColor ColorToRGB(TColor color) {
  if ((color & 0x80000000u) == 0) return color;
  const TColor index = color & 0xFF;
  return index < std::size(kSystemColors) ? kSystemColors[index] : 0;
}

// libzint allocated the symbol, so libzint must free it, together with the output it still owns.
void TZintBarcode::TSymbolDeleter::operator()(zint_symbol* symbol) const {
  ZBarcode_Delete(symbol);
}

TZintBarcode::TZintBarcode() {
  symbol_.reset(ZBarcode_Create());
  if (!symbol_) throw TException(QStringLiteral("Can not create internal symbol structure"));
  zint_symbol* s = symbol_.get();
  // Set explicitly because libzint's own defaults differ: show_hrt, for one, starts at 1 and
  // option_1 at -1.
  s->output_options = 0;
  s->height = 0;
  s->whitespace_width = 0;
  s->border_width = 0;
  s->input_mode = 0;
  s->option_1 = 0;
  s->option_2 = 0;
  s->option_3 = 0;
  s->dot_size = 0.8f;
  s->show_hrt = 0;
  s->eci = 0;
}

TZintBarcode::~TZintBarcode() = default;

// Exceptions from the handler pass through to the setter; SetData and SetBarcodeType rely on this
// to restore the old value.
void TZintBarcode::Changed() {
  if (OnChanged) OnChanged();
}

// The handler is taken out while the setters run, so it sees one change with all values in place
// instead of one per setter. The explicit nullptr is needed because a moved-from std::function may
// still hold a target.
void TZintBarcode::Assign(const TZintBarcode& source) {
  std::function<void()> onChanged = std::move(OnChanged);
  OnChanged = nullptr;
  SetData(source.Data());
  SetBarcodeType(source.BarcodeType());
  SetScale(source.Scale());
  SetHeight(source.Height());
  // Must come before SetOutputOptions: a width of 0 switches BARCODE_BIND on, and the source's
  // exact flags then overwrite that.
  SetBorderWidth(source.BorderWidth());
  SetOutputOptions(source.OutputOptions());
  SetFGColor(source.FGColor());
  SetBGColor(source.BGColor());
  for (int i = 1; i <= 3; ++i) SetOption(i, source.Option(i));
  SetRotation(source.Rotation());
  SetPrimary(source.Primary());
  SetShowHumanReadableText(source.ShowHumanReadableText());
  SetStacked(source.Stacked());
  OnChanged = std::move(onChanged);
  Changed();
}

// Frees the encoded output but keeps the settings, so the same symbol can be encoded again.
void TZintBarcode::Clear() {
  if (symbol_) ZBarcode_Clear(symbol_.get());
}

// Checks what libzint would not report in a usable way, then encodes. isVector decides which
// output exists afterwards: the vector for RenderVector or the bitmap for BarcodeToBitmap.
void TZintBarcode::EncodeNow(bool isVector) {
  zint_symbol* s = symbol_.get();
  // libzint silently draws Code 128 for a number it does not know.
  if (!ZBarcode_ValidID(s->symbology)) {
    throw TException(QStringLiteral("Symbology %1 is not available in libzint %2.")
                         .arg(s->symbology)
                         .arg(ZBarcode_Version()));
  }
  if (primary_.size() > kZintMaxPrimaryBytes) {
    throw TException(
        QStringLiteral("Primary message too long (more than %1 bytes).").arg(kZintMaxPrimaryBytes));
  }
  const auto* bytes = reinterpret_cast<const unsigned char*>(data_.constData());
  const int length = static_cast<int>(data_.size());
  // The enum counts quarter turns, so a value of 3 becomes 270 degrees.
  const int angle = static_cast<int>(rotation_) * 90;
  // QR Codes choose their mask on bit rows; every other symbol is libzint's alone.
  const int result = TQrMaskChoice::EncodeQrCode(*s, bytes, length, angle, isVector);
  // Codes below ZINT_ERROR are warnings: the symbol was still encoded, so they raise no exception.
  if (result >= ZINT_ERROR) throw TException(QString::fromUtf8(s->errtxt));
}

// Takes raw bytes of the symbol, so a key is comparable only within a build that has the same
// zint_symbol layout. A new member that affects the output has to be appended here, or two
// different barcodes would share a key.
QByteArray TZintBarcode::EncodingKey() const {
  // The symbol's settings lie before its output; the colour pointers point into the symbol
  // itself and are left out. The record comes zeroed from libzint, its padding too.
  const zint_symbol* s = symbol_.get();
  const auto* bytes = reinterpret_cast<const char*>(s);
  QByteArray key(bytes, offsetof(zint_symbol, fgcolor));
  key.append(bytes + offsetof(zint_symbol, outfile),
             offsetof(zint_symbol, text) - offsetof(zint_symbol, outfile));
  // Copies the value's own bytes, so it suits plain numbers and enums only; a string object would
  // contribute its pointer instead of its text.
  const auto append = [&key](const auto& value) {
    key.append(reinterpret_cast<const char*>(&value), sizeof(value));
  };
  append(rotation_);
  append(stacked_);
  append(scale_);
  append(FontColor);
  append(FontStyle);
  append(FontSize);
  append(TextVerticalAlignment);
  append(TextAlignment);
  // The texts last, each after its length.
  for (const QByteArray* text : {&data_, &primary_}) {
    // Without the lengths, data "1" with primary "23" and data "12" with primary "3" would give
    // the same key.
    append(text->size());
    key.append(*text);
  }
  const QByteArray fontName = FontName.toUtf8();
  append(fontName.size());
  key.append(fontName);
  return key;
}

// Needs a symbol encoded with isVector. Without a vector, or with an empty one, it returns early
// and leaves barcodeRect as the caller set it. Otherwise barcodeRect receives the area of the
// scaled symbol.
void TZintBarcode::RenderVector(QPainter& painter, const QRectF& paintRect, QRectF& barcodeRect,
                                TImageStretchType stretchType, const TFloatRect& textMargins,
                                int currentDpi, int targetPrinterDpi) const {
  const zint_vector* vector = symbol_->vector;
  if (!vector) return;
  const float W = vector->width;
  const float H = vector->height;
  if (!(W > 0) || !(H > 0)) return;

  const QBrush foreground(ToQColor(FGColor()));
  const QBrush background(ToQColor(BGColor()));
  const QColor textColor = ToQColor(ColorToRGB(FontColor));
  // Width 0 makes a cosmetic pen, one device pixel wide at any scale.
  QPen foregroundPen(foreground.color(), 0);
  QPen backgroundPen(background.color(), 0);

  const float paintWidth = static_cast<float>(paintRect.width());
  const float paintHeight = static_cast<float>(paintRect.height());
  const float right = static_cast<float>(paintRect.right());
  float L = static_cast<float>(paintRect.left());
  const float T = static_cast<float>(paintRect.top());
  // Reads L at the time of the call, so the result shrinks once alignment has moved L to the
  // right.
  auto workingWidth = [&] { return right - L; };

  // The smaller ratio keeps the whole symbol inside: a 100 x 50 symbol in a 200 x 50 area gets
  // min(2, 1) = 1.
  float s = paintWidth / W;
  if (paintHeight / H < s) s = paintHeight / H;
  const float fitScale = s;
  barcodeRect = QRectF(L, T, W * s, H * s);
  const float dpi = static_cast<float>(std::max(1, currentDpi));
  // Printer dots per device pixel: 600 dpi against 96 gives 6.25.
  const float r = static_cast<float>(std::max(1, targetPrinterDpi)) / dpi;
  const bool hasPrimary = !primary_.isEmpty();
  const bool stretched = stretchType == istAll || stretchType == istHorizontal_CutTop;
  const bool showText = ShowHumanReadableText();

  float vOffset = 0;
  float minStep = kNone;
  float minBottom = kNone;
  float maxBottom = 0;
  if (stretched) {
    double d = paintWidth / W;
    float prevX = -1;
    for (const zint_vector_rect* rect = vector->rectangles; rect; rect = rect->next) {
      if (prevX < 0) prevX = rect->x;
      minStep = std::min(minStep, rect->width);
      // A step back to the left starts another row; it is no module width.
      if (rect->x > prevX) minStep = std::min(minStep, rect->x - prevX);
      if (rect->x != prevX) prevX = rect->x;
      minBottom = std::min(minBottom, rect->y + rect->height);
    }
    if (minStep < kNone && minStep > 0) {
      // The narrowest module covers a whole number of printer dots, at least one. The products
      // are compared with a tolerance, or a rounding error of 0.99999 dots would truncate to 0.
      double dots = minStep * d * r;
      // Raising the scale to one full dot can make the barcode wider than paintRect.
      if (dots < 1) {
        d = 1.0 / minStep / r;
        dots = 1;
      }
      const double whole = std::floor(dots + 1e-6);
      // Rounds down to whole dots: with minStep 1, d 2.5 and r 6.25 there are 15.625 dots, so 15
      // are kept and d becomes 15 / 6.25 = 2.4.
      if (std::abs(dots - whole) > 1e-6) d = whole / minStep / r;
      if (d == 0) d = 1;
      s = static_cast<float>(d);
      barcodeRect.setWidth(W * s);
      barcodeRect.setHeight(H * s);
      // The dot-aligned scale serves both axes, so the height no longer matches the area. Each bar
      // takes up the difference: a 120 high symbol in a 150 high area adds 30, and a symbol that
      // is too high gives a negative offset.
      vOffset = paintHeight - static_cast<float>(barcodeRect.height());
      const float bw = static_cast<float>(barcodeRect.width());
      if (TextAlignment == taRightJustify) {
        L = right - bw;
        barcodeRect.moveLeft(L);
      } else if (TextAlignment == taCenter) {
        L += (workingWidth() - bw) / 2;
        barcodeRect.moveLeft(L);
      }
    }
    if (minBottom < kNone) minBottom *= s;
  } else if (showText && !hasPrimary) {
    for (const zint_vector_rect* rect = vector->rectangles; rect; rect = rect->next)
      maxBottom = std::max(maxBottom, rect->y + rect->height);
    if (maxBottom > 0) maxBottom *= s;
  }

  // The cap at 1 means text can shrink with the symbol but never exceeds FontSize. Unstretched at
  // 192 dpi with fitScale 1, k is 1.8 * 96 / 192 = 0.9, so 10 points become 9.
  float k = stretched ? 1.8f * workingWidth() / W : 1.8f * fitScale * 96 / dpi;
  k = std::min(k, 1.0f);
  const std::optional<QFont> font = CreateGPFont(FontName, FontStyle, kFontUnitPoint, FontSize * k);
  const QFontMetricsF metrics(font.value_or(QFont()), painter.device());

  float h0 = 0;
  if (stretched && showText && font) {
    h0 = static_cast<float>(metrics.size(0, QStringLiteral("01")).height());
    const float below = static_cast<float>(barcodeRect.height()) - minBottom;
    // Shortens the bars when the text does not fit under the shortest one: with 8 below it and a
    // text height of 20, all lose 12.
    if (minBottom < kNone && below < h0) vOffset -= h0 - below;
  }

  painter.save();
  const float workingHeight = paintHeight;
  float minDrawnHeight = 0;
  bool firstRect = true;
  // On pictures all bars are filled as one path: the raster engine then covers each scan line
  // once, where a fill per bar costs a pass (and a hand-over to its fill threads) per bar. The
  // winding rule fills overlapping and abutting bars as their union. Vector devices get the bars
  // as rectangles of one fill, their most compact form.
  const bool onePath =
      painter.paintEngine() && painter.paintEngine()->type() == QPaintEngine::Raster;
  QPainterPath bars;
  bars.setFillRule(Qt::WindingFill);
  QList<QRectF> rects;
  for (const zint_vector_rect* rect = vector->rectangles; rect; rect = rect->next) {
    float yShift = 0;
    float hr = 0;
    if (stretchType == istHorizontal_CutTop && !showText) {
      hr = workingHeight;
    } else if (stretched) {
      if (stretchType == istHorizontal_CutTop && rect->y > 0) {
        // Moves a lowered bar up to the top edge and lengthens it by the same amount, so its
        // bottom stays put. With y 5, height 40, s 2 and vOffset 10 it shifts by -10 and becomes
        // 80 + 10 + 10 = 100 high.
        yShift = -(rect->y * s);
        hr = rect->height * s + vOffset - yShift;
      } else {
        hr = rect->height * s + vOffset;
      }
      // Top is a percentage of the text height. The bars give up here the gap that the text is
      // moved down by below.
      if (textMargins.Top != 0) hr -= h0 * textMargins.Top / 100;
    } else {
      hr = rect->height * s + vOffset;
    }
    // Normalised: a bar drawn upwards, added as it is, would cancel an overlapping one.
    const QRectF bar =
        QRectF(L + rect->x * s, T + rect->y * s + yShift, rect->width * s, hr).normalized();
    if (!bar.isEmpty()) {
      if (onePath)
        bars.addRect(bar);
      else
        rects << bar;
    }
    if (firstRect) {
      minDrawnHeight = hr;
      firstRect = false;
    } else if (hr > 0 && hr < minDrawnHeight) {
      minDrawnHeight = hr;
    }
  }
  if (!bars.isEmpty()) painter.fillPath(bars, foreground);
  if (!rects.isEmpty()) {
    painter.save();
    // A pen would stroke each bar's outline and make it wider than its modules.
    painter.setPen(Qt::NoPen);
    painter.setBrush(foreground);
    painter.drawRects(rects.constData(), static_cast<int>(rects.size()));
    painter.restore();
  }

  for (const zint_vector_circle* circle = vector->circles; circle; circle = circle->next) {
    const float radius = circle->diameter / 2;
    const bool fore = circle->colour == 0;
    // libzint gives the centre, while drawEllipse wants the enclosing square.
    const QRectF square(L + (circle->x - radius) * s, T + (circle->y - radius) * s,
                        circle->diameter * s, circle->diameter * s);
    if (circle->width > 0) {
      // libzint 2.11 draws the MaxiCode bullseye as rings: a circle with a perimeter width is
      // its outline of that width, centred on the diameter; filled it would be one disc.
      QPen ring(fore ? foreground.color() : background.color(), circle->width * s);
      painter.setPen(ring);
      painter.setBrush(Qt::NoBrush);
    } else {
      painter.setBrush(fore ? foreground : background);
      painter.setPen(fore ? foregroundPen : backgroundPen);
    }
    painter.drawEllipse(square);
  }

  constexpr double kHalfSqrt3Half = 0.43301270189221932;  // √3 / 4
  // Each hexagon stands on a corner, with the diameter measured from top to bottom corner: a
  // diameter of 4 puts those 2 from the centre and the upright sides about 1.73 away.
  for (const zint_vector_hexagon* hex = vector->hexagons; hex; hex = hex->next) {
    const double x = hex->x;
    const double y = hex->y;
    const double dd = hex->diameter;
    const QPointF points[] = {{x, y + dd / 2},
                              {x + kHalfSqrt3Half * dd, y + dd / 4},
                              {x + kHalfSqrt3Half * dd, y - dd / 4},
                              {x, y - dd / 2},
                              {x - kHalfSqrt3Half * dd, y - dd / 4},
                              {x - kHalfSqrt3Half * dd, y + dd / 4}};
    QPainterPath path;
    path.setFillRule(Qt::OddEvenFill);
    for (size_t i = 0; i < std::size(points); ++i) {
      const QPointF p(L + points[i].x() * s, T + points[i].y() * s);
      if (i == 0)
        path.moveTo(p);
      else
        path.lineTo(p);
    }
    path.closeSubpath();
    painter.fillPath(path, foreground);
  }

  if (font) {
    painter.setFont(*font);
    painter.setPen(textColor);
    for (const zint_vector_string* str = vector->strings; str; str = str->next) {
      const QString text = QString::fromUtf8(reinterpret_cast<const char*>(str->text));
      const float tw = static_cast<float>(metrics.horizontalAdvance(text));
      const float th = static_cast<float>(metrics.height());
      float top = 0;
      if (stretched) {
        // Stretched text hangs below the shortest bar drawn. Without a positive bar height, it
        // falls back to libzint's own text position.
        top = minDrawnHeight > 0 ? T + minDrawnHeight + th * textMargins.Top / 100
                                 : T + str->y * s + vOffset - th;
      } else if (!hasPrimary) {
        top = T + maxBottom + th * textMargins.Top / 100;
      } else {
        // With a primary message each string keeps its own height from libzint, as the strings
        // need not share one line.
        top = T + str->y * s + th * textMargins.Top / 100 - str->fsize * s;
      }
      float left = 0;
      if (stretchType == istAll) {
        const float bl = static_cast<float>(barcodeRect.left());
        const float br = static_cast<float>(barcodeRect.right());
        // Aligns to the barcode, not to paintRect: from 0 to 240, a text 60 wide is centred at
        // (240 - 60) / 2 = 90.
        left = TextAlignment == taRightJustify ? br - tw
               : TextAlignment == taCenter     ? (bl + br - tw) / 2
                                               : bl;
      } else {
        // Here x is taken as the middle of the text, hence half the width comes off.
        left = static_cast<float>(barcodeRect.left()) + str->x * s - tw / 2;
      }
      left += tw * textMargins.Left / 100;
      painter.drawText(QRectF(left, top, tw, th), Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip,
                       text);
    }
  }
  painter.restore();
}

// Returns a null image when there is no bitmap, as after a vector encoding. The pixels are copied,
// so the image outlives Clear.
QImage TZintBarcode::BarcodeToBitmap() const {
  const zint_symbol* s = symbol_.get();
  if (!s->bitmap || s->bitmap_width <= 0 || s->bitmap_height <= 0) return QImage();
  QImage image(s->bitmap_width, s->bitmap_height, QImage::Format_BGR888);
  const int rowBytes = s->bitmap_width * 3;
  // libzint packs its rows tightly, while QImage pads each to a multiple of 4 bytes: 5 pixels take
  // 15 bytes there and 16 here. One copy of the whole block would skew the picture.
  for (int y = 0; y < s->bitmap_height; ++y)
    std::memcpy(image.scanLine(y), s->bitmap + static_cast<size_t>(y) * rowBytes, rowBytes);
  return image;
}

QPoint TZintBarcode::BarcodeSize() const {
  return QPoint(symbol_->bitmap_width, symbol_->bitmap_height);
}

int TZintBarcode::BarcodeType() const { return symbol_->symbology; }

void TZintBarcode::SetBarcodeType(int value) {
  const int previous = symbol_->symbology;
  symbol_->symbology = value;
  try {
    Changed();
  } catch (...) {
    symbol_->symbology = previous;
    throw;
  }
}

void TZintBarcode::SetData(const QString& value) {
  const QByteArray previous = data_;
  data_ = value.toUtf8();
  try {
    Changed();
  } catch (...) {
    data_ = previous;
    throw;
  }
}

void TZintBarcode::SetScale(float value) {
  scale_ = value;
  symbol_->scale = value;
  Changed();
}

float TZintBarcode::Height() const { return symbol_->height; }

void TZintBarcode::SetHeight(float value) {
  symbol_->height = value;
  Changed();
}

int TZintBarcode::BorderWidth() const { return symbol_->border_width; }

void TZintBarcode::SetBorderWidth(int value) {
  symbol_->border_width = value;
  // Adds to the flags already set; SetOutputOptions replaces them all, so the order of the two
  // calls matters.
  if (value == 0) symbol_->output_options |= BARCODE_BIND;
  Changed();
}

int TZintBarcode::OutputOptions() const { return symbol_->output_options; }

void TZintBarcode::SetOutputOptions(int value) {
  symbol_->output_options = value;
  Changed();
}

TColor TZintBarcode::FGColor() const { return ReadColor(symbol_->fgcolour); }

void TZintBarcode::SetFGColor(TColor value) {
  // A system colour is resolved before it is stored, so FGColor returns the plain colour:
  // 0x80000005 comes back as 0xFFFFFF.
  WriteColor(symbol_->fgcolour, sizeof(symbol_->fgcolour), value);
  Changed();
}

TColor TZintBarcode::BGColor() const { return ReadColor(symbol_->bgcolour); }

void TZintBarcode::SetBGColor(TColor value) {
  WriteColor(symbol_->bgcolour, sizeof(symbol_->bgcolour), value);
  Changed();
}

int TZintBarcode::Option(int index) const {
  switch (index) {
    case 1:
      return symbol_->option_1;
    case 2:
      return symbol_->option_2;
    case 3:
      return symbol_->option_3;
    default:
      return 0;
  }
}

// Stores the value without calling Changed, and ignores an index outside 1 to 3, for which Option
// returns 0.
void TZintBarcode::SetOption(int index, int value) {
  switch (index) {
    case 1:
      symbol_->option_1 = value;
      break;
    case 2:
      symbol_->option_2 = value;
      break;
    case 3:
      symbol_->option_3 = value;
      break;
    default:
      break;
  }
}

void TZintBarcode::SetRotation(TZBRotation value) {
  rotation_ = value;
  Changed();
}

void TZintBarcode::SetPrimary(const QString& value) {
  primary_ = value.toUtf8();
  // Clears the tail of a longer earlier message, which would otherwise be encoded with the new
  // one. The zeros also terminate the copy, so kZintMaxPrimaryBytes has to stay below the field's
  // size.
  std::memset(symbol_->primary, 0, sizeof(symbol_->primary));
  // A longer message stays out of the field; EncodeNow reports it instead of cutting it.
  if (primary_.size() <= kZintMaxPrimaryBytes)
    std::memcpy(symbol_->primary, primary_.constData(), static_cast<size_t>(primary_.size()));
  Changed();
}

bool TZintBarcode::ShowHumanReadableText() const { return symbol_->show_hrt == 1; }

void TZintBarcode::SetShowHumanReadableText(bool value) {
  symbol_->show_hrt = value ? 1 : 0;
  Changed();
}

void TZintBarcode::SetStacked(bool value) {
  stacked_ = value;
  Changed();
}

int TZintBarcode::InputMode() const { return symbol_->input_mode; }

void TZintBarcode::SetInputMode(int value) {
  symbol_->input_mode = value;
  Changed();
}

}  // namespace kp
