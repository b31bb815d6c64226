// PNG files of pictures, written with zlib: 8-bit RGBA for pictures with an alpha channel
// (transparent parts stay transparent), else 8-bit RGB; every row Up-filtered; a pHYs chunk
// with the picture's dots per metre. Safe to use on any thread.
#pragma once

#include <QByteArray>
#include <QString>

class QImage;

namespace kp {

class TPngEncoder {
 public:
  // zlib's level, 0 (stored) to 9 (smallest). The default is the outputs': label pictures
  // (bars, text on a plain background, mostly rows equal to the one above) deflate almost as
  // small at level 1 as at 6, in a fraction of the time.
  explicit TPngEncoder(int level = kDefaultLevel);

  // The picture as a PNG file in `png` (replaced). Error text.
  QString Encode(const QImage& image, QByteArray& png) const;

  static constexpr int kDefaultLevel = 1;

 private:
  int fLevel;
};

}  // namespace kp
