// Small text helpers: tidying, escaping, tests of what a text holds, and hexadecimal text.
// Text to 8-bit code pages (UnicodeToCodePage) lives in CodePages.h.
#pragma once

#include <QByteArray>
#include <QString>

class QIODevice;

namespace kp {

QString CapitalizeFirstChar(const QString& text);
// Removes every CR, LF and blank at the end.
QString TrimTrailingLineBreaks(const QString& text);
// "\uXXXX..." gives the one character XXXX (the rest is dropped); other texts come back unchanged.
QString DecodeUnicodeEscape(const QString& text);
// Side 0 pads on the right, 1 on the left, 2 on both sides (the smaller half on the left).
QString PadText(const QString& text, int length, const QString& fill, int side);
QString SubstringBefore(const QString& text, const QString& separator);
QString SubstringAfter(const QString& text, const QString& separator);
// The body of a JSON string without the quotes; every unit from 128 up as \uXXXX.
QString EscapeJSONText(const QString& text);
QString EscapeRTFText(const QString& text);
QString DecodeHTMLEntities(const QString& text);
QString StripTrailingNulls(const QString& text);
// CR LF and lone LF become CR LF; lone CR stays.
QString NormalizeLineBreaks(const QString& text);
QString ToForwardSlashes(const QString& text);
// The part after the first "base64,"; the text unchanged without that marker.
QString StripDataURIPrefix(const QString& text);
// Upper-case GUID with hyphens and without braces.
QString NewGUIDText();
// The program's arguments after the program path, joined with single blanks and trimmed.
QString GetCommandLineText();

bool IsUNCPath(const QString& text);
bool IsURL(const QString& text);
// Rooted: a leading '/' or '\', a drive letter with ':', or a UNC path. False when the path
// holds a character no path may hold.
bool IsPathRooted(const QString& path);
// "0x" followed by an even number of hexadecimal digits ("0x" alone too).
bool IsHexText(const QString& text);
bool IsBase64Text(const QString& text);
// True when the text contains an IPv4 address standing as a whole word.
bool IsValidIPv4(const QString& text);
// RIFF....WEBP at the start of the device; its position is kept.
bool IsWebPStream(QIODevice& stream);

// Hexadecimal text (optional "0x") to bytes; `bytes` is cleared first. Error text, empty on
// success.
QString HexTextToStream(const QString& text, QByteArray& bytes);

}  // namespace kp
