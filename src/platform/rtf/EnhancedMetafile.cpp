/*
 * Checks the header of the metafile bytes, has emf2svg turn them into SVG text and paints that
 * with QSvgRenderer into a transparent image. Each failure on the way gives a null image.
 */
#include "platform/rtf/EnhancedMetafile.h"

#include <QPainter>
#include <QSvgRenderer>
#include <QtEndian>

#include <cstdlib>

#include <emf2svg.h>

namespace kp {

QImage RenderEnhancedMetafile(const QByteArray& data, const QSize& pixels) {
  if (pixels.isEmpty() || pixels.width() > 20000 || pixels.height() > 20000) return {};
  // The header record (type 1) with the " EMF" signature at 40.
  if (data.size() < 88 || qFromLittleEndian<quint32>(data.constData()) != 1 ||
      qFromLittleEndian<quint32>(data.constData() + 40) != 0x464D4520)
    return {};
  // The header states its own length; one shorter than the 88 bytes required above or longer than
  // the data is refused.
  const quint32 headerSize = qFromLittleEndian<quint32>(data.constData() + 4);
  if (headerSize < 88 || headerSize > quint32(data.size())) return {};

  generatorOptions options{};
  char space[] = "";
  options.nameSpace = space;
  options.verbose = false;
  options.emfplus = true;
  options.svgDelimiter = true;
  options.imgWidth = pixels.width();
  options.imgHeight = pixels.height();
  QByteArray input(data);  // the converter takes a writable buffer
  char* svg = nullptr;
  size_t length = 0;
  emf2svg(input.data(), static_cast<size_t>(input.size()), &svg, &length, &options);
  // Copied before the converter's buffer is freed; free accepts null when nothing was made.
  const QByteArray text = svg ? QByteArray(svg, static_cast<qsizetype>(length)) : QByteArray();
  std::free(svg);
  if (text.isEmpty()) return {};
  QSvgRenderer renderer(text);
  if (!renderer.isValid()) return {};
  QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  // Stretched to the full image, whatever the picture's own proportions.
  renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(pixels)));
  painter.end();
  return image;
}

}  // namespace kp
