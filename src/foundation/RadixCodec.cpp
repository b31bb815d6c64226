/*
 * Converts between bytes, digit values and text in two separate ways. The radix-16, -32 and -64
 * texts treat the bytes as a bit string cut into equal groups, passing through a vector of digit
 * values in both directions. IntToBaseN and BaseNToInt do arithmetic on one 64-bit number instead,
 * which allows bases that are no power of two. Both ways share DigitToChar and CharToDigit, so a
 * change to the alphabet affects them together.
 */
#include "foundation/RadixCodec.h"

#include "foundation/CodePages.h"
#include "foundation/Exceptions.h"

#include <algorithm>

namespace kp {

namespace {

// Digit values 0-64 in order. The punctuation of 36-64 is fixed by stored texts: changing it
// makes earlier radix-64 texts unreadable.
constexpr char kDigitAlphabet[] =
    "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ"
    "!\"#$%&'()*+,-./:;<=>?@[\\]^{|}";
// 36 digits and letters plus 29 punctuation characters; sizeof also counts the closing zero. A
// shorter table would let DigitToChar read past its end for digit 64.
static_assert(sizeof(kDigitAlphabet) - 1 == 65);

int DefaultBitsPerDigit(int radix) {
  switch (radix) {
    case 16:
      return 4;
    case 32:
      return 5;
    case 64:
      return 6;
    default:
      return 0;
  }
}

int ResolveBitsPerDigit(int radix, int bitsPerDigit) {
  const int bits = bitsPerDigit == 0 ? DefaultBitsPerDigit(radix) : bitsPerDigit;
  // 0 stands for "not usable" and makes both callers return an empty result. The limit of 8 bits
  // also keeps their 32-bit buffers from overflowing.
  return bits >= 1 && bits <= 8 ? bits : 0;
}

}  // namespace

QChar DigitToChar(int digit) {
  if (digit < 0 || digit > 64) return QChar(0);
  return QChar::fromLatin1(kDigitAlphabet[digit]);
}

int CharToDigit(QChar c) {
  const char16_t u = c.unicode();
  if (u >= '0' && u <= '9') return u - '0';
  if (u >= 'A' && u <= 'Z') return u - 'A' + 10;
  for (int digit = 36; digit <= 64; ++digit) {
    if (u == static_cast<unsigned char>(kDigitAlphabet[digit])) return digit;
  }
  return 0;
}

// For the byte 0xAB in radix 32, the bits 10101011 give 10101 = 21 and leave 011, which is filled
// up to 01100 = 12. The digits 21 and 12 are written as "LC".
std::vector<int> BytesToDigits(const TArrayB& bytes, int radix, int bitsPerDigit) {
  const int bits = ResolveBitsPerDigit(radix, bitsPerDigit);
  if (bits == 0) return {};
  const qsizetype totalBits = bytes.size() * 8;
  std::vector<int> digits;
  // Rounded up to count the short last digit: 8 bits in groups of 5 need (8 + 4) / 5 = 2 digits.
  digits.reserve(static_cast<size_t>((totalBits + bits - 1) / bits));
  const int mask = (1 << bits) - 1;
  quint32 buffer = 0;  // pending bits, the oldest highest
  int pending = 0;
  for (const char byte : bytes) {
    buffer = (buffer << 8) | static_cast<quint8>(byte);
    pending += 8;
    while (pending >= bits) {
      pending -= bits;
      digits.push_back(static_cast<int>(buffer >> pending) & mask);
    }
    // Clears the bits already handed out. Fewer than 8 remain, so the next byte always fits.
    buffer &= (1u << pending) - 1;
  }
  if (pending > 0) digits.push_back(static_cast<int>(buffer << (bits - pending)) & mask);
  return digits;
}

// Reverses BytesToDigits: 21 and 12 in radix 32 join to 1010101100, which gives 0xAB and two spare
// zero bits. The filling is always shorter than 8 bits, so it never adds a byte and the original
// length comes back.
TArrayB DigitsToBytes(const std::vector<int>& digits, int radix, int bitsPerDigit) {
  const int bits = ResolveBitsPerDigit(radix, bitsPerDigit);
  if (bits == 0) return {};
  TArrayB bytes;
  bytes.reserve(static_cast<qsizetype>(digits.size() * static_cast<size_t>(bits) / 8));
  const quint32 mask = (1u << bits) - 1;
  quint32 buffer = 0;
  int pending = 0;
  for (const int digit : digits) {
    // The mask keeps a digit that is too large from spilling into its neighbours: 36 in radix 32
    // counts as 4.
    buffer = (buffer << bits) | (static_cast<quint32>(digit) & mask);
    pending += bits;
    // One test is enough: at most 7 pending bits and 8 new ones make 15, which is never two bytes.
    if (pending >= 8) {
      pending -= 8;
      bytes.append(static_cast<char>((buffer >> pending) & 0xFF));
    }
    buffer &= (1u << pending) - 1;
  }
  return bytes;
}

QString BytesToRadixText(const TArrayB& bytes, int radix) {
  if (DefaultBitsPerDigit(radix) == 0) return {};
  const std::vector<int> digits = BytesToDigits(bytes, radix);
  QString text;
  text.reserve(static_cast<qsizetype>(digits.size()));
  for (const int digit : digits) text.append(DigitToChar(digit));
  return text;
}

TArrayB RadixTextToBytes(const QString& text, int radix) {
  if (DefaultBitsPerDigit(radix) == 0) return {};
  std::vector<int> digits;
  digits.reserve(static_cast<size_t>(text.size()));
  for (const QChar c : text) digits.push_back(CharToDigit(c));
  return DigitsToBytes(digits, radix);
}

TArrayB TextToBytes(const QString& text, bool ansiText) {
  if (ansiText) return UnicodeToCodePage(text, kAnsiCodePage);
  TArrayB bytes;
  bytes.reserve(text.size() * 2);
  for (const QChar c : text) {
    // Low byte first: 'A' becomes 0x41, 0x00. Characters beyond U+FFFF go through as their two
    // surrogate units.
    bytes.append(static_cast<char>(c.unicode() & 0xFF));
    bytes.append(static_cast<char>(c.unicode() >> 8));
  }
  return bytes;
}

QString BytesToText(const TArrayB& bytes, bool ansiText) {
  if (ansiText) return CodePageToUnicode(bytes, kAnsiCodePage);
  QString text;
  text.reserve(bytes.size() / 2);
  for (qsizetype i = 0; i + 1 < bytes.size(); i += 2) {
    const auto low = static_cast<quint8>(bytes.at(i));
    const auto high = static_cast<quint8>(bytes.at(i + 1));
    text.append(QChar(static_cast<char16_t>(low | (high << 8))));
  }
  return text;
}

QString IntToBaseN(int base, qint64 n) {
  if (base == 0)
    throw EConvertError(QStringLiteral("Основание системы счисления должно быть больше 0"));
  if (base < 0 || base > 64)
    throw EConvertError(
        QStringLiteral("Основание системы счисления должно лежать в пределах от 1 до 64"));
  if (base == 1) {
    // Checked before the string is made, since in base 1 its length is the number itself.
    if (n > kMaxBase1Digits)
      throw EConvertError(QStringLiteral("The number is too large for base 1"));
    return n > 0 ? QString(n, QChar('0')) : QString();
  }
  // The conversion to unsigned makes -1 into 2^64 - 1, which base 16 writes as sixteen 'F'.
  auto value = static_cast<quint64>(n);
  const auto radix = static_cast<quint64>(base);
  QString reversed;
  // The loop runs at least once, so 0 gives "0" and not an empty text. Digits come out lowest
  // first: 26 in base 16 gives 'A', then '1', and the reversal makes "1A".
  do {
    reversed.append(DigitToChar(static_cast<int>(value % radix)));
    value /= radix;
  } while (value > 0);
  std::reverse(reversed.begin(), reversed.end());
  return reversed;
}

qint64 BaseNToInt(const QString& text, int base) {
  if (base == 0) throw EConvertError(QStringLiteral("Base must be greater than 0"));
  if (base < 0 || base > 64) throw EConvertError(QStringLiteral("Base must be from 1 to 64"));
  // The characters themselves do not matter here, and the empty text that IntToBaseN writes for a
  // negative number reads back as 0.
  if (base == 1) return text.size();
  quint64 value = 0;  // unsigned: wraps modulo 2^64
  for (const QChar c : text) {
    // Each step moves the earlier digits up one place: "1A" in base 16 goes from 1 to 1 x 16 + 10
    // = 26. An empty text gives 0.
    value = value * static_cast<quint64>(base) + static_cast<quint64>(CharToDigit(c));
  }
  return static_cast<qint64>(value);
}

}  // namespace kp
