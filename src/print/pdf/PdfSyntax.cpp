#include "print/pdf/PdfSyntax.h"

#include "foundation/ByteOrderMark.h"

#include <zlib.h>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <list>
#include <utility>

namespace kp {

namespace {

// "D:YYYYMMDDHHmmSS" with the offset from UTC as +HH'mm'.
QByteArray DateString(const QDateTime& when) {
  const QDateTime local = when.isValid() ? when : QDateTime::currentDateTime();
  const int offset = local.offsetFromUtc();
  const int minutes = std::abs(offset) / 60;
  return "(D:" + local.toString(QStringLiteral("yyyyMMddHHmmss")).toLatin1() +
         (offset < 0 ? '-' : '+') + QByteArray::number(minutes / 60).rightJustified(2, '0') + '\'' +
         QByteArray::number(minutes % 60).rightJustified(2, '0') + "')";
}

}  // namespace

QByteArray PdfNumber(double value) {
  QByteArray text = QByteArray::number(value, 'f', 4);
  while (text.endsWith('0')) text.chop(1);
  if (text.endsWith('.')) text.chop(1);
  return text == "-0" ? QByteArray("0") : text;
}

void AppendPdfNumber(QByteArray& out, double value) {
  if (!std::isfinite(value)) value = 0;
  const long long thousandths = std::llround(value * 1000);
  char buffer[32];
  char* end = buffer;
  long long whole = thousandths / 1000;
  int fraction = static_cast<int>(std::llabs(thousandths % 1000));
  if (thousandths < 0) *end++ = '-';
  end = std::to_chars(end, buffer + sizeof buffer, std::llabs(whole)).ptr;
  if (fraction != 0) {
    *end++ = '.';
    int digits = 3;
    while (fraction % 10 == 0) {
      fraction /= 10;
      --digits;
    }
    char frac[4] = {'0', '0', '0', 0};
    for (int k = digits - 1; k >= 0; --k, fraction /= 10)
      frac[k] = static_cast<char>('0' + fraction % 10);
    for (int k = 0; k < digits; ++k) *end++ = frac[k];
  }
  if (thousandths == 0) {
    end = buffer;
    *end++ = '0';
  }
  out.append(buffer, end - buffer);
}

QByteArray PdfTextString(const QString& text) {
  bool ascii = true;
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
  return QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
}

namespace {

// A zlib stream of each level kept by each thread: setting one up allocates and clears a quarter
// of a megabyte, which a small page's stream would pay again and again.
class TThreadDeflater {
 public:
  ~TThreadDeflater() {
    for (auto& [level, stream] : streams_) deflateEnd(&stream);
  }
  z_stream* Stream(int level) {
    for (auto& [known, stream] : streams_)
      if (known == level) return deflateReset(&stream) == Z_OK ? &stream : nullptr;
    streams_.emplace_back(level, z_stream{});
    z_stream& stream = streams_.back().second;
    if (deflateInit(&stream, level) != Z_OK) {
      streams_.pop_back();
      return nullptr;
    }
    return &stream;
  }

 private:
  std::list<std::pair<int, z_stream>> streams_;
};

}  // namespace

QByteArray PdfDeflate(const QByteArray& data, int level) {
  thread_local TThreadDeflater deflater;
  z_stream* stream = deflater.Stream(level);
  if (!stream) return {};
  QByteArray packed(static_cast<qsizetype>(deflateBound(stream, static_cast<uLong>(data.size()))),
                    Qt::Uninitialized);
  stream->next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
  stream->avail_in = static_cast<uInt>(data.size());
  stream->next_out = reinterpret_cast<Bytef*>(packed.data());
  stream->avail_out = static_cast<uInt>(packed.size());
  if (deflate(stream, Z_FINISH) != Z_STREAM_END) return {};
  packed.resize(static_cast<qsizetype>(stream->total_out));
  return packed;
}

}  // namespace kp
