#include "printserver/http/HttpText.h"

#include "foundation/CodePages.h"

#include <algorithm>

namespace kp {

namespace {

// UTF-8, ASCII, the Windows code pages 1250-1257 and ISO-8859-1..16: the byte values below 128
// are ASCII's characters, both ways. (The converter of 1258 holds a character back for the
// accents that may follow it: it goes through the converter as before.)
bool AsciiCompatible(int codePage) {
  return codePage == 65001 || codePage == 20127 || (codePage >= 1250 && codePage <= 1257) ||
         (codePage >= 28591 && codePage <= 28606);
}

}  // namespace

QString HttpBytesToText(const QByteArray& bytes, int codePage) {
  if (!bytes.isEmpty() && AsciiCompatible(codePage) &&
      std::all_of(bytes.begin(), bytes.end(), [](char c) { return (c & 0x80) == 0; }))
    return QString::fromLatin1(bytes);
  return CodePageToUnicode(bytes, codePage);
}

QByteArray HttpTextToBytes(const QString& text, int codePage) {
  if (!text.isEmpty() && AsciiCompatible(codePage) &&
      std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; }))
    return text.toLatin1();
  return UnicodeToCodePage(text, codePage);
}

}  // namespace kp
