/*
 * Supplies the default formats, back style and property bits for RTF drawn into one rectangle, and
 * runs the drawing itself. DrawRTFText builds the host, streams the text into TRtfTextServices and
 * then has it drawn. A format change reported to the host replaces the default it hands out
 * afterwards.
 */
#include "platform/rtf/DrawRTFTextHost.h"

#include "platform/rtf/RtfTextServices.h"

#include <QPaintDevice>
#include <QPainter>

namespace kp {

TDrawRTFTextHost::TDrawRTFTextHost(const QRect& rect, bool transparent, bool wordWrap)
    : FRect(rect), FTransparent(transparent), FWordWrap(wordWrap) {
  FDefaultCharFormat.faceName = QStringLiteral("Tahoma");
  FDefaultCharFormat.heightTwips = 160;
  FDefaultCharFormat.color = Qt::black;
  FDefaultCharFormat.charSet = 1;
  FDefaultParaFormat.alignment = raLeft;
  FDefaultParaFormat.tabStopsTwips = {720};
}

TTxtBackStyle TDrawRTFTextHost::TxGetBackStyle() const {
  return FTransparent ? txtBackTransparent : txtBackOpaque;
}

std::uint32_t TDrawRTFTextHost::TxGetPropertyBits(std::uint32_t mask) const {
  std::uint32_t bits = kTxtBitRichText | kTxtBitMultiLine | kTxtBitDisableDrag;
  if (FWordWrap) bits |= kTxtBitWordWrap;
  return bits & mask;
}

// The RTF's own default font arrives here. The reader then fetches it back with TxGetCharFormat,
// so the copy must be stored before returning.
bool TDrawRTFTextHost::OnTxCharFormatChange(const TRtfCharFormat& format) {
  FDefaultCharFormat = format;
  return true;
}

bool TDrawRTFTextHost::OnTxParaFormatChange(const TRtfParaFormat& format) {
  FDefaultParaFormat = format;
  return true;
}

namespace {

// Fills in just the resolutions left at 0 or below; a device that reports none counts as 96 dpi.
TRtfResolution ResolvedResolution(const QPainter& painter, TRtfResolution resolution) {
  const QPaintDevice* device = painter.device();
  const double deviceDpi = device && device->logicalDpiX() > 0 ? device->logicalDpiX() : 96;
  if (resolution.fontDpi <= 0) resolution.fontDpi = deviceDpi;
  if (resolution.lengthDpi <= 0) resolution.lengthDpi = deviceDpi;
  return resolution;
}

}  // namespace

QString DrawRTFText(QPainter& painter, const QString& rtf, const QRect& rect, bool transparent,
                    bool wordWrap, TRtfResolution resolution) {
  TDrawRTFTextHost host(rect, transparent, wordWrap);
  TRtfTextServices services(host, ResolvedResolution(painter, resolution));
  const QString error = services.StreamIn(rtf);
  // A text that failed to stream in is reported and nothing is drawn.
  if (!error.isEmpty()) return error;
  return services.TxDraw(painter, rect);
}

}  // namespace kp
