/*
 * Fixes the exact output of text helpers: escaping and decoding, padding, cutting at a separator,
 * tests on paths, addresses and encodings, and conversion of hex text to bytes. Where functions
 * share a signature, the table holds a function pointer and one loop runs them all. Inputs with
 * embedded NUL characters are built with an explicit length, because a plain C string would end at
 * the first one.
 */
#include "foundation/TextUtils.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QCoreApplication>
#include <QRegularExpression>

namespace kp {
namespace {

TEST(TextUtilsTest, TextTransforms) {
  struct Case {
    QString (*fn)(const QString&);
    const char* name;
    QString text;
    QString expected;
  };
  const Case cases[] = {
      {CapitalizeFirstChar, "capitalize", "élan vital", u"Élan vital"_qs},
      {CapitalizeFirstChar, "capitalize empty", "", ""},
      {TrimTrailingLineBreaks, "trailing breaks", "a b \r\n \n", "a b"},
      {TrimTrailingLineBreaks, "tab is kept", "\r\na\t", "\r\na\t"},
      {DecodeUnicodeEscape, "escape", "\\u00e9xyz", u"é"_qs},
      {DecodeUnicodeEscape, "upper U", "\\U0041", "A"},
      {DecodeUnicodeEscape, "too short", "\\u00", "\\u00"},
      {DecodeUnicodeEscape, "not hex", "\\uZZZZ", "\\uZZZZ"},
      {DecodeUnicodeEscape, "sign is not a digit", "\\u+041", "\\u+041"},
      {DecodeUnicodeEscape, "not at start", "x\\u0041", "x\\u0041"},
      {EscapeRTFText, "rtf", "a\\b{c}", "a\\\\b\\{c\\}"},
      {DecodeHTMLEntities, "amp last", "a&amp;amp;b", "a&amp;b"},
      {DecodeHTMLEntities, "any case", "&LT;x&Gt;", "<x>"},
      {DecodeHTMLEntities, "quotes", "&quot;&apos;&#39;", "\"''"},
      {DecodeHTMLEntities, "nbsp", "a&nbsp;b", u"a\u00A0b"_qs},
      {NormalizeLineBreaks, "line breaks", "a\r\nb\nc\rd", "a\r\nb\r\nc\rd"},
      {ToForwardSlashes, "slashes", "a\\b\\c", "a/b/c"},
      {StripDataURIPrefix, "data uri", "data:image/png;base64,QUJD", "QUJD"},
      {StripDataURIPrefix, "no marker", "QUJD", "QUJD"},
      {EscapeJSONText, "json controls", "\b\t\n\f\r\x01\x1f", "\\b\\t\\n\\f\\r\\u0001\\u001F"},
      {EscapeJSONText, "json quotes", "say \"a\\b\" / x\x7f", "say \\\"a\\\\b\\\" / x\x7f"},
      {EscapeJSONText, "json non-ASCII", u"é€😀"_qs, "\\u00E9\\u20AC\\uD83D\\uDE00"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.fn(c.text), c.expected) << c.name;

  // Five units, a NUL b NUL NUL, shrink to three: the NUL between the letters is kept.
  EXPECT_EQ(StripTrailingNulls(QString::fromUtf16(u"a\0b\0\0", 5)), QString::fromUtf16(u"a\0b", 3));
}

TEST(TextUtilsTest, PadText) {
  struct Case {
    const char* text;
    int length;
    const char* fill;
    int side;
    const char* expected;
  };
  // Side 0 pads on the right, 1 on the left and 2 on both, where an odd character goes right: "a"
  // to length 4 gets one in front and two behind. Only the first character of the fill is used.
  // Text that is long enough is never cut, and an empty fill or an unknown side changes nothing.
  const Case cases[] = {
      {"7", 3, "0", 1, "007"},     {"7", 3, "0", 0, "700"},  {"ab", 4, "-", 2, "-ab-"},
      {"a", 4, "-", 2, "-a--"},    {"a", 3, "xy", 1, "xxa"}, {"abc", 3, "0", 1, "abc"},
      {"abcd", 3, "0", 1, "abcd"}, {"a", 3, "", 1, "a"},     {"a", 0, "0", 1, "a"},
      {"a", 3, "0", 3, "a"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(PadText(c.text, c.length, c.fill, c.side), c.expected)
        << c.text << " " << c.length << " " << c.side;
}

TEST(TextUtilsTest, SubstringBeforeAndAfter) {
  struct Case {
    const char* text;
    const char* separator;
    const char* before;
    const char* after;
  };
  // The first separator counts, so "a=b=c" splits into "a" and "b=c". When the separator is empty
  // or not found, both functions return the whole text.
  const Case cases[] = {
      {"key=value", "=", "key", "value"},
      {"novalue", "=", "novalue", "novalue"},
      {"a=b=c", "=", "a", "b=c"},
      {"a::b", "::", "a", "b"},
      {"=x", "=", "", "x"},
      {"abc", "", "abc", "abc"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SubstringBefore(c.text, c.separator), c.before) << c.text;
    EXPECT_EQ(SubstringAfter(c.text, c.separator), c.after) << c.text;
  }
}

TEST(TextUtilsTest, Tests) {
  struct Case {
    bool (*fn)(const QString&);
    const char* text;
    bool expected;
  };
  const Case cases[] = {
      {IsUNCPath, "\\\\srv\\share", true},
      {IsUNCPath, "\\\\a", false},  // not longer than 3
      {IsUNCPath, "\\srv\\share", false},
      {IsURL, "  HTTPS://example.com", true},
      {IsURL, "ftp://host/file", true},
      {IsURL, "mailto:a@b.c", false},
      {IsURL, "www.example.com", false},
      {IsPathRooted, "/home/user", true},
      {IsPathRooted, "\\\\srv\\share", true},
      {IsPathRooted, "C:\\Data", true},
      {IsPathRooted, "labels/a.ktpl", false},
      {IsPathRooted, "", false},
      {IsHexText, "FF", false},
      {IsHexText, "0xFFa", false},
      {IsHexText, "0X00ff", true},
      {IsHexText, "0x", true},
      {IsHexText, "0xGG", false},
      {IsBase64Text, "", false},
      {IsBase64Text, "QQ==", true},
      {IsBase64Text, "QUJD", true},
      {IsBase64Text, "Q=Q=", false},
      {IsBase64Text, "Q===", false},
      {IsBase64Text, "QUJ", false},
      {IsBase64Text, "QU J", false},
      {IsValidIPv4, "192.168.0.1", true},
      {IsValidIPv4, "host 10.0.0.255:8080", true},
      {IsValidIPv4, "256.1.1.1", false},
      {IsValidIPv4, "1.2.3", false},
      {IsValidIPv4, "a1.2.3.4", false},
  };
  for (const auto& c : cases) EXPECT_EQ(c.fn(c.text), c.expected) << c.text;

  EXPECT_FALSE(IsPathRooted(QString::fromUtf16(u"/a\0b", 4)));  // NUL is never in a path
}

TEST(TextUtilsTest, IsWebPStream) {
  struct Case {
    QByteArray bytes;
    bool expected;
  };
  // "RIFF", four size bytes and "WEBP" make 12 bytes, which is the least that can match; 11 are
  // too few.
  const Case cases[] = {
      {QByteArray("RIFF\x10\0\0\0WEBPVP8 ", 16), true},
      {QByteArray("RIFF\x10\0\0\0WEBP", 12), true},
      {QByteArray("RIFF\x10\0\0\0WEB", 11), false},
      {QByteArray("RIFF\x10\0\0\0WAVEfmt ", 16), false},
      {QByteArray("\x89PNG\r\n\x1a\n\0\0\0\0", 12), false},
  };
  for (const auto& c : cases) {
    QBuffer buffer;
    buffer.setData(c.bytes);
    ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));
    // Starting in the middle, at 8 of 16 bytes for example, shows that the header is read from the
    // beginning and the caller's position is put back.
    buffer.seek(c.bytes.size() / 2);
    EXPECT_EQ(IsWebPStream(buffer), c.expected) << c.bytes.toHex().constData();
    EXPECT_EQ(buffer.pos(), c.bytes.size() / 2);
  }
}

TEST(TextUtilsTest, HexTextToStream) {
  struct Case {
    const char* text;
    const char* error;  // start of the error text; "" for success
    QByteArray bytes;
  };
  // Here the prefix is optional, unlike in IsHexText. An odd length is refused before anything is
  // converted, whereas a bad digit stops midway: "0AzZ01" keeps the byte 0A, fails at "zZ" and
  // never reaches "01".
  const Case cases[] = {
      {"0x0aFF", "", QByteArray("\x0a\xff", 2)},
      {"0X00", "", QByteArray("\0", 1)},
      {"DEAD", "", QByteArray("\xde\xad", 2)},
      {"", "", QByteArray()},
      {"0x0A1", "Invalid hex string length", QByteArray()},
      {"0AzZ01", "Failed to convert hex to binary: ", QByteArray("\x0a", 1)},
  };
  for (const auto& c : cases) {
    // Old content shows that the output is replaced in each case, failures included.
    QByteArray bytes("left over");
    const QString error = HexTextToStream(c.text, bytes);
    if (*c.error)
      EXPECT_TRUE(error.startsWith(QLatin1String(c.error)))
          << c.text << ": " << error.toStdString();
    else
      EXPECT_TRUE(error.isEmpty()) << c.text << ": " << error.toStdString();
    EXPECT_EQ(bytes, c.bytes) << c.text;
  }
}

TEST(TextUtilsTest, NewGUIDText) {
  // The fixed 4 is the version of a random UUID, and 8, 9, A or B its variant digit; letters are
  // upper case and there are no braces.
  static const QRegularExpression form(
      QStringLiteral("^[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}$"));
  const QString first = NewGUIDText();
  EXPECT_TRUE(form.match(first).hasMatch()) << first.toStdString();
  EXPECT_NE(first, NewGUIDText());
}

TEST(TextUtilsTest, GetCommandLineTextJoinsArgumentsAfterTheProgram) {
  // Qt allows only one application object per process, so the test cannot make its own next to
  // another.
  if (QCoreApplication::instance()) GTEST_SKIP() << "an application object already exists";
  // Writable arrays, because argv is not const. They and argc must outlive app, which keeps a
  // reference to argc.
  char program[] = "/opt/kestrelpad/Kestrelpad";
  char command[] = "print";
  char label[] = "--label=My labels/a b.ktpl";
  char* argv[] = {program, command, label, nullptr};
  int argc = 3;
  QCoreApplication app(argc, argv);
  // The arguments are joined by single spaces without quotes, so the spaces in the label can no
  // longer be told from separators.
  EXPECT_EQ(GetCommandLineText(), "print --label=My labels/a b.ktpl");
}

}  // namespace
}  // namespace kp
