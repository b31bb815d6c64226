// Byte-order marks by code page: detected, stripped and decoded by the one unit every reader
// and writer uses.
#include "foundation/ByteOrderMark.h"

#include <gtest/gtest.h>

namespace kp {

namespace {

TEST(ByteOrderMarkTest, MarksAreDetectedByTheirBytes) {
  struct Case {
    const char* hex;
    int codePage;
    int length;
    std::optional<QString> decoded;  // none: no mark to decode by
  };
  const Case cases[] = {
      {"efbbbf61c3a4", 65001, 3, QStringLiteral("a\u00E4")},
      {"fffe6100", 1200, 2, QStringLiteral("a")},
      {"feff0061", 1201, 2, QStringLiteral("a")},
      // A UTF-32 LE mark begins with the UTF-16 LE one.
      {"fffe0000", 1200, 2, QString(1, QChar(0))},
      {"efbb", 0, 0, std::nullopt},
      {"616263", 0, 0, std::nullopt},
      {"", 0, 0, std::nullopt},
  };
  for (const Case& c : cases) {
    const QByteArray bytes = QByteArray::fromHex(c.hex);
    int length = -1;
    EXPECT_EQ(DetectByteOrderMark(bytes, length), c.codePage) << c.hex;
    EXPECT_EQ(length, c.length) << c.hex;
    EXPECT_EQ(DecodeByByteOrderMark(bytes), c.decoded) << c.hex;
    if (c.codePage != 0) {
      EXPECT_EQ(ByteOrderMarkFor(c.codePage), bytes.left(c.length)) << c.hex;
    }
  }
  EXPECT_EQ(ByteOrderMarkFor(1252), QByteArray());
}

TEST(ByteOrderMarkTest, OnlyALeadingMarkIsRemoved) {
  struct Case {
    QByteArray bytes;
    QByteArray stripped;
    bool hadMark;
  };
  const Case cases[] = {
      {"\xEF\xBB\xBF{}", "{}", true},
      {"\xEF\xBB\xBF\xEF\xBB\xBF{}", "\xEF\xBB\xBF{}", true},
      {" \xEF\xBB\xBF{}", " \xEF\xBB\xBF{}", false},
      {"\xFF\xFE{", "\xFF\xFE{", false},
  };
  for (Case c : cases) {
    EXPECT_EQ(StripUtf8ByteOrderMark(c.bytes), c.hadMark) << c.stripped.constData();
    EXPECT_EQ(c.bytes, c.stripped);
  }
  EXPECT_EQ(WithoutByteOrderMark(QStringLiteral("\uFEFF{}")), QStringLiteral("{}"));
  EXPECT_EQ(WithoutByteOrderMark(QStringLiteral(" \uFEFF")), QStringLiteral(" \uFEFF"));
  EXPECT_EQ(WithoutByteOrderMark(QString()), QString());
}

}  // namespace
}  // namespace kp
