// Byte-order marks: the bytes that open a text file of a Unicode encoding, by Windows code page
// number (65001 UTF-8, 1200 UTF-16 LE, 1201 UTF-16 BE), and U+FEFF at the start of a text.
#pragma once

#include <QByteArray>
#include <QChar>
#include <QString>

#include <optional>

namespace kp {

// EF BB BF.
QByteArray Utf8ByteOrderMark();
// The mark that opens a text of the code page; empty for a code page without one.
QByteArray ByteOrderMarkFor(int codePage);
// The code page whose mark the bytes start with, and the mark's length in bytes; 0 and 0 where
// they start with none. A UTF-32 mark reads as the UTF-16 one it begins with.
int DetectByteOrderMark(const QByteArray& bytes, int& length);
// Removes a UTF-8 mark at the start; true when there was one.
bool StripUtf8ByteOrderMark(QByteArray& bytes);
// Bytes that start with a mark, decoded by it and without it; none without a mark.
std::optional<QString> DecodeByByteOrderMark(const QByteArray& bytes);

inline bool IsByteOrderMark(QChar c) { return c.unicode() == 0xFEFF; }
// The text without a U+FEFF at its start.
QString WithoutByteOrderMark(const QString& text);

}  // namespace kp
