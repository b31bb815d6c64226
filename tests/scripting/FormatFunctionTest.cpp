/*
 * Checks number and date formatting from the inside out: the pattern functions alone, then Format
 * inside parsed formulas, then the helper that reads, builds and writes the options of Format, and
 * last the spelling of numbers in English and Russian. The cases are mostly tables of an input and
 * the exact text expected. The number wording tests need no record or field and so run without the
 * fixture.
 */
#include "FormulaTestSupport.h"

#include "foundation/Exceptions.h"
#include "scripting/formula/FormatFuncHelper.h"
#include "scripting/formula/FormatPatterns.h"
#include "scripting/formula/NumberToWords.h"

#include <QDateTime>

#include <cmath>

namespace kp {
namespace {

// In DatePatterns text is a bare pattern, in FormatFunction a whole formula.
struct FormatCase {
  const char* text;
  const char* expected;
};

using FormatFunctionTest = FormulaTest;

TEST_F(FormatFunctionTest, NumberPatterns) {
  TPatternSettings settings;
  struct PatternCase {
    const char* pattern;
    double value;
    const char* expected;
  };
  // Optional # places vanish when not needed, and rounding follows the pattern: 2.1256 with three
  // places gives 2.126. A value that rounds to zero loses its minus (-0.001). Sections stand for
  // positive, negative and zero, and the negative one brings its own sign, so -5 gives (5.00)
  // without a minus. E-0 shows a sign for negative exponents only, E+00 for positive ones too. A
  // literal between digits splits them: 123456 becomes 123-456.
  const PatternCase cases[] = {
      {"#,##0.00", 1234.5, "1,234.50"},
      {"#,##0.00", 1234567.891, "1,234,567.89"},
      {"#,##0.######", 1234.5, "1,234.5"},
      {"0.00", 0, "0.00"},
      {"0.00", -0.001, "0.00"},
      {"#.##", 0.5, ".5"},
      {"0.###", 2, "2"},
      {"0.###", 2.1256, "2.126"},
      {"000", 7, "007"},
      {"0.00E+00", 12345, "1.23E+04"},
      {"0.0E-0", 0.00123, "1.2E-3"},
      {"0.0E-0", 123, "1.2E2"},
      {"0.00;(0.00)", -5, "(5.00)"},
      {"0.00;(0.00);'none'", 0, "none"},
      {"0.00", -5, "-5.00"},
      {"0 'kg'", 12, "12 kg"},
      {"000-000", 123456, "123-456"},
      {"\"#\"0", 5, "#5"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(FormatFloatPattern(c.pattern, c.value, settings), c.expected) << c.pattern;
  // Only the output changes: the pattern still uses the comma for grouping and the point for
  // decimals.
  settings.decimalSeparator = ',';
  settings.thousandSeparator = ' ';
  EXPECT_EQ(FormatFloatPattern("#,##0.00", 1234.5, settings), "1 234,50");
}

TEST_F(FormatFunctionTest, DatePatterns) {
  TPatternSettings settings;
  settings.dateSeparator = '-';
  // One-digit day, month, minute and second, so that padded and unpadded forms differ.
  const TDateTime value = EncodeDateTime(QDate(2024, 3, 1), QTime(14, 5, 9, 42));
  // The slash is replaced by dateSeparator, while the dot is kept as it is. mm means the month in
  // dd.mm.yyyy but the minutes after hh, hence 14:05:09. With am/pm or A/P the hour 14 is shown as
  // 2.
  const FormatCase cases[] = {
      {"dd.mm.yyyy", "01.03.2024"}, {"d/m/yy", "1-3-24"},      {"hh:mm:ss", "14:05:09"},
      {"h:nn am/pm", "2:05 pm"},    {"hh:nn A/P", "02:05 P"},  {"zzz", "042"},
      {"ddd dddd", "Fri Friday"},   {"mmm mmmm", "Mar March"}, {"'day' d", "day 1"},
      {"YYYY-MM-DD", "2024-03-01"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(FormatDateTimePattern(c.text, value, settings), c.expected) << c.text;
}

TEST_F(FormatFunctionTest, FormatFunction) {
  SetField("when", QDateTime(QDate(2024, 3, 1), QTime(0, 0)), ptDate);
  // fractionalOnly gives the decimals after rounding and without sign: 0.996 rounds to 1.00 and
  // leaves 00, and pattern '0' has no decimals to leave. Alphabetic output counts on after Z = 26,
  // so 27 is AA and 28 is AB. Text that is no number is formatted as 0, while true stays True. The
  // long integerOnly result is the exact value of the double nearest to 1E23.
  const FormatCase cases[] = {
      {"1234.5 Format('#,##0.00')", "1,234.50"},
      {"1234.5 Format('#,##0.00', decimalSeparator=\",\", groupSeparator=\" \")", "1 234,50"},
      {"1234.5 Format('#,##0.00', groupSeparator=\"\\u00A0\")", "1\u00A0234.50"},
      {"12.34 Format('0.00', integerOnly=true)", "12"},
      {"12.34 Format('0.00', fractionalOnly=true)", "34"},
      {"-12.25 Format('0.00', fractionalOnly=true)", "25"},
      {"12 Format('0', fractionalOnly=true)", ""},
      {"0.996 Format('0.00', fractionalOnly=true)", "00"},
      {"0 Format('0.00', zero=\"-\")", "-"},
      {"5 Format('0.00', zero=\"-\")", "5.00"},
      {"0 Format('0.00')", "0.00"},
      {"123 Format('', outputMode=\"words\")", "one hundred and twenty three"},
      {"123 Format('', outputMode=\"words\", language=\"RU\")", "сто двадцать три"},
      {"28 Format('', outputMode=\"alphabetic\")", "AB"},
      {"5 Format('', outputMode=\"other\")", "5"},
      // Numbers whose whole part does not fit 64 bits.
      {"100000000000000000000000 Format('0', integerOnly=true)", "99999999999999991611392"},
      {"-100000000000000000000000 Format('', outputMode=\"alphabetic\")", "-1E23"},
      {"2000000000000000 Format('', outputMode=\"words\", language=\"ru\")", "2E15"},
      {"'2024-03-01' Format('dd.mm.yyyy')", "01.03.2024"},
      {"[when] Format('dd/mm/yyyy')", "01/03/2024"},
      {"true Format('0.00')", "True"},
      {"'abc' Format('0.00')", "0.00"},
      {"1234.5 Format('')", "1,234.5"},
      // Older form of the options.
      {"1234.5 Format('ND=8', 'NFD=2')", "1,234.50"},
      {"7 Format('ND=3', 'NFD=0', 'NLZ=1', 'NGS=')", "007"},
      {"1234.5 Format('ND=8', 'NFD=2', 'NDS=,', 'NGS= ')", "1 234,50"},
      {"0 Format('ND=4', 'NFD=2', 'NZ=none')", "none"},
      {"5 Format('NIW=EN')", "five"},
      {"5 Format('DF=000&amp;')", "005&"},
  };
  for (const auto& c : cases) {
    auto formula = Parsed(c.text);
    // A formula that does not parse has ptError as its type and the message in InitValue. ASSERT
    // leaves the whole test here, so later cases do not run.
    ASSERT_NE(formula->InitValueType, ptError)
        << c.text << ": " << formula->InitValue.toString().toStdString();
    EXPECT_EQ(formula->GetOutStr(&record), QString::fromUtf8(c.expected)) << c.text;
    // Read after GetOutStr, which evaluates the formula; numbers and dates too come out of Format
    // as text.
    EXPECT_EQ(formula->ResultValueType, ptString) << c.text;
  }
}

TEST_F(FormatFunctionTest, HelperFormats) {
  TFormatFuncHelper helper;
  struct BuildCase {
    int integerDigits, fixed, optional;
    const char* groupSep;
    const char* expected;
  };
  // With a group separator the whole part is filled up with # to at least four places, so that the
  // comma has a position: one digit gives #,##0. Without one, just the required zeros are written,
  // or a single # if there are none.
  const BuildCase builds[] = {
      {4, 0, 0, ",", "0,000"},     {1, 2, 0, ",", "#,##0.00"}, {0, 0, 0, ",", "#,###"},
      {3, 0, 0, ",", "#,000"},     {0, 0, 0, "", "#"},         {2, 1, 2, "", "00.0##"},
      {7, 0, 0, ",", "0,000,000"},
  };
  // Sets all four inputs each time, since the helper keeps its state between cases.
  for (const auto& c : builds) {
    helper.IntegerDigits = c.integerDigits;
    helper.FixedDecimals = c.fixed;
    helper.OptionalDecimals = c.optional;
    helper.GroupSep = c.groupSep;
    EXPECT_EQ(helper.BuildNumberFormatStr(), c.expected) << c.expected;
  }

  // Drops the seven digits left by the last build case.
  helper.Clear();
  helper.SetFormatStr(QStringLiteral(" #,##0.00# "));
  EXPECT_EQ(helper.FormatStr, "#,##0.00#");
  EXPECT_FALSE(helper.IsDate);
  helper.ParseNumberFormatStr();
  EXPECT_EQ(helper.IntegerDigits, 1);
  EXPECT_EQ(helper.FixedDecimals, 2);
  EXPECT_EQ(helper.OptionalDecimals, 1);
  // A comma in the pattern asks for the default separator, not for a literal comma; a pattern
  // without one, as below, gives an empty GroupSep and so no grouping.
  EXPECT_EQ(helper.GroupSep, TFormatFuncHelper::kUseDefaultValue);
  helper.SetFormatStr(QStringLiteral("000"));
  helper.ParseNumberFormatStr();
  EXPECT_EQ(helper.GroupSep, "");
  EXPECT_EQ(helper.GetDefaultNumberFormat(), "##0.######");

  EXPECT_TRUE(TFormatFuncHelper::IsDateFormat("Dd"));
  EXPECT_TRUE(TFormatFuncHelper::IsDateFormat("HH:MM"));
  EXPECT_FALSE(TFormatFuncHelper::IsDateFormat("#,##0.00"));
  // Entities are decoded once and without regard to case: &amp;gt; becomes &gt; and is not decoded
  // again to a bare sign.
  EXPECT_EQ(TFormatFuncHelper::DecodeLegacyEntities("&LT;a&amp;gt;&apos;"), "<a&gt;'");
}

TEST_F(FormatFunctionTest, OptionsRoundTrip) {
  const auto load = [](const TFormula& formula, TFormatFuncHelper& helper) {
    // A failed ASSERT leaves only this lambda; the test goes on with an unfilled helper.
    ASSERT_EQ(formula.Functions.size(), 1u);
    std::vector<TFormula*> params;
    // The pointers are borrowed from the formula, which has to stay alive during the load.
    for (auto& arg : formula.Functions[0]->Args) params.push_back(arg.get());
    helper.LoadFromParams(params, false);
  };
  auto formula =
      Parsed(R"(1 Format('0.00', integerOnly=true, zero="it's \"q\" \\", language="ru", )"
             R"(outputMode="words", decimalSeparator=","))");
  TFormatFuncHelper helper;
  load(*formula, helper);
  EXPECT_TRUE(helper.IntegerOnly);
  EXPECT_FALSE(helper.FractionalOnly);
  EXPECT_EQ(helper.Zero, R"(it's "q" \)");
  const QString text = helper.GetParamsStr();
  // The writer has its own order, whatever the source had: decimalSeparator comes before zero,
  // language last. Options that are not set, such as fractionalOnly, are left out.
  EXPECT_EQ(text, R"('0.00', integerOnly=true, decimalSeparator=",", zero="it's \"q\" \\", )"
                  R"(outputMode="words", language="ru")");
  // The written text reads back to the same options.
  auto again = Parsed(QStringLiteral("1 Format(") + text + u')');
  TFormatFuncHelper reread;
  load(*again, reread);
  EXPECT_EQ(reread.Zero, helper.Zero);
  // Comparing the whole text again covers the options not checked singly.
  EXPECT_EQ(reread.GetParamsStr(), text);
}

TEST(NumberToWordsTest, English) {
  struct WordsCase {
    double value;
    const char* expected;
  };
  // A last group below one hundred is joined with "and" (2021), a larger one with a comma (1100).
  // Fractions are cut, not rounded: 12.99 is twelve. Billion is the highest unit, so 5e12 counts
  // five thousand of them.
  const WordsCase cases[] = {
      {0, "zero"},
      {7, "seven"},
      {20, "twenty"},
      {21, "twenty one"},
      {105, "one hundred and five"},
      {1000, "one thousand"},
      {1100, "one thousand, one hundred"},
      {2021, "two thousand and twenty one"},
      {1234567, "one million, two hundred and thirty four thousand, five hundred and sixty seven"},
      {-105, "minus one hundred and five"},
      {-5, "minus five"},
      {12.99, "twelve"},
      {5e12, "five thousand billion"},
  };
  for (const auto& c : cases) EXPECT_EQ(NumberToWordsEN(c.value), c.expected) << c.value;
  // A language it does not know gives an empty text, not an exception.
  EXPECT_EQ(NumberToWords("de", 5), "");
}

TEST(NumberToWordsTest, Russian) {
  struct WordsCase {
    double value;
    const char* expected;
  };
  // Thousands are feminine in Russian (одна, две), millions masculine. The noun follows the last
  // digit, so 21 million takes the singular, but 11 thousand takes the plural тысяч.
  const WordsCase cases[] = {
      {0, "ноль"},
      {1, "один"},
      {2, "два"},
      {1000, "одна тысяча"},
      {2000, "две тысячи"},
      {5000, "пять тысяч"},
      {11000, "одиннадцать тысяч"},
      {21000000, "двадцать один миллион"},
      {3000000, "три миллиона"},
      {2021, "две тысячи двадцать один"},
      {-5, "минус пять"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(NumberToWords("ru", c.value), QString::fromUtf8(c.expected)) << c.value;
  // The limit itself is already refused. Format must not pass this on: its Russian case with
  // 2000000000000000 expects the number as 2E15.
  EXPECT_THROW(NumberToWordsRU(1e15), EConvertError);
}

}  // namespace
}  // namespace kp
