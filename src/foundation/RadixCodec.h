// The digit codec: byte arrays as radix-16, -32 or -64 texts and back, text to bytes, and
// integers written in any base from 1 to 64 with the same 65-symbol digit alphabet.
#pragma once

#include <QByteArray>
#include <QString>

#include <vector>

namespace kp {

using TArrayB = QByteArray;

// Digit values 0-9 are '0'-'9', 10-35 'A'-'Z', 36-64 the punctuation '!'-'/', ':'-'@', '['-'^'
// and '{'-'}' in ASCII order. Values outside 0-64 give U+0000; characters outside the alphabet
// (lower-case letters too) read as 0.
QChar DigitToChar(int digit);
int CharToDigit(QChar c);

// The bytes as one bit string (most significant bit first) cut into digits of bitsPerDigit bits
// (0: 4, 5 or 6 bits for radix 16, 32 or 64); a last short digit is filled with zero bits.
// Empty when bitsPerDigit is 0 for another radix or is outside 1-8.
std::vector<int> BytesToDigits(const TArrayB& bytes, int radix, int bitsPerDigit = 0);
// The low bitsPerDigit bits of each digit joined into bytes; bits short of a last byte are
// dropped.
TArrayB DigitsToBytes(const std::vector<int>& digits, int radix, int bitsPerDigit = 0);

// Radix 16, 32 or 64 only; any other radix gives an empty result.
QString BytesToRadixText(const TArrayB& bytes, int radix);
TArrayB RadixTextToBytes(const QString& text, int radix);

// ansiText: one byte per character in the ANSI code page; otherwise UTF-16 little-endian
// (BytesToText ignores an odd last byte).
TArrayB TextToBytes(const QString& text, bool ansiText);
QString BytesToText(const TArrayB& bytes, bool ansiText);

// Digits of n in base 1-64, without sign or leading zeros. Computed in 64 bits: a negative n is
// written as its unsigned 64-bit (two's complement) value, so BaseNToInt gives it back. Base 1
// writes n zeros (none for n <= 0). Raises EConvertError for a base outside 1-64 and for a
// base-1 text longer than kMaxBase1Digits.
QString IntToBaseN(int base, qint64 n);
// Sum of digit x base^position over the text, modulo 2^64 (a value above 2^63 - 1 comes back
// negative, the inverse of IntToBaseN); digits are not checked against the base. Base 1: the
// text's length. Raises EConvertError for a base outside 1-64.
qint64 BaseNToInt(const QString& text, int base);

inline constexpr qint64 kMaxBase1Digits = qint64(1) << 24;

}  // namespace kp
