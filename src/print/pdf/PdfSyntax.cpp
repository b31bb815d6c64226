/*
 * Turns values into the bytes a PDF file expects: numbers, text strings, dates, the information
 * dictionary, cross-reference lines and compressed streams. Numbers take two routes, one through
 * Qt with four decimals and one written by hand into a caller's buffer with three. Nothing is kept
 * between calls except the compressors and the packing buffer that PdfDeflate holds for each
 * thread.
 */
#include "print/pdf/PdfSyntax.h"

#include "foundation/ByteOrderMark.h"

#include <libdeflate.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace kp {

namespace {

// "D:YYYYMMDDHHmmSS" with the offset from UTC as +HH'mm'.
QByteArray DateString(const QDateTime& when) {
  const QDateTime local = when.isValid() ? when : QDateTime::currentDateTime();
  const int offset = local.offsetFromUtc();
  // The sign is written apart, so the hours and minutes come from the absolute offset: -12600
  // seconds gives 210 minutes and ends the string with -03'30'.
  const int minutes = std::abs(offset) / 60;
  return "(D:" + local.toString(QStringLiteral("yyyyMMddHHmmss")).toLatin1() +
         (offset < 0 ? '-' : '+') + QByteArray::number(minutes / 60).rightJustified(2, '0') + '\'' +
         QByteArray::number(minutes % 60).rightJustified(2, '0') + "')";
}

}  // namespace

QByteArray PdfNumber(double value) {
  // Fixed notation, because PDF numbers have no exponent. The text has a decimal point here, so
  // cutting zeros stops there: 100 goes from "100.0000" over "100." to "100".
  QByteArray text = QByteArray::number(value, 'f', 4);
  while (text.endsWith('0')) text.chop(1);
  if (text.endsWith('.')) text.chop(1);
  return text == "-0" ? QByteArray("0") : text;
}

char* WritePdfNumber(char* at, double value) {
  // Beyond this no coordinate means anything, and the thousandths stay within a long long.
  constexpr double kLargest = 1e12;
  // This must come before the clamp, which lets NaN through; converting NaN to an integer is
  // undefined.
  if (!std::isfinite(value)) value = 0;
  value = std::clamp(value, -kLargest, kLargest);
  // Halves away from zero, as llround does, without its call.
  const double scaled = value * 1000;
  // 0.0625 scales to 62.5, becomes 63 and is written as 0.063.
  const long long thousandths = static_cast<long long>(scaled < 0 ? scaled - 0.5 : scaled + 0.5);
  // Tiny negative values end here too, so "-0" is not written.
  if (thousandths == 0) {
    *at++ = '0';
    return at;
  }
  const unsigned long long magnitude = thousandths < 0
                                           ? 0ULL - static_cast<unsigned long long>(thousandths)
                                           : static_cast<unsigned long long>(thousandths);
  if (thousandths < 0) *at++ = '-';
  // The whole part is at most 10^12, 13 digits; with sign, point and three decimals that makes 18
  // characters, within kPdfNumberChars. No terminating zero is written.
  at = std::to_chars(at, at + 20, magnitude / 1000).ptr;
  unsigned fraction = static_cast<unsigned>(magnitude % 1000);
  if (fraction != 0) {
    *at++ = '.';
    const char digits[3] = {static_cast<char>('0' + fraction / 100),
                            static_cast<char>('0' + fraction / 10 % 10),
                            static_cast<char>('0' + fraction % 10)};
    // Trailing zeros are dropped: a fraction of 500 writes "5", 250 writes "25", and 5 needs all
    // of "005".
    const int count = fraction % 100 == 0 ? 1 : fraction % 10 == 0 ? 2 : 3;
    for (int k = 0; k < count; ++k) *at++ = digits[k];
  }
  return at;
}

void AppendPdfNumber(QByteArray& out, double value) {
  char buffer[kPdfNumberChars];
  out.append(buffer, WritePdfNumber(buffer, value) - buffer);
}

QByteArray PdfTextString(const QString& text) {
  bool ascii = true;
  // Control characters fail this test as well and lead to the hexadecimal form. An empty text
  // passes and gives "()".
  for (const QChar c : text) ascii = ascii && c.unicode() >= 0x20 && c.unicode() < 0x7F;
  if (ascii) {
    QByteArray literal = "(";
    for (const QChar c : text) {
      if (c == u'(' || c == u')' || c == u'\\') literal += '\\';
      literal += static_cast<char>(c.unicode());
    }
    return literal + ')';
  }
  QByteArray utf16 = ByteOrderMarkFor(1201);
  // Each UTF-16 unit goes out high byte first, so a surrogate pair stays a pair; "é" adds 00E9
  // after the mark.
  for (const QChar c : text) {
    utf16 += static_cast<char>(c.unicode() >> 8);
    utf16 += static_cast<char>(c.unicode() & 0xFF);
  }
  return '<' + utf16.toHex().toUpper() + '>';
}

QByteArray PdfInfoDictionary(const TPdfDocumentInfo& info) {
  return "<< /Producer " + PdfTextString(QStringLiteral("Kestrelpad")) + " /Creator " +
         PdfTextString(info.Creator) + " /Author " + PdfTextString(info.Author) +
         " /CreationDate " + DateString(info.CreationDate) + " >>";
}

QByteArray PdfXrefEntry(qint64 offset) {
  QByteArray entry;
  AppendPdfXrefEntry(entry, offset);
  return entry;
}

void AppendPdfXrefEntry(QByteArray& table, qint64 offset) {
  // Ten digits, zero-padded; an offset of more digits is written whole, as before.
  char digits[24];
  int count = 0;
  // A negative offset is written as zero.
  auto rest = static_cast<quint64>(std::max<qint64>(offset, 0));
  do {
    // Digits come out lowest first and are reversed below. The do loop gives offset 0 its one
    // digit.
    digits[count++] = static_cast<char>('0' + rest % 10);
    rest /= 10;
  } while (rest != 0);
  char entry[40];
  int length = 0;
  for (int pad = count; pad < 10; ++pad) entry[length++] = '0';
  while (count > 0) entry[length++] = digits[--count];
  // The blank before the line feed brings an entry to the 20 bytes that the table format demands.
  for (const char c : {' ', '0', '0', '0', '0', '0', ' ', 'n', ' ', '\n'}) entry[length++] = c;
  table.append(entry, length);
}

namespace {

// The compressors of each level kept by each thread: setting one up allocates a few hundred
// kilobytes, which a small page's stream would pay again and again. Small streams are packed
// into a buffer kept as well.
class TThreadDeflater {
 public:
  ~TThreadDeflater() {
    for (libdeflate_compressor* compressor : compressors_)
      if (compressor) libdeflate_free_compressor(compressor);
  }
  libdeflate_compressor* Compressor(int level) {
    // The level is the index, so it must lie within 0 to 12; PdfDeflate clamps it first. A failed
    // allocation leaves the slot null, and the next call tries again.
    libdeflate_compressor*& compressor = compressors_[static_cast<std::size_t>(level)];
    if (!compressor) compressor = libdeflate_alloc_compressor(level);
    return compressor;
  }
  std::vector<char>& Buffer() { return buffer_; }

 private:
  std::array<libdeflate_compressor*, 13> compressors_{};
  std::vector<char> buffer_;
};

// The bounds of streams packed through the thread's buffer, which keeps its size.
constexpr std::size_t kBufferedBound = std::size_t{1} << 18;

}  // namespace

QByteArray PdfDeflate(const QByteArray& data, int level) {
  return PdfDeflate(data.constData(), static_cast<std::size_t>(data.size()), level);
}

QByteArray PdfDeflate(const char* data, std::size_t size, int level) {
  thread_local TThreadDeflater deflater;
  libdeflate_compressor* compressor = deflater.Compressor(std::clamp(level, 1, 12));
  if (!compressor) return {};
  const std::size_t bound = libdeflate_zlib_compress_bound(compressor, size);
  if (bound <= kBufferedBound) {
    std::vector<char>& buffer = deflater.Buffer();
    if (buffer.size() < bound) buffer.resize(bound);
    const std::size_t packed =
        libdeflate_zlib_compress(compressor, data, size, buffer.data(), buffer.size());
    if (packed == 0) return {};
    // The result is a copy, since the next call on this thread overwrites the buffer.
    return QByteArray(buffer.data(), static_cast<qsizetype>(packed));
  }
  // Larger streams are packed straight into the result, so the kept buffer does not grow past
  // kBufferedBound.
  QByteArray packed(static_cast<qsizetype>(bound), Qt::Uninitialized);
  const std::size_t length = libdeflate_zlib_compress(compressor, data, size, packed.data(), bound);
  if (length == 0) return {};
  packed.resize(static_cast<qsizetype>(length));
  return packed;
}

}  // namespace kp
