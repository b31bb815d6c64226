// One libzint symbol: its settings, encoding, and drawing of the vector result with QPainter at
// any resolution, with linear codes stretched to whole printer dots.
#pragma once

#include "foundation/Alignment.h"
#include "barcode/ImageStretchType.h"
#include "foundation/Conversions.h"
#include "foundation/Geometry.h"

#include <QByteArray>
#include <QImage>
#include <QPoint>
#include <QRectF>
#include <QString>

#include <functional>
#include <memory>

struct zint_symbol;
class QPainter;

namespace kp {

enum TZBRotation { r0 = 0, r90 = 1, r180 = 2, r270 = 3 };

// libzint's input modes as the element drawing combines them.
inline constexpr int kZintInputUnicode = 1;
inline constexpr int kZintInputGS1 = 34;  // GS1 data in square brackets, not checked
inline constexpr int kZintInputFast = 128;

// The longest primary message libzint's field holds, in bytes of UTF-8.
inline constexpr int kZintMaxPrimaryBytes = 127;

class TZintBarcode {
 public:
  // Raises TException "Can not create internal symbol structure" when libzint has no symbol.
  TZintBarcode();
  ~TZintBarcode();
  TZintBarcode(const TZintBarcode&) = delete;
  TZintBarcode& operator=(const TZintBarcode&) = delete;

  // Copies the settings (not input mode, ECI, dot size or font) and notifies once.
  void Assign(const TZintBarcode& source);

  // Drops the previous output and keeps the settings.
  void Clear();

  // Encodes the data as vectors or as a raster. libzint's warnings are accepted; its errors
  // raise TException with libzint's error text. Also raises for a symbology this libzint does
  // not know (it would draw Code 128 in its place) and for a primary message longer than the
  // symbol's field.
  void EncodeNow(bool isVector);

  // Everything the encoding and RenderVector read besides the painter and the call's
  // arguments: equal keys encode and draw alike.
  QByteArray EncodingKey() const;

  // Draws the vector result into paintRect (device pixels of the painter); barcodeRect returns
  // the area the symbol covers. textMargins holds percentages of the text size (Left and Top
  // are used). currentDpi is the resolution being drawn at, targetPrinterDpi the one of the
  // printer the label is meant for. Text sizes are points on the painter's device, so the
  // device's resolution should be currentDpi. Draws nothing without a vector encoding.
  void RenderVector(QPainter& painter, const QRectF& paintRect, QRectF& barcodeRect,
                    TImageStretchType stretchType, const TFloatRect& textMargins, int currentDpi,
                    int targetPrinterDpi) const;

  // The last raster encoding, pixel rows as libzint wrote them.
  QImage BarcodeToBitmap() const;
  QPoint BarcodeSize() const;

  int BarcodeType() const;
  void SetBarcodeType(int value);
  QString Data() const { return QString::fromUtf8(data_); }
  void SetData(const QString& value);
  float Scale() const { return scale_; }
  void SetScale(float value);
  float Height() const;
  void SetHeight(float value);
  int BorderWidth() const;
  // 0 also sets libzint's boundary-bar flag in the output options.
  void SetBorderWidth(int value);
  int OutputOptions() const;
  void SetOutputOptions(int value);
  // Stored as six or more lower-case hex digits of the resolved colour value; system colours
  // are resolved first.
  TColor FGColor() const;
  void SetFGColor(TColor value);
  TColor BGColor() const;
  void SetBGColor(TColor value);
  // Options 1 to 3 are libzint's option_1 to option_3; other indices read 0 and ignore writes.
  int Option(int index) const;
  void SetOption(int index, int value);
  TZBRotation Rotation() const { return rotation_; }
  void SetRotation(TZBRotation value);
  QString Primary() const { return QString::fromUtf8(primary_); }
  void SetPrimary(const QString& value);
  bool ShowHumanReadableText() const;
  void SetShowHumanReadableText(bool value);
  bool Stacked() const { return stacked_; }
  void SetStacked(bool value);
  int InputMode() const;
  void SetInputMode(int value);

  // The libzint record, for the fields the element drawing writes itself (eci, dot_size).
  zint_symbol* Symbol() const { return symbol_.get(); }

  // Called after each property write except the options; may raise, then a new symbology or
  // data is taken back.
  std::function<void()> OnChanged;

  // The human-readable text.
  TColor FontColor = 0;
  int FontStyle = 0;  // TFontStyleBits
  QString FontName;
  float FontSize = 8;                                     // points
  TVerticalAlignment TextVerticalAlignment = taAlignTop;  // stored only
  TAlignment TextAlignment = taLeftJustify;

 private:
  struct TSymbolDeleter {
    void operator()(zint_symbol* symbol) const;
  };

  void Changed();

  std::unique_ptr<zint_symbol, TSymbolDeleter> symbol_;
  QByteArray data_;     // UTF-8
  QByteArray primary_;  // UTF-8; in the symbol only when it fits
  TZBRotation rotation_ = r0;
  bool stacked_ = false;
  float scale_ = 1;
};

// The plain value of a colour; system colours (high byte 0xFF) become their default values.
TColor ColorToRGB(TColor color);

}  // namespace kp
