// Our PNG encoder read back by Qt's reader: the pixels of every format it takes (premultiplied
// ones unpremultiplied), grey and colour, 1 × 1 and odd widths, the alpha channel only where the
// picture has one, and the resolution in the pHYs chunk.
#include "print/outputs/PngEncoder.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace kp {
namespace {

// Colours, greys and alpha steps, different on every row and column.
QImage Pattern(QSize size, QImage::Format format, bool grey) {
  QImage image(size, QImage::Format_ARGB32);
  for (int y = 0; y < size.height(); ++y)
    for (int x = 0; x < size.width(); ++x) {
      const int v = (x * 37 + y * 91) % 256;
      const int alpha = (x + y) % 3 == 0 ? 255 : (x * 53 + y * 7) % 256;
      image.setPixel(x, y, grey ? qRgba(v, v, v, alpha) : qRgba(v, 255 - v, (v * 5) % 256, alpha));
    }
  return image.convertToFormat(format);
}

// The largest difference of a channel between two pictures of one size.
int LargestDifference(const QImage& a, const QImage& b) {
  const QImage x = a.convertToFormat(QImage::Format_ARGB32);
  const QImage y = b.convertToFormat(QImage::Format_ARGB32);
  int largest = 0;
  for (int row = 0; row < x.height(); ++row)
    for (int column = 0; column < x.width(); ++column) {
      const QRgb p = x.pixel(column, row);
      const QRgb q = y.pixel(column, row);
      for (const int d :
           {qRed(p) - qRed(q), qGreen(p) - qGreen(q), qBlue(p) - qBlue(q), qAlpha(p) - qAlpha(q)})
        largest = std::max(largest, std::abs(d));
    }
  return largest;
}

QImage ReadBack(const QByteArray& png) {
  QBuffer buffer;
  buffer.setData(png);
  QImageReader reader(&buffer, "png");
  return reader.read();
}

TEST(PngEncoderTest, RoundTripsThePixelsOfEveryFormAndSize) {
  struct Case {
    QImage::Format format;
    QSize size;
    bool grey;
  };
  const Case cases[] = {
      {QImage::Format_ARGB32, {1, 1}, false},
      {QImage::Format_ARGB32, {7, 5}, false},
      {QImage::Format_ARGB32, {33, 9}, true},
      {QImage::Format_ARGB32_Premultiplied, {1, 1}, true},
      {QImage::Format_ARGB32_Premultiplied, {31, 17}, false},
      {QImage::Format_RGB32, {3, 2}, false},
      {QImage::Format_RGB32, {65, 3}, true},
      {QImage::Format_RGB888, {5, 7}, false},
      {QImage::Format_Grayscale8, {9, 4}, true},
  };
  for (const Case& c : cases) {
    const QImage image = Pattern(c.size, c.format, c.grey);
    QByteArray png;
    ASSERT_EQ(TPngEncoder().Encode(image, png), QString()) << c.format;
    const QImage back = ReadBack(png);
    ASSERT_EQ(back.size(), c.size) << c.format;
    EXPECT_EQ(back.hasAlphaChannel(), image.hasAlphaChannel()) << c.format;
    EXPECT_EQ(back.isGrayscale(), c.grey) << c.format;
    // Unpremultiplying may round a step apart from Qt's own conversion.
    const int tolerance = c.format == QImage::Format_ARGB32_Premultiplied ? 1 : 0;
    EXPECT_LE(LargestDifference(back, image), tolerance)
        << "format " << c.format << ", " << c.size.width() << " × " << c.size.height();
  }
}

TEST(PngEncoderTest, EveryLevelReadsBackTheSame) {
  // Bands of equal rows, long and short, as labels have them (bars, blank space).
  const QImage pattern = Pattern({41, 9}, QImage::Format_ARGB32, false);
  QImage bands(41, 120, QImage::Format_ARGB32);
  for (int y = 0; y < bands.height(); ++y) {
    const int band = y < 40 ? 0 : y < 45 ? 1 : y < 90 ? 2 : 3 + y % 5;
    std::memcpy(bands.scanLine(y), pattern.constScanLine(band), bands.bytesPerLine());
  }
  for (const QImage& image : {pattern, bands})
    for (const int level : {0, 1, 4, 9}) {
      QByteArray png;
      ASSERT_EQ(TPngEncoder(level).Encode(image, png), QString()) << level;
      EXPECT_TRUE(ReadBack(png) == image) << level << ", " << image.height() << " rows";
    }
}

TEST(PngEncoderTest, CarriesTheResolution) {
  QImage image = Pattern({10, 10}, QImage::Format_RGB32, false);
  image.setDotsPerMeterX(11811);  // 300 dpi
  image.setDotsPerMeterY(7874);   // 200 dpi
  QByteArray png;
  ASSERT_EQ(TPngEncoder().Encode(image, png), QString());
  const QImage back = ReadBack(png);
  EXPECT_EQ(back.dotsPerMeterX(), 11811);
  EXPECT_EQ(back.dotsPerMeterY(), 7874);
}

TEST(PngEncoderTest, AnEmptyPictureIsAnError) {
  QByteArray png("left over");
  EXPECT_FALSE(TPngEncoder().Encode(QImage(), png).isEmpty());
  EXPECT_TRUE(png.isEmpty());
}

}  // namespace
}  // namespace kp
