// Conversion between text and 8-bit code pages, by Windows code page number (through iconv).
#pragma once

#include <QByteArray>
#include <QString>

namespace kp {

// The code page that stands for the system's ANSI code page in stored data.
inline constexpr int kAnsiCodePage = 1252;

// The iconv name of a code page number ("CP1251", "UTF-8", ...); empty when unknown.
QByteArray CodePageName(int codePage);

// Text to bytes in that code page; unmappable characters become '?'. Empty when the code
// page is unknown or nothing converts.
QByteArray UnicodeToCodePage(const QString& text, int codePage);
// Bytes in that code page to text; invalid bytes become U+FFFD. Empty for an unknown page.
QString CodePageToUnicode(const QByteArray& bytes, int codePage);

}  // namespace kp
