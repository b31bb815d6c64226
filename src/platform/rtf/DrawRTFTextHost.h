// The text host that draws one RTF text into a rectangle, and DrawRTFText, which streams the
// text into the RTF text services and has them draw it.
#pragma once

#include "platform/rtf/TextHostImpl.h"

#include <QByteArray>
#include <QString>

class QPainter;

namespace kp {

// Text the RTF does not format is 8-point Tahoma in black, left-aligned, with tab stops
// every half inch.
class TDrawRTFTextHost : public TTextHostImpl {
 public:
  TDrawRTFTextHost(const QRect& rect, bool transparent, bool wordWrap);

  QRect TxGetClientRect() const override { return FRect; }
  TRtfCharFormat TxGetCharFormat() const override { return FDefaultCharFormat; }
  TRtfParaFormat TxGetParaFormat() const override { return FDefaultParaFormat; }
  TTxtBackStyle TxGetBackStyle() const override;
  // Rich text, multi-line and drag disabled, and word wrap when asked for.
  std::uint32_t TxGetPropertyBits(std::uint32_t mask) const override;
  bool OnTxCharFormatChange(const TRtfCharFormat& format) override;
  bool OnTxParaFormatChange(const TRtfParaFormat& format) override;

 private:
  TRtfCharFormat FDefaultCharFormat;
  TRtfParaFormat FDefaultParaFormat;
  QRect FRect;
  bool FTransparent;
  bool FWordWrap;
};

// Draws the RTF into the rectangle (units of the painter), clipped to it; a transparent
// background leaves what is under the rectangle visible between the characters. Empty on
// success, else why nothing was drawn. Characters outside escapes are taken as they are.
QString DrawRTFText(QPainter& painter, const QString& rtf, const QRect& rect, bool transparent,
                    bool wordWrap, TRtfResolution resolution = {});

}  // namespace kp
