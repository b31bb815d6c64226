/*
 * Tables of formulas with the output text and result type expected of each built-in function,
 * grouped by numbers, text, comparison, logic and dates. Each row goes through one helper, which
 * parses the formula, runs it against the fixture's record and compares both results. Many rows
 * pin down what happens with unusable input: a function may hand its value on unchanged, treat
 * text as 0, or return an error as its output. Tests that depend on number format or time zone
 * switch that process-wide setting themselves, so the order of their statements matters.
 */
#include "FormulaTestSupport.h"

#include "scripting/formula/NumberFunctions.h"

#include <QDateTime>
#include <QTimeZone>

#include <ctime>

namespace kp {
namespace {

// The type is checked besides the text because equal output can hide a different kind: "5
// NumberToX(0)" prints 5 but stays a number, as the function did not convert it.
struct FunctionCase {
  const char* text;
  const char* expected;  // the output text
  TFieldDataType type;   // the result kind
};

class FormulaFunctionsTest : public FormulaTest {
 protected:
  // Separates two sorts of error: one found while parsing shows in InitValueType and fails the
  // row, whereas one raised during evaluation shows in ResultValueType and can be the expected
  // result.
  void Check(const FunctionCase& c) {
    auto formula = Parsed(c.text);
    // A fatal assertion leaves only this helper, so the loops that call it go on with the next
    // row.
    ASSERT_NE(formula->InitValueType, ptError)
        << c.text << ": " << formula->InitValue.toString().toStdString();
    EXPECT_EQ(formula->GetOutStr(&record), c.expected) << c.text;
    // Read after GetOutStr, because that call runs the formula and sets the result type.
    EXPECT_EQ(formula->ResultValueType, c.type) << c.text;
  }
};

// Calls run strictly from left to right without precedence, so 1 + 2 * 3 is (1 + 2) * 3 = 9.
// Results print with up to 15 significant digits, which hides the binary error in 0.1 + 0.2; very
// large and very small values switch to an exponent, as in 1E15 and 1E-5.
TEST_F(FormulaFunctionsTest, Arithmetic) {
  // Round takes a step and sends halves to the even multiple: 1250 / 100 is 12.5, which becomes 12
  // and gives 1200. A step of 7 is not used as such, and 2.5 becomes the whole number 2. Dividing
  // by zero gives 0, but Quotient and Mod keep the value and its type. Mod rounds its operands
  // first, so 7.5 Mod(2) is 8 mod 2 = 0, and the result takes the sign of the value. NumberToX
  // writes -1 as 32 bits, and bases 0 and 65 leave the value alone.
  const FunctionCase cases[] = {
      // The operand's kind decides between joining and adding.
      {"5 + '7'", "57", ptString},
      {"'7' + 5", "12", ptFloat},
      {"'abc' + 1", "1", ptFloat},
      {"0.1 + 0.2", "0.3", ptFloat},
      {"1 + 2 * 3", "9", ptFloat},
      {"-(-5) + 1", "6", ptFloat},
      {"10 - 4", "6", ptFloat},
      {"'10' - 4", "6", ptFloat},
      {"3 * 4", "12", ptFloat},
      {"10 / 4", "2.5", ptFloat},
      {"10 / 0", "0", ptFloat},
      {"1 / 3", "0.333333333333333", ptFloat},
      {"1000000 * 1000000 * 1000", "1E15", ptFloat},
      {"1 / 100000", "1E-5", ptFloat},
      {"1 / 10000", "0.0001", ptFloat},
      {"100 AddPercent(10)", "110", ptFloat},
      {"100 AddPercent(10, '-')", "90", ptFloat},
      {"100 AddPercent(10, '+')", "110", ptFloat},
      {"80 CalcDiscount(100)", "20", ptFloat},
      {"80 CalcDiscount(0)", "0", ptFloat},
      {"2.346 Round(0.01)", "2.35", ptFloat},
      {"2.3 Round(0.5)", "2.5", ptFloat},
      {"1250 Round(100)", "1200", ptFloat},
      {"2.5 Round(7)", "2", ptFloat},
      {"-2.7 Int", "-2", ptInteger},
      {"-2.7 Fraction", "-0.7", ptFloat},
      {"7 Quotient(2)", "3", ptInteger},
      {"-7 Quotient(2)", "-3", ptInteger},
      {"7 Quotient(0)", "7", ptFloat},
      {"7 Mod(3)", "1", ptInteger},
      {"-7 Mod(3)", "-1", ptInteger},
      {"-7 Mod(-3)", "-1", ptInteger},
      {"7.5 Mod(2)", "0", ptInteger},
      {"10 Mod(0)", "10", ptFloat},
      {"'abc' Mod(2)", "abc", ptString},
      {"'12.5' Number", "12.5", ptFloat},
      {"'abc' Number", "0", ptFloat},
      {"255 NumberToX(16)", "FF", ptString},
      {"'FF' XToNumber(16)", "255", ptInteger},
      {"-1 NumberToX(16)", "FFFFFFFF", ptString},
      {"5 NumberToX(1)", "00000", ptString},
      {"5 NumberToX(0)", "5", ptFloat},
      {"5 NumberToX(65)", "5", ptFloat},
      {"'FF' XToNumber(65)", "FF", ptString},
      {"28 NumberToAlpha", "AB", ptString},
      {"0 NumberToAlpha", "", ptString},
      {"5 Counter(1, 1, 2, 0)", "3", ptInteger},
      {"5 Counter(1, 1, 2, 2)", "1", ptInteger},
      {"5 Counter(10, 0, 0, 0)", "14", ptInteger},
      {"5 Counter(1, 1)", "5", ptFloat},
      // A whole number drops the fraction, never the decimal separator alone.
      {"1.5 NumberToAlpha", "A", ptString},
      {"27.9 NumberToAlpha", "AA", ptString},
      {"'2.5' NumberToAlpha", "B", ptString},
      {"5.5 Counter(1, 1, 2, 0)", "3", ptInteger},
      {"5 Counter(1.9, 1, 2.5, 0)", "3", ptInteger},
      {"'1e1' Counter(1, 1, 1, 0)", "10", ptInteger},
  };
  for (const auto& c : cases) Check(c);
  // Counter takes a start, a step and how often each value repeats. For 5 Counter(1, 1, 2, 0),
  // position 5 is four places past the first; four places at two per value make two steps, so the
  // result is 1 + 2 = 3. Zeros for step and repeat act as 1, which is why Counter(10, 0, 0, 0)
  // gives 10 + 4 = 14. Here the first argument is the position: the first record gets the start
  // value itself.
  EXPECT_EQ(CounterValue(1, 100, -5, 1, 0), 100);
  // Two steps of -5 from 100 give 90, so a counter may also run downwards.
  EXPECT_EQ(CounterValue(3, 100, -5, 1, 0), 90);
}

TEST_F(FormulaFunctionsTest, RandomStaysInItsRange) {
  // The results are random, so each draw is tested against its range, and repeated to make a value
  // outside it more likely to show.
  for (int i = 0; i < 50; ++i) {
    const double fraction = Eval("Random(1)").first.toDouble();
    EXPECT_TRUE(fraction >= 0 && fraction < 1) << fraction;
    // A limit of 0 behaves like 1 and gives a fraction below 1 instead of failing.
    const double zero = Eval("Random(0)").first.toDouble();
    EXPECT_TRUE(zero >= 0 && zero < 1) << zero;
    // A larger limit gives whole numbers from 0 up to one less than the limit, yet the type
    // remains ptFloat.
    const auto [die, type] = Eval("Random(6)");
    EXPECT_EQ(type, ptFloat);
    EXPECT_TRUE(die.toInt() >= 0 && die.toInt() <= 5 && die.toDouble() == die.toInt())
        << die.toDouble();
  }
  EXPECT_EQ(Out("Random('x')"), "0");
}

// Counts are cut to whole numbers, so 2.9 takes two characters. A count that is no number leaves
// the value as it was, and so does an invalid regular expression. Positions start at 1, with 0
// treated as 1 by Copy but giving an empty result in Split. Length counts characters: "Straße" has
// 6, although its UTF-8 form has 7 bytes.
TEST_F(FormulaFunctionsTest, Text) {
  // Replace searches for plain text without regard to case until 'R' makes the pattern a regular
  // expression, whereas Split always reads one: an unescaped '.' matches each character and leaves
  // an empty first piece. Backslashes pass through two layers, C++ and the formula, so four in the
  // source reach the pattern as one. In Padding the letter names the side the text stays on: 'R'
  // fills on the left, and 'C' puts an odd extra character on the right. Only the first fill
  // character is used.
  const FunctionCase cases[] = {
      {"'Hello' Left(2)", "He", ptString},
      {"'Hello' Left(0)", "", ptString},
      {"'Hello' Left(-1)", "", ptString},
      {"'Hello' Left(99)", "Hello", ptString},
      {"'Hello' Left(2.9)", "He", ptString},
      {"'Hello' Left('x')", "Hello", ptString},
      {"'Hello' Right(3)", "llo", ptString},
      {"'Hello' Right(99)", "Hello", ptString},
      {"'abcdef' Copy(0, 3)", "abc", ptString},
      {"'abcdef' Copy(3, 99)", "cdef", ptString},
      {"'abcdef' Copy(9, 2)", "", ptString},
      {"'abcdef' Copy(2, 0)", "", ptString},
      {"'abcdef' Copy(2)", "abcdef", ptString},
      {"12345 Copy('x', 2)", "12345", ptString},
      {"'a-B-c' Replace('b', 'x')", "a-x-c", ptString},
      {"'a12b3' Replace('[0-9]+', '#', 'R')", "a#b#", ptString},
      {"'ab' Replace('(a)(b)', '$2\\\\1', 'r')", "ba", ptString},
      {"'aXa' Replace('x', '')", "aa", ptString},
      {"'abc' Replace('', 'x')", "abc", ptString},
      {"'abc' Replace('(', 'x', 'R')", "abc", ptString},
      {"'  x  ' Trim('L')", "x  ", ptString},
      {"'  x  ' Trim('R')", "  x", ptString},
      {"'\\t x \\n' Trim", "x", ptString},
      {"'hello wORLD' ConvertCase('P')", "Hello WORLD", ptString},
      {"'hello wORLD' ConvertCase('S')", "Hello wORLD", ptString},
      {"'hello wORLD' ConvertCase('u')", "HELLO WORLD", ptString},
      {"'hello wORLD' ConvertCase('L')", "hello world", ptString},
      {"'hello wORLD' ConvertCase('x')", "hello wORLD", ptString},
      {"'straße' ConvertCase('U')", "STRASSE", ptString},
      {"'a;b;c' Split(';', 2)", "b", ptString},
      {"'a;b;c' Split(';', 4)", "", ptString},
      {"'a;b;c' Split(';', 0)", "", ptString},
      {"'a;b;c' Split(';')", "", ptString},
      {"'a.b' Split('.', 1)", "", ptString},
      {"'a.b' Split('\\\\.', 2)", "b", ptString},
      {"'aXbxc' Split('x', 3)", "c", ptString},
      {"'abc' Split('(', 1)", "abc", ptString},
      {"'abc' MD5", "900150983CD24FB0D6963F7D28E17F72", ptString},
      {"'' MD5", "D41D8CD98F00B204E9800998ECF8427E", ptString},
      {"'Straße' MD5", "A763CA073CFDA1FCE8A14F2F0CC84591", ptString},
      {"'7' Padding(3, '0', 'R')", "007", ptString},
      {"7 Padding(3, '0', 'x')", "007", ptString},
      {"'ab' Padding(4, '*', 'C')", "*ab*", ptString},
      {"'ab' Padding(5, '*', 'c')", "*ab**", ptString},
      {"'ab' Padding(4, '*-', 'l')", "ab**", ptString},
      {"'123' Padding(2, '0', 'R')", "123", ptString},
      {"'ab' Padding(4, '', 'R')", "ab", ptString},
      {"'ab' Padding(4, '*')", "ab", ptString},
      {"'x' Padding(4 / 6, '*', 'L')", "x", ptString},
      {"'x' Padding(2.5, '*', 'L')", "x*", ptString},
      {"'x' Padding(-3.5, '*', 'L')", "x", ptString},
      {"'x' Padding('3.9', '*', 'R')", "**x", ptString},
      {"'x' Padding(100000, '*', 'L') Length", "100000", ptFloat},
      {"'x' Padding(100001, '*', 'L')",
       "<<Error #Padding length 100001 is above the limit of 100000 characters>>", ptError},
      {"'x' Padding(1 / 3 * 1000000000000, '*', 'L')",
       "<<Error #Padding length 333333333333 is above the limit of 100000 characters>>", ptError},
      {"'Straße' Length", "6", ptFloat},
      {"'' Length", "0", ptFloat},
      {"2.5 String", "2.5", ptString},
      {"true String", "True", ptString},
  };
  // The length limit for Padding is inclusive: 100000 still works and 100001 is an error. The
  // length is cut to a whole number first, so 4 / 6 becomes 0 and adds nothing.
  for (const auto& c : cases) Check(c);

  // Decimal commas: a number's text and a count written in the regional form.
  TFormatSettings comma;
  comma.decimalSeparator = ',';
  comma.thousandSeparator = '.';
  SetFormatSettings(comma);
  Check({"2.5 String", "2,5", ptString});
  Check({"'Hello' Left('2,9')", "He", ptString});
  Check({"'x' Padding('2,9', '*', 'L')", "x*", ptString});
}

TEST_F(FormulaFunctionsTest, BarcodeAndContextEntriesCheckTheirArguments) {
  // Both calls are refused while parsing, so the error is already in InitValueType and no record
  // is needed.
  EXPECT_EQ(Parsed("'x' SetError('a', 'b')")->InitValueType, ptError);
  EXPECT_EQ(Parsed("'x' Barcode('EAN-13', '40', '1')")->InitValueType, ptError);
}

TEST_F(FormulaFunctionsTest, ComparisonAndLogic) {
  // Stored as text: [Qty] > 0 compares it as a number, but when If returns the field, the result
  // is still ptString.
  SetField("Qty", "3");
  // Order comparisons work on numbers, with 'abc' counting as 0, while = and <> compare text
  // without regard to case, and "ß" matches "SS". An empty search text is never found, so
  // BeginsWith and EndsWith give False and their negated forms True. Logic accepts Booleans and
  // numbers; with the text 'x' both Or and Not give False. If takes the type of the chosen branch,
  // and hands on the piped value when its condition is no Boolean or the needed branch is absent.
  const FunctionCase cases[] = {
      {"'10' > 9", "True", ptBoolean},
      {"'abc' < 1", "True", ptBoolean},
      {"2 <= 2", "True", ptBoolean},
      {"1 >= 2", "False", ptBoolean},
      {"'ABC' = 'abc'", "True", ptBoolean},
      {"'ABC' = 5", "False", ptBoolean},
      {"5 = '5'", "True", ptBoolean},
      {"'straße' = 'STRASSE'", "True", ptBoolean},
      {"5 <> 6", "True", ptBoolean},
      {"'a' <> 'A'", "False", ptBoolean},
      {"true = 1", "True", ptBoolean},
      {"'Annaz' Contains('^a.*z$', 'R')", "True", ptBoolean},
      {"'axb' Contains('a.b')", "False", ptBoolean},
      {"'xA.By' Contains('a.b')", "True", ptBoolean},
      {"'abc' Contains('')", "False", ptBoolean},
      {"'abc' Contains('(', 'R')", "False", ptBoolean},
      {"'Hello' NotContain('xyz')", "True", ptBoolean},
      {"'Hello' NotContain('ELL')", "False", ptBoolean},
      {"'Hello' BeginsWith('he')", "True", ptBoolean},
      {"'Hello' BeginsWith('')", "False", ptBoolean},
      {"'Hello' DoesNotBeginWith('')", "True", ptBoolean},
      {"'Hello' DoesNotBeginWith('lo')", "True", ptBoolean},
      {"'xyzab' EndsWith('AB')", "True", ptBoolean},
      {"'abxyz' EndsWith('ab')", "False", ptBoolean},
      {"'abxyz' DoesNotEndWith('ab')", "True", ptBoolean},
      // The end of the text decides, not the first occurrence.
      {"'abcab' EndsWith('ab')", "True", ptBoolean},
      {"'ab' EndsWith('xab')", "False", ptBoolean},
      {"'ab' EndsWith('')", "False", ptBoolean},
      {"'ab' DoesNotEndWith('')", "True", ptBoolean},
      {"' ' Empty", "True", ptBoolean},
      {"'\\t\\n' Empty", "True", ptBoolean},
      {"'x' Empty", "False", ptBoolean},
      {"'x' NotEmpty", "True", ptBoolean},
      {"true And 0", "False", ptBoolean},
      {"true And (1)", "True", ptBoolean},
      {"true And 1 Not", "False", ptBoolean},
      {"'x' Or true", "False", ptBoolean},
      {"0 Or true", "True", ptBoolean},
      {"'1' Or (0)", "True", ptBoolean},
      {"1 Not", "False", ptBoolean},
      {"0 Not", "True", ptBoolean},
      {"true Not", "False", ptBoolean},
      {"'x' Not", "False", ptBoolean},
      {"If(true, 'a')", "a", ptString},
      {"'p' If(false, 'a')", "p", ptString},
      {"'p' If('x', 'a', 'b')", "p", ptString},
      {"If([Qty] > 0, [Qty], 'none')", "3", ptString},
      {"If([Qty] > 5, [Qty], 'none')", "none", ptString},
      {"If(1 = 1, 5, 'none')", "5", ptFloat},
      // Only the chosen branch runs: the other one would fail.
      {"If(true, 'a', 1 AddPeriod(1, 'bad'))", "a", ptString},
  };
  for (const auto& c : cases) Check(c);
  // The same failing branch as in the last row above, now chosen. AddPeriod's error is framed once
  // by its own call and once more by If.
  Check({"If(false, 'a', 1 AddPeriod(1, 'bad'))", "<<Error #<<Error #Wrong period unit=\"bad\">>>>",
         ptError});
}

TEST_F(FormulaFunctionsTest, Dates) {
  // The expected text is worked out in the local zone of the machine, because a time ending in Z
  // is converted from UTC to local time.
  const QString zoned = QLocale().toString(
      QDateTime(QDate(2024, 1, 31), QTime(10, 0), QTimeZone::utc()).toLocalTime(),
      QStringLiteral("dd/MM/yyyy HH:mm:ss"));
  // qPrintable points into a temporary that lives until the end of this statement, which covers
  // the whole call to Check. Storing the pointer in the table below would leave it dangling.
  Check({"'2024-01-31T10:00:00Z' Date", qPrintable(zoned), ptDate});
  // A date is a number of days from 30/12/1899 with the time as its fraction: 45000 is 15/03/2023,
  // and .5 adds 12:00:00. Adding months or years keeps the day where possible and otherwise takes
  // the last day of the month, so 31 January plus one month is 29/02/2024. Amounts are cut towards
  // zero: 1.9 days count as 1, and -1.5 hours as -1. The row that starts on 29/12/1899 crosses day
  // 0 and must keep its 06:00:00.
  const FunctionCase cases[] = {
      {"'2024-01-31T10:00:00' Date", "31/01/2024 10:00:00", ptDate},
      {"'31/01/2024 10:30:00' Date", "31/01/2024 10:30:00", ptDate},
      {"'31/01/2024' Date", "31/01/2024", ptDate},
      {"45000 Date", "15/03/2023", ptDate},
      {"45000.5 Date", "15/03/2023 12:00:00", ptDate},
      {"0.25 Date", "06:00:00", ptDate},
      {"'' Date", "30/12/1899", ptDate},
      {"'no date' Date", "no date", ptString},
      {"'2024-01-31' Date() AddPeriod(1, 'MONTH')", "29/02/2024", ptDate},
      {"'2024-02-29' Date() AddPeriod(1, 'YEAR')", "28/02/2025", ptDate},
      {"'2024-03-31' Date() AddPeriod(1, 'MONTH', '-')", "29/02/2024", ptDate},
      {"'2024-01-31' Date() AddPeriod(-13, 'MONTH')", "31/12/2022", ptDate},
      {"'2024-01-31' Date() AddPeriod(2, 'WEEK', '-')", "17/01/2024", ptDate},
      {"'2024-01-31' Date() AddPeriod(1.9, 'DAY')", "01/02/2024", ptDate},
      {"'2024-01-31T10:00:00' Date() AddPeriod(-1.5, 'HOUR')", "31/01/2024 09:00:00", ptDate},
      {"'2024-01-31T23:59:30' Date() AddPeriod(45, 'SECOND')", "01/02/2024 00:00:15", ptDate},
      {"'2024-01-31T10:00:00' Date() AddPeriod(90, 'MINUTE')", "31/01/2024 11:30:00", ptDate},
      {"'1899-12-29T06:00:00' Date() AddPeriod(2, 'DAY')", "31/12/1899 06:00:00", ptDate},
      {"45000 AddPeriod(1, 'DAY')", "16/03/2023", ptDate},
      // A date written as text is not read as a date: it counts as the number 0.
      {"'2024-01-31' AddPeriod(1, 'DAY')", "31/12/1899", ptDate},
      // An unknown unit is an error, not 30 December 1899.
      {"'2024-01-31' Date() AddPeriod(1, 'day')", "<<Error #Wrong period unit=\"day\">>", ptError},
      {"'2024-01-31' Date() AddPeriod(1)", "<<Error #Wrong period unit=\"\">>", ptError},
      {"45000 Date() + 1", "45001", ptDate},
      {"45000 Date() - 1", "14", ptFloat},
      {"45000 Date() Number", "45000", ptFloat},
      {"45000 Date() > 44999", "True", ptBoolean},
  };
  for (const auto& c : cases) Check(c);
}

TEST_F(FormulaFunctionsTest, DatesInADaylightSavingGap) {
  // 02:30 on the morning the clocks go forward exists as a written time, not as an instant.
  const QByteArray savedZone = qgetenv("TZ");
  qputenv("TZ", "Europe/Berlin");
  // Makes the C library take up the changed variable; the second call at the end does the same for
  // the restored one.
  tzset();
  Check({"'2024-03-31T02:30:00' Date", "31/03/2024 02:30:00", ptDate});
  // Starts from a valid time the day before, so the calculation itself lands in the gap and must
  // not shift the hour.
  Check({"'2024-03-30T02:30:00' Date() AddPeriod(1, 'DAY')", "31/03/2024 02:30:00", ptDate});
  // 45382 is 31/03/2024, 382 days after 45000, and 02:30 is 2.5 / 24 = 0.1041666667 of a day.
  Check({"'2024-03-31T02:30:00' Date() Number", "45382.1041666667", ptFloat});
  // A failed check returns to this test instead of ending it, so the zone is put back and later
  // tests run in the original one.
  if (savedZone.isNull())
    qunsetenv("TZ");
  else
    qputenv("TZ", savedZone);
  tzset();
}

}  // namespace
}  // namespace kp
