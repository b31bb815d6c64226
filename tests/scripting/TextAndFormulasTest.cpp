/*
 * Checks text that mixes plain words with formulas in braces, both rendered for a record and
 * rewritten as one formula string. Each test sets the source, parses it and then asks for a
 * result, in that order, because results come from the parsed parts. The tests pass true as
 * Parse's first flag before reading positions and formula text, and false before rendering or
 * listing fields. Record values come from the fixture's SetField.
 */
#include "FormulaTestSupport.h"

#include "scripting/content/MatchEvalHelper.h"
#include "scripting/content/TextAndFormulas.h"

namespace kp {
namespace {

class TextAndFormulasTest : public FormulaTest {
 protected:
  // Parses into a new object on each call, so no formula is carried over from one case to the
  // next. Values are read from the fixture's record, so fields must be set before the call.
  QString Render(const QString& text, bool isRTF = false) {
    TTextAndFormulas content;
    content.SetSourceStr(text);
    content.Parse(false, true);
    return content.GetOutStr(&record, false, nullptr, nullptr, false, isRTF);
  }
};

TEST_F(TextAndFormulasTest, RendersForARecord) {
  SetField("Price", 12.5, ptFloat);
  SetField("A", "x");
  SetField("B", "y");
  SetField("Path", "c:\\y");
  struct Case {
    const char* text;
    const char* expected;
  };
  // Braces that hold no usable formula stay in the output as typed: both "{}" and a formula with a
  // line break before its closing brace. The #textWithFormulas# prefix is dropped.
  const Case cases[] = {
      {"Price: {[Price] Format('0.00')} EUR", "Price: 12.50 EUR"},
      {"#textWithFormulas#{[A]}{[B]}", "xy"},
      {"plain text", "plain text"},
      {"a{}b{[A]}", "a{}b{[A]}"},
      {"{[A]}-{}-{[B]}", "x-{}-{[B]}"},
      {"{[A]\n}", "{[A]\n}"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(Render(c.text), c.expected) << c.text;
  // Only formula outputs are escaped for RTF.
  const QString rtf = Render(QStringLiteral("a\\b {[Path]}"), true);
  // The exact escaped form is left open: the literal backslash must survive unchanged, and the
  // whole must differ from the unescaped text.
  EXPECT_TRUE(rtf.startsWith(QStringLiteral("a\\b "))) << rtf.toStdString();
  EXPECT_NE(rtf, QStringLiteral("a\\b c:\\y"));
}

TEST_F(TextAndFormulasTest, PositionsFieldsAndFormulaText) {
  TTextAndFormulas content;
  content.SetSourceStr(QStringLiteral("Price: {[Price]} {[Qty] + [Price]} EUR"));
  content.Parse(true, true);
  ASSERT_EQ(content.Formulas.size(), 2u);
  // Counted from 0, the braces stand at 7 and 15, so the range runs from 8, just after the opening
  // brace, to 16, just after the closing one. The end is exclusive: 15 still finds the formula, 16
  // does not.
  EXPECT_EQ(content.Formulas[0]->FirstIndexInTheText, 8);
  EXPECT_EQ(content.Formulas[0]->LastIndexInTheText, 16);
  EXPECT_EQ(content.GetFormulaAtPos(8), content.Formulas[0].get());
  EXPECT_EQ(content.GetFormulaAtPos(15), content.Formulas[0].get());
  EXPECT_EQ(content.GetFormulaAtPos(16), nullptr);
  EXPECT_EQ(content.ToFormulaStr(), "'Price: ' +([Price]) + ' ' +([Qty] + [Price]) + ' EUR'");

  content.Parse(false, true);
  QStringList fields;
  // Price is used by both formulas but listed once, in order of first use.
  content.GetAllFields(&fields, 10);
  EXPECT_EQ(fields, QStringList({"Price", "Qty"}));

  // Quotes and line breaks become backslash escapes inside the quoted literals. A text that starts
  // with a formula gets no empty literal in front, so its result begins with " +".
  const struct {
    const char* text;
    const char* expected;
  } cases[] = {
      {"abc", "'abc'"},
      {"it's\n", "'it\\'s\\n'"},
      {"{[A]} end", " +([A]) + ' end'"},
  };
  for (const auto& c : cases) {
    content.SetSourceStr(c.text);
    content.Parse(true, true);
    EXPECT_EQ(content.ToFormulaStr(), c.expected) << c.text;
  }
  // The formula text reads back to the same output.
  SetField("A", "x");
  content.SetSourceStr(QStringLiteral("it's {[A]}!"));
  content.Parse(true, true);
  EXPECT_EQ(Out(content.ToFormulaStr()), "it's x!");
}

TEST(OfficeEscapesTest, ReplacesCharacterCodes) {
  // Two hex digits are accepted as well as four, so _x41_ gives "A". A code with a non-hex digit,
  // such as 00G1, is left as it stands.
  const struct {
    const char* text;
    const char* expected;
  } cases[] = {
      {"_x0041_", "A"},         {"a_x000A_b", "a\nb"},        {"_x00G1_", "_x00G1_"},
      {"_x41_B_x0043_", "ABC"}, {"no escapes", "no escapes"},
  };
  for (const auto& c : cases) EXPECT_EQ(ReplaceOfficeEscapes(c.text), c.expected) << c.text;
}

}  // namespace
}  // namespace kp
