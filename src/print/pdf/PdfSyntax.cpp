#include "print/pdf/PdfSyntax.h"

#include "foundation/ByteOrderMark.h"

#include <zlib.h>

#include <charconv>
#include <cmath>
#include <cstdlib>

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

QByteArray PdfDeflate(const QByteArray& data, int level) {
  uLongf size = compressBound(static_cast<uLong>(data.size()));
  QByteArray packed(static_cast<qsizetype>(size), Qt::Uninitialized);
  if (compress2(reinterpret_cast<Bytef*>(packed.data()), &size,
                reinterpret_cast<const Bytef*>(data.constData()), static_cast<uLong>(data.size()),
                level) != Z_OK)
    return {};
  packed.resize(static_cast<qsizetype>(size));
  return packed;
}

}  // namespace kp
