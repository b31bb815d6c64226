/*
 * Converts text between QString and numbered code pages through iconv. CodePageName turns the
 * number into the name handed to iconv, and Convert does the work for both directions, with
 * UTF-16LE on the Unicode side. An unknown code page gives an empty result, just as empty input
 * does.
 */
#include "foundation/CodePages.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>

namespace kp {

QByteArray CodePageName(int codePage) {
  switch (codePage) {
    case 65001:
      return "UTF-8";
    case 1200:
      return "UTF-16LE";
    case 1201:
      return "UTF-16BE";
    case 20127:
      return "ASCII";
    case 20866:
      return "KOI8-R";
    case 21866:
      return "KOI8-U";
    case 932:
      return "CP932";
    case 936:
      return "GBK";
    case 949:
      return "CP949";
    case 950:
      return "BIG5";
    case 54936:
      return "GB18030";
    default:
      break;
  }
  // The part number is the distance from 28590: 28605 gives ISO-8859-15.
  if (codePage >= 28591 && codePage <= 28606)
    return "ISO-8859-" + QByteArray::number(codePage - 28590);
  if ((codePage >= 1250 && codePage <= 1258) || (codePage >= 437 && codePage <= 874))
    return "CP" + QByteArray::number(codePage);
  return {};
}

namespace {

// Runs iconv over the whole input; `replacement` stands in for a sequence it cannot convert.
QByteArray Convert(const QByteArray& input, const char* to, const char* from,
                   const QByteArray& replacement, int unitSize) {
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return {};
  QByteArray out;
  QByteArray buffer(4096, Qt::Uninitialized);
  char* in = const_cast<char*>(input.constData());
  size_t inLeft = static_cast<size_t>(input.size());
  // iconv moves in and inLeft forward itself, so after E2BIG the next round goes on where it
  // stopped, with the buffer emptied into out.
  while (inLeft > 0) {
    char* outPtr = buffer.data();
    size_t outLeft = static_cast<size_t>(buffer.size());
    const size_t rc = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
    out.append(buffer.constData(), buffer.size() - static_cast<qsizetype>(outLeft));
    if (rc != static_cast<size_t>(-1)) break;
    if (errno == E2BIG) continue;
    // Unconvertible or invalid input: replace one unit and go on.
    out.append(replacement);
    // The minimum keeps inLeft from wrapping below zero when a single byte is left of a two-byte
    // unit.
    const size_t skip = std::min(inLeft, static_cast<size_t>(unitSize));
    in += skip;
    inLeft -= skip;
  }
  iconv_close(cd);
  return out;
}

}  // namespace

QByteArray UnicodeToCodePage(const QString& text, int codePage) {
  const QByteArray name = CodePageName(codePage);
  if (name.isEmpty() || text.isEmpty()) return {};
  const QByteArray utf16(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
  // The question mark is converted too, so that it fits the target: one byte 3F in ASCII, but 00
  // 3F for 1201.
  const QByteArray question = Convert("?", name.constData(), "UTF-8", {}, 1);
  return Convert(utf16, name.constData(), "UTF-16LE", question, 2);
}

QString CodePageToUnicode(const QByteArray& bytes, int codePage) {
  const QByteArray name = CodePageName(codePage);
  if (name.isEmpty() || bytes.isEmpty()) return {};
  // The replacement is U+FFFD in little-endian order, and bad input is skipped byte by byte.
  const QByteArray utf16 =
      Convert(bytes, "UTF-16LE", name.constData(), QByteArray("\xFD\xFF", 2), 1);
  return QString(reinterpret_cast<const QChar*>(utf16.constData()), utf16.size() / 2);
}

}  // namespace kp
