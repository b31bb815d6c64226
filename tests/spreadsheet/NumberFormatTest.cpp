/*
 * Pins the text that spreadsheet format codes give for numbers, dates, texts, Booleans and errors.
 * A TNumberFormat is built from a code and then applied to a value. The decimal, thousand and time
 * separators come from shared settings, not from the code, so each test first fixes them with a
 * scoped object.
 */
#include "platform/spreadsheet/NumberFormat.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

namespace kp {
namespace {

struct Case {
  const char* code;
  double value;
  const char* expected;
};

// General keeps to 11 characters, sign and point included: 1/3 shows nine decimals but -1/3 only
// eight. An 11-digit integer still fits, while 12 digits switch to "1.23457E+11".
TEST(NumberFormatTest, FormatsNumbersAsSpreadsheetsShowThem) {
  test::TScopedFormatSettings separators('.', ',', ':');
  // Each comma after the last digit place divides by 1000, so 12345678 with two commas is
  // 12.345678 and shows as "12.3M". "##0.0E+0" keeps the exponent a multiple of three: 12345 is
  // 12.3E+3. "_)" leaves a blank as wide as the bracket, hence the trailing space in "$5.00 ".
  // Dates are day numbers with the time as a fraction: 45351.5729166667 is 2024-02-29 plus 13.75
  // hours, or 13:45. "[h]" counts hours past a day, so 1.5 gives 36.
  const Case cases[] = {
      {"General", 1234.5, "1234.5"},
      {"General", 1.23e15, "1.23E+15"},
      {"General", 1.0 / 3, "0.333333333"},
      {"General", -1.0 / 3, "-0.33333333"},
      {"General", 12345678901, "12345678901"},
      {"General", 123456789012, "1.23457E+11"},
      {"General", 0.0001, "0.0001"},
      {"General", 0.00001, "1E-05"},
      {"General", 0, "0"},
      {"0.00", 2.675, "2.68"},  // rounded on decimal digits, not on the binary value
      {"#,##0.00", 1234567.891, "1,234,567.89"},
      {"#,##0", -1234.5, "-1,235"},
      {"0%", 0.256, "26%"},
      {"0.0,,\"M\"", 12345678, "12.3M"},
      {"00000", 123, "00123"},
      {"#.##", 0.5, ".5"},
      {"0.0#", 1.5, "1.5"},
      {"0.00E+00", 12345.678, "1.23E+04"},
      {"0.00E+00", 0.00012, "1.20E-04"},
      {"##0.0E+0", 12345, "12.3E+3"},
      {"# ?/?", 1.5, "1 1/2"},
      {"?/4", 0.75, "3/4"},
      {"$#,##0.00_);($#,##0.00)", -5, "($5.00)"},
      {"$#,##0.00_);($#,##0.00)", 5, "$5.00 "},
      {"0;-0;\"zero\"", 0, "zero"},
      {"[>=100]\"big\";\"small\"", 150, "big"},
      {"[>=100]\"big\";\"small\"", 5, "small"},
      {"[Red]0.0", -2.25, "-2.3"},
      {"[$\xe2\x82\xac-407] #,##0.00", 3, "\xe2\x82\xac 3.00"},
      {"yyyy-mm-dd", 45322, "2024-01-31"},
      {"dd\\.mm\\.yyyy", 45322, "31.01.2024"},
      {"yyyy\\-mm\\-dd\\ hh:mm", 45351.5729166667, "2024-02-29 13:45"},
      {"d-mmm-yy", 45322, "31-Jan-24"},
      {"dddd, mmmm d", 45322, "Wednesday, January 31"},
      {"h:mm AM/PM", 0.75, "6:00 PM"},
      {"[h]:mm:ss", 1.5, "36:00:00"},
      {"mm:ss.0", 1.2 / 86400, "00:01.2"},
      {"hh:mm:ss", 0.99999999, "00:00:00"},  // rounds to the next day's midnight
      {"[$-409]d\\-mmm\\-yyyy;@", 1462, "1-Jan-1904"},
      {"yyyy-mm-dd", 3e6, "3000000"},  // past 9999-12-31: the number as it is
      {"yyyy-mm-dd", 1e300, "1E+300"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(TNumberFormat(QString::fromUtf8(c.code)).FormatNumber(c.value),
              QString::fromUtf8(c.expected))
        << c.code << " " << c.value;
}

TEST(NumberFormatTest, UsesTheRegionalSeparators) {
  // In a code ".", "," and ":" are only placeholders. The output uses the regional characters, so
  // "#,##0.00" gives "1.234,50" and "hh:mm" gives "12.00".
  test::TScopedFormatSettings separators(',', '.', '.');
  EXPECT_EQ(TNumberFormat("#,##0.00").FormatNumber(1234.5), "1.234,50");
  EXPECT_EQ(TNumberFormat::General(0.5), "0,5");
  EXPECT_EQ(TNumberFormat("hh:mm").FormatNumber(0.5), "12.00");
  EXPECT_EQ(TCellValue::Number(2.5).PlainText(), "2,5");
}

TEST(NumberFormatTest, KnowsDatesTextsAndOtherValues) {
  test::TScopedFormatSettings separators;
  EXPECT_TRUE(TNumberFormat("dd/mm/yyyy").IsDate());
  EXPECT_TRUE(TNumberFormat("[h]:mm").IsDate());
  // Built-in format 14 is the short date.
  EXPECT_TRUE(TNumberFormat(TNumberFormat::BuiltInCode(14)).IsDate());
  EXPECT_FALSE(TNumberFormat("#,##0.00").IsDate());
  EXPECT_FALSE(TNumberFormat("\"Day\" 0").IsDate());  // quoted letters are text
  // The "d" of a colour name in brackets is no day part, although "[h]" above does count as time.
  EXPECT_FALSE(TNumberFormat("[Red]0").IsDate());

  // The fourth section is for texts, and "@" stands for the text itself. A code without such a
  // section passes texts through unchanged.
  const TNumberFormat labelled("0.0;-0.0;0;\"Name: \"@");
  EXPECT_EQ(labelled.Format(TCellValue::Text("Bob")), "Name: Bob");
  EXPECT_EQ(TNumberFormat("0.00").Format(TCellValue::Text("as is")), "as is");
  EXPECT_EQ(TNumberFormat("0").Format(TCellValue::Boolean(true)), "TRUE");
  EXPECT_EQ(TNumberFormat("0").Format(TCellValue::Error("#N/A")), "#N/A");
  EXPECT_EQ(TNumberFormat("0").Format(TCellValue()), "");
}

}  // namespace
}  // namespace kp
