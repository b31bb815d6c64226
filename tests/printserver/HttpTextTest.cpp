#include "foundation/CodePages.h"
#include "printserver/http/HttpText.h"

#include <gtest/gtest.h>

namespace kp {

namespace {

// The shortcut for ASCII text gives what the code page converter gives, in every code page, for
// ASCII and other text alike.
TEST(HttpTextTest, SameAsTheCodePageConverter) {
  const QString texts[] = {
      QString(), QStringLiteral("GET /api/v1/print?label=a%20b HTTP/1.1\tx\x01"),
      QStringLiteral("Gr\u00FC\u00DFe \u20AC \u0416 \u65E5"), QStringLiteral("\u00FF")};
  const QByteArray bytes[] = {QByteArray(), QByteArrayLiteral("Host: 127.0.0.1:8080"),
                              QByteArrayLiteral("caf\xC3\xA9 \xE9\x80\xFF"),
                              QByteArrayLiteral("\\~[]{}|")};
  for (const int codePage : {65001, 20127, 1250, 1251, 1252, 1258, 28591, 28606, 1200, 1201, 932,
                             936, 20866, 437, 850, 99999}) {
    SCOPED_TRACE(codePage);
    for (const QString& text : texts)
      EXPECT_EQ(HttpTextToBytes(text, codePage), UnicodeToCodePage(text, codePage))
          << text.toStdString();
    for (const QByteArray& sent : bytes)
      EXPECT_EQ(HttpBytesToText(sent, codePage), CodePageToUnicode(sent, codePage))
          << sent.toStdString();
  }
}

}  // namespace

}  // namespace kp
