// Pictures made for tests: a filled rectangle as PNG bytes.
#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>

namespace kp::test {

inline QByteArray PngBytes(const QColor& color, int width, int height,
                           QImage::Format format = QImage::Format_ARGB32) {
  QImage image(width, height, format);
  image.fill(color);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

}  // namespace kp::test
