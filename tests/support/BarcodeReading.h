// Barcodes read back from pictures with zxing-cpp, for tests that check what was drawn; the
// test target defines ZX_USE_UTF8 so that the text is UTF-8.
#pragma once

#include <ZXing/ReadBarcode.h>

#include <QImage>

#include <string>

namespace kp::test {

// The text of the first code found (of the formats, any when none are named); "<none>" when
// none is found.
inline std::string ReadBarcodeText(const QImage& image, ZXing::BarcodeFormats formats = {}) {
  const QImage gray = image.convertToFormat(QImage::Format_Grayscale8);
  ZXing::DecodeHints hints;
  hints.setTryHarder(true);
  if (!formats.empty()) hints.setFormats(formats);
  const ZXing::Result result = ZXing::ReadBarcode(
      ZXing::ImageView(gray.constBits(), gray.width(), gray.height(), ZXing::ImageFormat::Lum,
                       static_cast<int>(gray.bytesPerLine())),
      hints);
  return result.isValid() ? result.text() : std::string("<none>");
}

}  // namespace kp::test
