// Text of the HTTP servers' requests and answers in a code page: text that is all ASCII in a code
// page whose first 128 byte values are ASCII's (nearly every request) is taken as it stands, the
// rest goes through the code page converter.
#pragma once

#include <QByteArray>
#include <QString>

namespace kp {

// As CodePageToUnicode.
QString HttpBytesToText(const QByteArray& bytes, int codePage);
// As UnicodeToCodePage.
QByteArray HttpTextToBytes(const QString& text, int codePage);

}  // namespace kp
