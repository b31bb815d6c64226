/*
 * Pins down three layers of number and text conversion with tables of worked values and round
 * trips. Digits map to characters through one alphabet; bytes are cut into digits of a fixed bit
 * width and joined again; and 64-bit integers are written in a positional base. Readers are
 * lenient, taking an unknown character as digit 0, while a base out of range raises EConvertError
 * and an unsupported radix gives an empty result.
 */
#include "foundation/Exceptions.h"
#include "foundation/RadixCodec.h"

#include <gtest/gtest.h>

#include <QSet>

#include <limits>
#include <random>

namespace kp {
namespace {

QByteArray HexBytes(const char* hex) { return QByteArray::fromHex(hex); }

// The ranges below hold 10 digits, 26 letters and 15 + 7 + 4 + 3 signs, 65 characters in all. As
// 65 different ones are seen, the alphabet uses up these ranges exactly.
TEST(RadixCodecTest, AlphabetIsOneToOneOverTheDigitValues) {
  QSet<QChar> seen;
  for (int digit = 0; digit <= 64; ++digit) {
    const QChar c = DigitToChar(digit);
    EXPECT_EQ(CharToDigit(c), digit) << digit;
    const char16_t u = c.unicode();
    const bool inRanges = (u >= '0' && u <= '9') || (u >= 'A' && u <= 'Z') ||
                          (u >= '!' && u <= '/') || (u >= ':' && u <= '@') ||
                          (u >= '[' && u <= '^') || (u >= '{' && u <= '}');
    EXPECT_TRUE(inRanges) << digit;
    seen.insert(c);
  }
  EXPECT_EQ(seen.size(), 65);
  EXPECT_EQ(DigitToChar(10), QChar('A'));
  EXPECT_EQ(DigitToChar(35), QChar('Z'));
  // Outside 0 to 64 there is no character, and the null character says so. The way back has no
  // such signal: a foreign character reads as 0, just like '0'.
  EXPECT_EQ(DigitToChar(65), QChar(0));
  EXPECT_EQ(DigitToChar(-1), QChar(0));
  for (const QChar c : QStringLiteral("az~ _`\u00e9"))
    EXPECT_EQ(CharToDigit(c), 0) << int(c.unicode());
}

// Bits are taken from the highest down and the last digit is filled up with zero bits. For ff in
// radix 32 that is 11111 and 111 plus 00, so 31 and 28; in radix 64 it is 111111 and 11 plus 0000,
// so 63 and 48.
TEST(RadixCodecTest, BytesToRadixText) {
  struct Case {
    QByteArray bytes;
    int radix;
    std::vector<int> digits;
  };
  const Case cases[] = {
      {HexBytes("ff"), 16, {15, 15}},
      {HexBytes("ff"), 32, {31, 28}},
      {HexBytes("ff"), 64, {63, 48}},
      {HexBytes("1234ab"), 16, {1, 2, 3, 4, 10, 11}},
      {"f", 32, {12, 24}},                                     // RFC 4648 base32hex "CO"
      {"foobar", 32, {12, 25, 23, 22, 30, 24, 19, 1, 14, 8}},  // "CPNMUOJ1E8"
      {"Man", 64, {19, 22, 5, 46}},                            // the Base64 values of "TWFu"
      {HexBytes("fb"), 64, {62, 48}},
      {{}, 16, {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(BytesToDigits(c.bytes, c.radix), c.digits)
        << c.bytes.toHex().data() << " " << c.radix;
    QString expected;
    for (const int digit : c.digits) expected.append(DigitToChar(digit));
    EXPECT_EQ(BytesToRadixText(c.bytes, c.radix), expected);
    EXPECT_EQ(RadixTextToBytes(expected, c.radix), c.bytes);
  }
  // Spelled out as text, so that a mistake in DigitToChar cannot hide in the expected strings
  // built above: digit 31 is 'V' and 28 is 'S'.
  EXPECT_EQ(BytesToRadixText(HexBytes("ff"), 32), QStringLiteral("VS"));
  EXPECT_EQ(BytesToRadixText("foobar", 32), QStringLiteral("CPNMUOJ1E8"));
}

// Only 16, 32 and 64 work as a radix here; other powers of two such as 2 and 8 are refused as
// well.
TEST(RadixCodecTest, OtherRadixOrBitCountGivesEmpty) {
  for (const int radix : {0, 2, 8, 10, 36, 63, 65}) {
    EXPECT_TRUE(BytesToRadixText(HexBytes("ff"), radix).isEmpty()) << radix;
    EXPECT_TRUE(RadixTextToBytes(QStringLiteral("FF"), radix).isEmpty()) << radix;
    EXPECT_TRUE(BytesToDigits(HexBytes("ff"), radix).empty()) << radix;
  }
  // A bit count out of range also gives an empty result, even beside a valid radix; the round
  // trips below use 1 to 8 bits.
  EXPECT_TRUE(BytesToDigits(HexBytes("ff"), 16, 9).empty());
  EXPECT_TRUE(DigitsToBytes({1, 2}, 16, -1).isEmpty());
}

TEST(RadixCodecTest, TextToBytesReadsEveryCharacterAsADigit) {
  struct Case {
    const char* text;
    int radix;
    QByteArray bytes;
  };
  // Bits that do not fill a byte are dropped: "VS" is 11111 11100, whose first eight bits make ff
  // and whose last two are lost.
  const Case cases[] = {
      {"ff", 16, HexBytes("00")},  // lower case is not in the alphabet
      {"FF", 16, HexBytes("ff")},
      {"ABC", 16, HexBytes("ab")},  // the half byte left over is dropped
      {"VS", 32, HexBytes("ff")},
      {"V", 32, {}},               // five bits make no byte
      {"G0", 16, HexBytes("00")},  // 'G' is digit 16: only its low four bits count
  };
  for (const auto& c : cases)
    EXPECT_EQ(RadixTextToBytes(QString::fromLatin1(c.text), c.radix), c.bytes) << c.text;
}

TEST(RadixCodecTest, DigitCodecRoundTrips) {
  // The fixed seed gives the same bytes on each run, so a failure can be repeated.
  std::mt19937 random(104);
  for (int length = 0; length <= 33; ++length) {
    QByteArray bytes(length, Qt::Uninitialized);
    for (char& b : bytes) b = static_cast<char>(random() & 0xFF);
    for (const int radix : {16, 32, 64})
      EXPECT_EQ(RadixTextToBytes(BytesToRadixText(bytes, radix), radix), bytes)
          << length << " " << radix;
    for (int bits = 1; bits <= 8; ++bits) {
      // With an explicit bit count the radix may be 0; this reaches widths that no radix offers,
      // such as 3 or 7 bits.
      const std::vector<int> digits = BytesToDigits(bytes, 0, bits);
      // The bit total divided by the width, rounded up: 33 bytes are 264 bits, so 5-bit digits
      // need (264 + 4) / 5 = 53. The padding is at most 7 bits, too few to add a byte on the way
      // back.
      EXPECT_EQ(static_cast<qsizetype>(digits.size()), (length * 8 + bits - 1) / bits);
      EXPECT_EQ(DigitsToBytes(digits, 0, bits), bytes) << length << " " << bits;
    }
  }
}

// With true, each character becomes one byte: the euro sign is 80, and a character without a place
// there turns into "?". With false, each UTF-16 unit becomes two bytes, the low one first, so 20ac
// is stored as ac 20.
TEST(RadixCodecTest, TextAndBytes) {
  const QString text = QStringLiteral("A\u00e9\u20ac");
  EXPECT_EQ(TextToBytes(text, true), HexBytes("41e980"));
  EXPECT_EQ(TextToBytes(text, false), HexBytes("4100e900ac20"));
  EXPECT_EQ(BytesToText(HexBytes("41e980"), true), text);
  EXPECT_EQ(BytesToText(HexBytes("4100e900ac20"), false), text);
  EXPECT_EQ(BytesToText(HexBytes("4100e900ac"), false), QStringLiteral("A\u00e9"));  // odd byte
  EXPECT_EQ(TextToBytes(QStringLiteral("\u4e2d"), true), QByteArray("?"));
  // One character outside the basic plane is two UTF-16 units; both halves have to survive.
  const QString surrogates = QStringLiteral("\U0001F600");
  EXPECT_EQ(BytesToText(TextToBytes(surrogates, false), false), surrogates);
}

TEST(RadixCodecTest, IntToBaseN) {
  struct Case {
    int base;
    qint64 n;
    const char* expected;
  };
  // Base 1 writes as many zeros as the number says, hence nothing for zero or a negative value. In
  // other bases a negative number is written as its unsigned 64-bit value, so the smallest qint64
  // appears as 2^63.
  const Case cases[] = {
      {16, 255, "FF"},
      {2, 0, "0"},
      {1, 3, "000"},
      {1, 0, ""},
      {1, -5, ""},
      {2, 1, "1"},
      {2, 2, "10"},
      {2, 5, "101"},
      {10, 1234567890, "1234567890"},
      {36, 35, "Z"},
      {16, 16, "10"},
      {10, 4294967295, "4294967295"},
      {16, 4294967296, "100000000"},  // not reduced modulo 2^32
      {16, -1, "FFFFFFFFFFFFFFFF"},   // negative: the unsigned 64-bit value
      {10, std::numeric_limits<qint64>::min(), "9223372036854775808"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(IntToBaseN(c.base, c.n), QString::fromLatin1(c.expected)) << c.base << " " << c.n;
  EXPECT_EQ(IntToBaseN(64, 63), QString(DigitToChar(63)));
  // The highest digit in base 64 is 63, so 64 itself already takes two places.
  EXPECT_EQ(IntToBaseN(64, 64), QStringLiteral("10"));
  EXPECT_EQ(IntToBaseN(1, kMaxBase1Digits).size(), kMaxBase1Digits);
}

TEST(RadixCodecTest, BaseNToInt) {
  struct Case {
    const char* text;
    int base;
    qint64 expected;
  };
  // In base 1 just the length counts, whatever the characters are. Otherwise the value builds up
  // modulo 2^64, which lets sixteen F's read as -1 and a 1 with sixteen zeros as 0.
  const Case cases[] = {
      {"FF", 16, 255},
      {"10", 1, 2},
      {"xyz", 1, 3},
      {"", 16, 0},
      {"ff", 16, 0},  // lower case reads as 0
      {"Z", 16, 35},  // a digit is not checked against the base
      {"101", 2, 5},
      {"100000000", 16, 4294967296},
      {"FFFFFFFFFFFFFFFF", 16, -1},
      {"10000000000000000", 16, 0},  // wraps modulo 2^64
      {"9223372036854775807", 10, std::numeric_limits<qint64>::max()},
  };
  for (const auto& c : cases)
    EXPECT_EQ(BaseNToInt(QString::fromLatin1(c.text), c.base), c.expected) << c.text;
}

TEST(RadixCodecTest, BaseNRoundTrips) {
  const qint64 values[] = {0,
                           1,
                           63,
                           64,
                           255,
                           4294967295,
                           4294967296,
                           -1,
                           -123456789,
                           std::numeric_limits<qint64>::max(),
                           std::numeric_limits<qint64>::min()};
  // Negative values come back because writing them as unsigned and reading with wrap-around cancel
  // out. Base 1 is checked apart, since it cannot hold negative or very large numbers.
  for (int base = 2; base <= 64; ++base) {
    for (const qint64 n : values)
      EXPECT_EQ(BaseNToInt(IntToBaseN(base, n), base), n) << base << " " << n;
  }
  EXPECT_EQ(BaseNToInt(IntToBaseN(1, 17), 1), 17);
}

TEST(RadixCodecTest, BaseOutOfRangeRaises) {
  struct Case {
    int base;
    QString intToBaseN;
    QString baseNToInt;
  };
  const QString zeroBase = QStringLiteral("Основание системы счисления должно быть больше 0");
  const QString range =
      QStringLiteral("Основание системы счисления должно лежать в пределах от 1 до 64");
  // Zero has a message of its own while -2 gets the one for the range. The two functions word
  // their messages in different languages, so each has its own column.
  const Case cases[] = {
      {0, zeroBase, QStringLiteral("Base must be greater than 0")},
      {65, range, QStringLiteral("Base must be from 1 to 64")},
      {-2, range, QStringLiteral("Base must be from 1 to 64")},
  };
  for (const auto& c : cases) {
    try {
      IntToBaseN(c.base, 10);
      // Reached only if nothing was raised. An exception of another type is not caught here and
      // fails the test as well.
      ADD_FAILURE() << "IntToBaseN did not raise for " << c.base;
    } catch (const EConvertError& e) {
      EXPECT_EQ(e.Message(), c.intToBaseN);
    }
    try {
      BaseNToInt(QStringLiteral("10"), c.base);
      ADD_FAILURE() << "BaseNToInt did not raise for " << c.base;
    } catch (const EConvertError& e) {
      EXPECT_EQ(e.Message(), c.baseNToInt);
    }
  }
  // The length limit applies to base 1, where the text is as long as the number is large; one
  // digit past the limit raises.
  EXPECT_THROW(IntToBaseN(1, kMaxBase1Digits + 1), EConvertError);
  EXPECT_THROW(IntToBaseN(1, std::numeric_limits<qint64>::max()), EConvertError);
}

}  // namespace
}  // namespace kp
