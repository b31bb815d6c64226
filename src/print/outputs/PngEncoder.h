// PNG files of pictures, written with zlib: 8-bit samples, grey when every pixel is grey, else
// RGB, with an alpha channel when the picture has one (transparent parts stay transparent);
// every row Up-filtered; a pHYs chunk with the picture's dots per metre. Safe on any thread.
#pragma once

#include <QByteArray>
#include <QString>

class QImage;

namespace kp {

class TPngEncoder {
 public:
  // zlib's level, 0 (stored) to 9 (smallest). The outputs' default: on label pictures level 4
  // (zlib's first with lazy matching) writes files a third smaller than levels 1 to 3, in twice
  // their time; the levels above it gain a few per cent for more time.
  explicit TPngEncoder(int level = kDefaultLevel);

  // The picture as a PNG file in `png` (replaced). Error text.
  QString Encode(const QImage& image, QByteArray& png) const;

  static constexpr int kDefaultLevel = 4;

 private:
  int fLevel;
};

}  // namespace kp
