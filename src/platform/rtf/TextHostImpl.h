// A windowless text host with neutral answers, the base of hosts that let the RTF text
// services lay out and draw a text without a window, caret or scroll bars.
#pragma once

#include "platform/rtf/RtfFormats.h"

#include <QColor>
#include <QRect>

#include <cstdint>

namespace kp {

// Property bits a host reports to the text services.
inline constexpr std::uint32_t kTxtBitRichText = 0x0001;
inline constexpr std::uint32_t kTxtBitMultiLine = 0x0002;
inline constexpr std::uint32_t kTxtBitWordWrap = 0x0400;
inline constexpr std::uint32_t kTxtBitDisableDrag = 0x1000;

enum TTxtBackStyle : std::uint8_t { txtBackTransparent, txtBackOpaque };

class TTextHostImpl {
 public:
  virtual ~TTextHostImpl() = default;

  virtual QRect TxGetClientRect() const { return {}; }
  virtual TRtfCharFormat TxGetCharFormat() const { return {}; }
  virtual TRtfParaFormat TxGetParaFormat() const { return {}; }
  virtual TTxtBackStyle TxGetBackStyle() const { return txtBackOpaque; }
  // What an opaque background is filled with.
  virtual QColor TxGetWindowColor() const { return Qt::white; }
  virtual std::uint32_t TxGetPropertyBits(std::uint32_t mask) const { return 0 & mask; }
  // The text services report a change of the default formats; false refuses it.
  virtual bool OnTxCharFormatChange(const TRtfCharFormat&) { return true; }
  virtual bool OnTxParaFormatChange(const TRtfParaFormat&) { return true; }
};

}  // namespace kp
