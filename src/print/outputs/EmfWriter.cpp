/*
 * Turns a page image into the bytes of an enhanced metafile that holds one bitmap. EncodeEmf
 * paints the image on white, has libuemf write a header, a stretched bitmap and an end record to a
 * temporary file by name, then reads that file back into the caller's array. The records must be
 * appended in that order, and emf_finish must complete the file before it is read. TEmfResources
 * owns the C allocations across the early returns.
 */
#include "print/outputs/EmfWriter.h"

#include <QDir>
#include <QFile>
#include <QPainter>
#include <QTemporaryFile>

#include <cmath>
#include <cstdlib>

extern "C" {
#include <uemf.h>
}

namespace kp {

namespace {

// Frees what libuemf allocated, whatever way the writing ends.
struct TEmfResources {
  EMFTRACK* track = nullptr;
  EMFHANDLES* handles = nullptr;
  char* pixels = nullptr;
  PU_BITMAPINFO info = nullptr;
  ~TEmfResources() {
    if (track) emf_free(&track);
    if (handles) emf_htable_free(&handles);
    std::free(pixels);
    std::free(info);
  }
};

}  // namespace

QString EncodeEmf(const QImage& image, QByteArray& bytes) {
  bytes.clear();
  if (image.isNull()) return QStringLiteral("the page has no picture");
  const int width = image.width();
  const int height = image.height();
  // QImage stores dots per metre, so 11811 becomes 299.9994 per inch; an axis without a resolution
  // counts as 96.
  const double dpiX = image.dotsPerMeterX() > 0 ? image.dotsPerMeterX() * 0.0254 : 96.0;
  const double dpiY = image.dotsPerMeterY() > 0 ? image.dotsPerMeterY() * 0.0254 : 96.0;

  QImage rgba(image.size(), QImage::Format_RGBA8888);
  rgba.fill(Qt::white);
  {
    QPainter painter(&rgba);
    painter.drawImage(0, 0, image);
  }

  // Opening the file makes it exist under a unique name. libuemf then opens that name itself, so
  // the handle is closed first. QTemporaryFile deletes the file when the function returns.
  QTemporaryFile file(QDir::temp().filePath(QStringLiteral("kp-emf-XXXXXX.emf")));
  if (!file.open()) return QStringLiteral("no temporary file for the metafile");
  file.close();
  const QByteArray path = QFile::encodeName(file.fileName());

  TEmfResources r;
  if (emf_start(path.constData(), 1 << 20, 1 << 20, &r.track) != 0 ||
      emf_htable_create(128, 128, &r.handles) != 0)
    return QStringLiteral("the metafile cannot be begun");

  // The reference device has the picture's pixels over its size in millimetres; the frame is
  // in hundredths of a millimetre.
  const int widthMm = std::max(1, static_cast<int>(std::lround(width / dpiX * 25.4)));
  const int heightMm = std::max(1, static_cast<int>(std::lround(height / dpiY * 25.4)));
  // Bounds are inclusive pixel corners, so a width of 794 ends at 793. At 96 dpi that page gives a
  // device 210 mm wide and a frame 21008 hundredths wide.
  const U_RECTL bounds = rectl_set(pointl_set(0, 0), pointl_set(width - 1, height - 1));
  const U_RECTL frame = rectl_set(
      pointl_set(0, 0), pointl_set(static_cast<int32_t>(std::lround(width / dpiX * 2540.0)),
                                   static_cast<int32_t>(std::lround(height / dpiY * 2540.0))));
  char* record = U_EMRHEADER_set(bounds, frame, nullptr, 0, nullptr, sizel_set(width, height),
                                 sizel_set(widthMm, heightMm), 0);
  // The last argument has emf_append free the record after copying it, so the pointer can be
  // reused for the next one.
  if (!record || emf_append(reinterpret_cast<PU_ENHMETARECORD>(record), r.track, 1) != 0)
    return QStringLiteral("the metafile's header cannot be written");

  uint32_t pixelBytes = 0;
  PU_RGBQUAD table = nullptr;
  int tableEntries = 0;
  // The bitmap header below has a positive height, which means bottom row first, while QImage
  // keeps the top row first; hence the inverted row order.
  if (RGBA_to_DIB(&r.pixels, &pixelBytes, &table, &tableEntries,
                  reinterpret_cast<const char*>(rgba.constBits()), width, height,
                  static_cast<int>(rgba.bytesPerLine()), U_BCBM_COLOR24, 0,
                  U_ROW_ORDER_INVERT) != 0 ||
      !r.pixels)
    return QStringLiteral("the page's bitmap cannot be made");
  std::free(table);
  const U_BITMAPINFOHEADER header =
      bitmapinfoheader_set(width, height, 1, U_BCBM_COLOR24, U_BI_RGB, pixelBytes,
                           static_cast<int32_t>(std::lround(dpiX / 0.0254)),
                           static_cast<int32_t>(std::lround(dpiY / 0.0254)), 0, 0);
  r.info = bitmapinfo_set(header, nullptr);
  record = U_EMRSTRETCHDIBITS_set(bounds, pointl_set(0, 0), pointl_set(width, height),
                                  pointl_set(0, 0), pointl_set(width, height), U_DIB_RGB_COLORS,
                                  U_SRCCOPY, r.info, pixelBytes, r.pixels);
  if (!record || emf_append(reinterpret_cast<PU_ENHMETARECORD>(record), r.track, 1) != 0)
    return QStringLiteral("the page's bitmap cannot be written");
  record = U_EMREOF_set(0, nullptr, r.track);
  if (!record || emf_append(reinterpret_cast<PU_ENHMETARECORD>(record), r.track, 1) != 0 ||
      emf_finish(r.track, r.handles) != 0)
    return QStringLiteral("the metafile cannot be ended");
  emf_free(&r.track);
  r.track = nullptr;

  QFile written(file.fileName());
  if (!written.open(QIODevice::ReadOnly)) return written.errorString();
  bytes = written.readAll();
  return bytes.isEmpty() ? QStringLiteral("the metafile is empty") : QString();
}

}  // namespace kp
