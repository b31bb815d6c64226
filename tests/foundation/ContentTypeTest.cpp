/*
 * Checks how a leading marker such as `#formula#` selects a text's content type, and how that
 * marker is cut off or exchanged for another.
 */
#include "foundation/ContentType.h"

#include <gtest/gtest.h>

namespace kp {
namespace {

TEST(ContentType, Detection) {
  struct Case {
    const char* text;
    TContentType type;
  };
  // Case counts, the marker has to start at the first character, and it needs its closing `#`:
  // "#hash" stays plain text.
  const Case cases[] = {{"#formula#A+B", ctFormula},
                        {"#Formula#A", ctText},
                        {" #formula#A", ctText},
                        {"", ctText},
                        {"#pascal#begin end.", ctPascal},
                        {"#javascript#1", ctJavaScript},
                        {"#textWithFormulas#x", ctTextWithFormulas},
                        {"#hash", ctText}};
  for (const auto& c : cases) EXPECT_EQ(GetContentTypeOfText(c.text), c.type) << c.text;
}

TEST(ContentType, StripAndSet) {
  EXPECT_EQ(StripContentTypeMarker("#formula#A+B", ctUnknown), "A+B");
  EXPECT_EQ(StripContentTypeMarker("abc", ctFormula), "");  // the length is cut regardless
  EXPECT_EQ(StripContentTypeMarker("abc", ctUnknown), "abc");
  EXPECT_EQ(StripContentTypeMarker("#textWithFormulas#x", ctTextWithFormulas), "x");

  EXPECT_EQ(SetContentTypeMarker("#pascal#x", ctJavaScript, true), "#javascript#x");
  // With false the old marker is kept as ordinary text behind the new one.
  EXPECT_EQ(SetContentTypeMarker("#pascal#x", ctJavaScript, false), "#javascript##pascal#x");
  EXPECT_EQ(SetContentTypeMarker("#pascal#x", ctPascal, true), "#pascal#x");
  // `ctText` has no marker of its own, so replacing leaves the bare "x".
  EXPECT_EQ(SetContentTypeMarker("#pascal#x", ctText, true), "x");
  EXPECT_EQ(SetContentTypeMarker("x", ctText, false), "x");
}

}  // namespace
}  // namespace kp
