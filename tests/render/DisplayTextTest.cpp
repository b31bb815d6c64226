/*
 * Checks how a text is split into lines and words for drawing, and how the built-in self-test of
 * that splitting reports its results. TDisplayText is first used alone, without an owner, and then
 * through a label element whose text format and anchors change the outcome of the same split.
 * Other tests cover the limit on the length of drawn text and the rule that an unchanged text is
 * not split again. The last two run the self-test with its own cases and with cases made to fail,
 * and compare the lines of its report.
 */
#include "RenderTestSupport.h"

#include "render/DisplayText.h"
#include "render/RenderingTextSelfTest.h"

namespace kp {
namespace {

// Lines joined by " || ", words by "|".
std::string Describe(const TDisplayText& text) {
  QStringList lines;
  for (const QStringList& words : text.Lines()) lines << words.join(u'|');
  return lines.join(QStringLiteral(" || ")).toStdString();
}

TEST(DisplayTextTest, SplitsIntoLinesOfWordsThatKeepTheirWrapCharacters) {
  struct Case {
    const char* text;
    const char* wrap;
    const char* split;
  };
  // A wrap character stays at the end of the word before it, so the words of a line joined
  // together give the line back. "\r\n" is one break and a lone "\r" or "\n" is one too; a break
  // at the very end adds no empty line. Without wrap characters the whole line is one word.
  const Case cases[] = {
      {"A B", " ", "A |B"},
      {"A B ", " ", "A |B "},
      {"   ", " ", "   "},
      {"ab-cd ef", " -", "ab-|cd |ef"},
      {"a\r\nb\nc\rd", " ", "a || b || c || d"},
      {"a\r\n\r\nb\r\n", " ", "a ||  || b"},
      {"a b", "", "a b"},
  };
  for (const Case& c : cases) {
    TDisplayText text(nullptr);
    text.SplitTextToLinesAndWords(c.text, c.wrap);
    EXPECT_EQ(Describe(text), c.split) << c.text;
  }
}

class DisplayTextOwnerTest : public RenderTest {};

TEST_F(DisplayTextOwnerTest, TheOwnerDecidesTagsAndWholeLines) {
  auto label = MakeLabel();
  TVisualLabelElement* element = AddElement(*label, eltPolygon, 0, 0, 10, 10);
  TDisplayText& text = element->DisplayText();

  text.SplitTextToLinesAndWords("a <b>b</b>", " ");
  EXPECT_EQ(text.StyledText().Lines()[0].Tokens[1].PlainText(), "<b>b</b>");
  element->Source()->SetTextFormat(etfPlainWithTags);
  text.SplitTextToLinesAndWords("a <b>b</b>", " ");
  // The tags are now markup: the second token is a bold "b" where it was the literal "<b>b</b>"
  // before.
  EXPECT_EQ(text.StyledText().Lines()[0].Tokens[1].Parts[0].Style(), TFontStyles(fsBold));

  // Anchored top and bottom and fitted to its text: a line never wraps inside.
  element->Source()->SetAnchorTopType(oatFixed);
  element->Source()->SetAnchorBottomType(oatFixed);
  element->Source()->SetFitToTextSize(true);
  // The wrap character is still a space, so only the element's settings can keep "one two" in one
  // token.
  text.SplitTextToLinesAndWords("one two\r\nthree four", " ");
  EXPECT_EQ(Describe(text), "one two || three four");
  EXPECT_EQ(text.StyledText().Lines()[0].Tokens.size(), 1u);
}

TEST_F(DisplayTextOwnerTest, OnlyWhatALabelCanShowOfAHugeTextIsDrawn) {
  // 10 million characters, where the drawing of 100 million took minutes.
  const QString huge = QStringLiteral("lorem ipsum ").repeated(10000000 / 12);
  auto label = MakeLabel(100, 60);
  TVisualLabelElement* element = AddElement(*label, eltPolygon, 5, 5, 90, 50);
  element->Source()->SetText(huge);
  const QImage image = Draw(*label, 96);
  EXPECT_EQ(element->DisplayText().SourceText(), huge.left(TDisplayText::kMaxDrawnLength));
  EXPECT_FALSE(InkBounds(image, element->GetBounds().toRect()).isNull());

  // Rich text keeps more: its markup holds pictures.
  const QString rtf =
      QStringLiteral("{\\rtf1 ") + huge.left(2 * TDisplayText::kMaxDrawnLength) + u'}';
  // The format is set before the text is stored, because it decides whether the text is cut. The
  // text is then stored without a split, as only its length matters here.
  element->Source()->SetTextFormat(etfRTF);
  element->DisplayText().SetSourceTextAndWrapCharacters(rtf, QStringLiteral(" "), false);
  EXPECT_EQ(element->DisplayText().SourceText(), rtf);

  // A cut never leaves half a character behind.
  element->Source()->SetTextFormat(etfPlain);
  const QString emoji =
      QString(TDisplayText::kMaxDrawnLength - 1, u'x') + QStringLiteral("\U0001F600");
  // The emoji takes two UTF-16 units, so the text is one unit over the limit and a plain cut would
  // fall between them. Both units go, which leaves one less than the limit.
  element->DisplayText().SetSourceTextAndWrapCharacters(emoji, QStringLiteral(" "), true);
  EXPECT_EQ(element->DisplayText().SourceText(), emoji.left(TDisplayText::kMaxDrawnLength - 1));
}

TEST(DisplayTextTest, ATextStoredWithoutSplitStaysEmptyUntilItChanges) {
  TDisplayText text(nullptr);
  text.SetSourceTextAndWrapCharacters("a b", " ", false);
  EXPECT_EQ(text.Count(), 0);
  // The text and wrap characters are the same as before, so nothing is done although a split is
  // asked for.
  text.SetSourceTextAndWrapCharacters("a b", " ", true);
  EXPECT_EQ(text.Count(), 0);
  text.SetSourceTextAndWrapCharacters("a c", " ", true);
  EXPECT_EQ(Describe(text), "a |c");
}

TEST(RenderingTextSelfTestTest, PassesWhenParserAndDisplayTextAgree) {
  // The line put in beforehand must be gone afterwards: the run replaces the report and does not
  // append to it.
  QStringList report{"left over"};
  EXPECT_TRUE(RunRenderingTextTestSuite(report));
  EXPECT_EQ(report.first(), "=== TRenderingText / TDisplayText test suite ===");
  EXPECT_EQ(report.last(), "=== OVERALL: ALL PASSED ===");
  // The counts follow the default cases, so adding or removing one there means changing the number
  // here.
  EXPECT_TRUE(report.contains("Suite 1: 28 passed, 0 failed"));
  EXPECT_TRUE(report.contains("Suite 2: 8 passed, 0 failed"));
  EXPECT_TRUE(report.contains("Suite 3: 3 passed, 0 failed"));
  QStringList again;
  RunRenderingTextTestSuite(again);
  EXPECT_EQ(again, report);
}

TEST(RenderingTextSelfTestTest, AFailingCaseIsReportedAndTheOthersStillRun) {
  std::vector<TStyleCase> styles = DefaultStyleCases();
  // The case is wrong on purpose and goes first, so the eight good ones have to run after a
  // failure.
  styles.insert(styles.begin(), TStyleCase{"wrong", "<b>ab</b> c", {}, {{{{"ab", fsItalic}}}}});
  QStringList report;
  EXPECT_FALSE(RunRenderingTextTestSuite(report, DefaultWrapParityCases(), styles));
  const qsizetype failed = report.indexOf("[FAIL] style: wrong");
  ASSERT_GE(failed, 0);
  EXPECT_EQ(report[failed + 1], "    input: '<b>ab</b> c'");
  EXPECT_EQ(report[failed + 2], "    line 0 token count: expected=1 actual=2");
  EXPECT_TRUE(report.contains("Suite 2: 8 passed, 1 failed"));
  EXPECT_EQ(report.last(), "=== OVERALL: FAILURES PRESENT ===");

  // Here the token count is right, so the comparison goes on to the parts and finds italic
  // expected where bold was made.
  std::vector<TStyleCase> wrongPart{{"part", "<b>ab</b>", {}, {{{{"ab", fsItalic}}}}}};
  RunRenderingTextTestSuite(report, {}, wrongPart);
  EXPECT_TRUE(report.contains("    line 0 token 0 part 0: expected='ab'/I actual='ab'/B"));
}

}  // namespace
}  // namespace kp
