#include "print/outputs/PngEncoder.h"

#include <QImage>
#include <QtEndian>

#include <zlib.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <vector>

namespace kp {

namespace {

constexpr unsigned char kSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr unsigned char kFilterUp = 2;

void AppendUInt32(QByteArray& bytes, quint32 value) {
  char big[4];
  qToBigEndian(value, big);
  bytes.append(big, 4);
}

// A chunk: length, type, data, and the CRC of type and data.
void AppendChunk(QByteArray& png, const char* type, const char* data, qsizetype size) {
  AppendUInt32(png, static_cast<quint32>(size));
  const qsizetype start = png.size();
  png.append(type, 4);
  if (size > 0) png.append(data, size);
  const auto* crcFrom = reinterpret_cast<const Bytef*>(png.constData() + start);
  AppendUInt32(png, static_cast<quint32>(crc32(0, crcFrom, static_cast<uInt>(size + 4))));
}

// Whether every pixel is a shade of grey (premultiplying keeps that).
bool AllGrey(const QImage& image) {
  const int width = image.width();
  for (int y = 0; y < image.height(); ++y) {
    const auto* pixels = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    for (int x = 0; x < width; ++x) {
      const QRgb p = pixels[x];
      if (qRed(p) != qGreen(p) || qGreen(p) != qBlue(p)) return false;
    }
  }
  return true;
}

// Row y as 8-bit samples, unpremultiplied: grey or R G B, then A when `alpha`; `image` is
// RGB32, ARGB32 or ARGB32_Premultiplied. Done here rather than by QImage's conversion, which
// hands large pictures to Qt's shared pool of threads and waits for it.
void RowSamples(const QImage& image, int y, bool grey, bool alpha, unsigned char* out) {
  const auto* pixels = reinterpret_cast<const QRgb*>(image.constScanLine(y));
  const int width = image.width();
  const bool premultiplied = image.format() == QImage::Format_ARGB32_Premultiplied;
  for (int x = 0; x < width; ++x) {
    QRgb p = pixels[x];
    if (premultiplied && qAlpha(p) != 255) p = qUnpremultiply(p);
    *out++ = static_cast<unsigned char>(qRed(p));
    if (!grey) {
      *out++ = static_cast<unsigned char>(qGreen(p));
      *out++ = static_cast<unsigned char>(qBlue(p));
    }
    if (alpha) *out++ = static_cast<unsigned char>(qAlpha(p));
  }
}

class TDeflater {
 public:
  explicit TDeflater(int level) : fLevel(level) { fOk = deflateInit(&fStream, level) == Z_OK; }
  ~TDeflater() {
    if (fOk) deflateEnd(&fStream);
  }
  TDeflater(const TDeflater&) = delete;
  TDeflater& operator=(const TDeflater&) = delete;

  bool Ok() const { return fOk; }
  // Ends the block for a new strategy (zlib then wants room for the block's end).
  bool SetStrategy(int strategy, QByteArray& out) {
    for (;;) {
      unsigned char buffer[1 << 16];
      fStream.next_out = buffer;
      fStream.avail_out = sizeof buffer;
      const int result = deflateParams(&fStream, fLevel, strategy);
      out.append(reinterpret_cast<const char*>(buffer),
                 static_cast<qsizetype>(sizeof buffer - fStream.avail_out));
      if (result != Z_BUF_ERROR) return result == Z_OK;
    }
  }
  // Compresses the bytes onto `out`; `finish` ends the stream.
  bool Add(const unsigned char* data, std::size_t size, bool finish, QByteArray& out) {
    fStream.next_in = const_cast<Bytef*>(data);
    fStream.avail_in = static_cast<uInt>(size);
    const int flush = finish ? Z_FINISH : Z_NO_FLUSH;
    for (;;) {
      unsigned char buffer[1 << 16];
      fStream.next_out = buffer;
      fStream.avail_out = sizeof buffer;
      const int result = deflate(&fStream, flush);
      if (result == Z_STREAM_ERROR) return false;
      out.append(reinterpret_cast<const char*>(buffer),
                 static_cast<qsizetype>(sizeof buffer - fStream.avail_out));
      if (finish ? result == Z_STREAM_END : fStream.avail_out != 0) return true;
    }
  }

 private:
  z_stream fStream{};
  const int fLevel;
  bool fOk = false;
};

}  // namespace

TPngEncoder::TPngEncoder(int level) : fLevel(std::clamp(level, 0, 9)) {}

QString TPngEncoder::Encode(const QImage& image, QByteArray& png) const {
  png.clear();
  if (image.isNull()) return QStringLiteral("The picture to write as PNG is empty.");
  const bool alpha = image.hasAlphaChannel();
  const QImage::Format format = image.format();
  const bool direct = format == QImage::Format_RGB32 || format == QImage::Format_ARGB32 ||
                      format == QImage::Format_ARGB32_Premultiplied;
  const QImage source =
      direct ? image : image.convertToFormat(alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
  if (source.isNull()) return QStringLiteral("The picture could not be converted for PNG.");
  const int width = source.width();
  const int height = source.height();
  // Labels are mostly black on white: grey samples are a half to a third of the bytes.
  const bool grey = AllGrey(source);
  const std::size_t channels = (grey ? 1 : 3) + (alpha ? 1 : 0);
  const std::size_t rowBytes = static_cast<std::size_t>(width) * channels;
  if (rowBytes + 1 > UINT_MAX) return QStringLiteral("The picture is too wide for PNG.");

  png.append(reinterpret_cast<const char*>(kSignature), sizeof kSignature);
  QByteArray header;
  AppendUInt32(header, static_cast<quint32>(width));
  AppendUInt32(header, static_cast<quint32>(height));
  header.append(char(8));                                 // bits per sample
  header.append(char((grey ? 0 : 2) | (alpha ? 4 : 0)));  // colour type: G, RGB, GA, RGBA
  header.append(3, char(0));  // deflate, adaptive filtering, no interlace
  AppendChunk(png, "IHDR", header.constData(), header.size());
  if (source.dotsPerMeterX() > 0 && source.dotsPerMeterY() > 0) {
    QByteArray physical;
    AppendUInt32(physical, static_cast<quint32>(source.dotsPerMeterX()));
    AppendUInt32(physical, static_cast<quint32>(source.dotsPerMeterY()));
    physical.append(char(1));  // the unit is the metre
    AppendChunk(png, "pHYs", physical.constData(), physical.size());
  }

  // The compressed rows follow an IDAT chunk's length and type, filled in once known.
  const qsizetype dataStart = png.size();
  png.append(8, char(0));
  TDeflater deflater(fLevel);
  if (!deflater.Ok()) return QStringLiteral("zlib could not be started for PNG.");
  std::vector<unsigned char> previous(rowBytes, 0);
  std::vector<unsigned char> current(rowBytes);
  std::vector<unsigned char> filtered(rowBytes + 1);
  filtered[0] = kFilterUp;
  // Labels repeat rows a lot (bars, blank space): an unchanged row filters to zeros. Long runs
  // of them go through zlib's run-length strategy, which does not hash every byte as its lazy
  // matching does (and finds the same matches in them); the block each switch ends costs less.
  const std::size_t pixelBytes = static_cast<std::size_t>(width) * 4;
  std::vector<int> unchangedRun(static_cast<std::size_t>(height), 0);  // rows from here on
  for (int y = height - 1; y > 0; --y)
    if (std::memcmp(source.constScanLine(y), source.constScanLine(y - 1), pixelBytes) == 0)
      unchangedRun[y] = y + 1 < height ? unchangedRun[y + 1] + 1 : 1;
  constexpr int kLongRun = 16;
  bool inLongRun = false;
  bool zeroRow = false;  // whether `filtered` holds the Up-filtered form of an unchanged row
  for (int y = 0; y < height; ++y) {
    const int run = unchangedRun[static_cast<std::size_t>(y)];
    const bool longRun = run > 0 && (inLongRun || run >= kLongRun);
    if (longRun != inLongRun && fLevel > 0) {
      if (!deflater.SetStrategy(longRun ? Z_RLE : Z_DEFAULT_STRATEGY, png))
        return QStringLiteral("zlib failed to compress the PNG picture.");
    }
    inLongRun = longRun;
    if (run == 0) {
      RowSamples(source, y, grey, alpha, current.data());
      for (std::size_t i = 0; i < rowBytes; ++i)
        filtered[i + 1] = static_cast<unsigned char>(current[i] - previous[i]);
      current.swap(previous);
      zeroRow = false;
    } else if (!zeroRow) {
      std::memset(filtered.data() + 1, 0, rowBytes);
      zeroRow = true;
    }
    if (!deflater.Add(filtered.data(), filtered.size(), y + 1 == height, png))
      return QStringLiteral("zlib failed to compress the PNG picture.");
  }
  const qsizetype dataSize = png.size() - dataStart - 8;
  if (dataSize > INT_MAX) return QStringLiteral("The PNG picture is too large.");
  qToBigEndian(static_cast<quint32>(dataSize), png.data() + dataStart);
  std::memcpy(png.data() + dataStart + 4, "IDAT", 4);
  const auto* crcFrom = reinterpret_cast<const Bytef*>(png.constData() + dataStart + 4);
  AppendUInt32(png, static_cast<quint32>(crc32(0, crcFrom, static_cast<uInt>(dataSize + 4))));
  AppendChunk(png, "IEND", nullptr, 0);
  return {};
}

}  // namespace kp
