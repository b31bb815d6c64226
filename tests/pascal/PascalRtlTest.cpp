// The run-time library: text, conversion, date and mathematics routines as scripts call them.
#include "PascalTestSupport.h"

#include "platform/pascal/PascalLibrary.h"
#include "platform/pascal/PascalRtl.h"

#include <gtest/gtest.h>

namespace kp {
namespace {

// Checks the run-time library by calling its routines from scripts, not from C++. The kRtl
// expressions are wrapped into one-line programs and their printed text compared; further tests
// switch the separators, provoke conversion errors and register the library on its own. Because
// results are seen as text, a row tests both the routine and the way WriteLn shows its value.
// Tests that print numbers in a fixed form set the separators before running a script.
struct RtlCase {
  // Pasted between the parentheses of WriteLn, so it may also be a list of arguments; these print
  // without gaps unless the row adds ' ' itself.
  const char* expression;  // printed with WriteLn
  const char* output;
};

const RtlCase kRtl[] = {
    // texts
    {"Pos('lo', 'hello')", "4"},
    {"Pos('', 'hello')", "0"},
    {"PosEx('l', 'hello', 4)", "4"},
    {"Copy('abc', 2, 10) + '|' + Copy('abc', 0, 1) + '|' + Copy('abc', 5, 1)", "bc|a|"},
    {"'[' + Trim(#9'  x  '#13#10) + '][' + TrimLeft('  y ') + '][' + TrimRight(' z  ') + ']'",
     "[x][y ][ z]"},
    {"UpperCase('straße') + LowerCase('ÄB')", "STRASSEäb"},
    {"StringReplace('aXbxc', 'x', '-', [rfReplaceAll, rfIgnoreCase])", "a-b-c"},
    {"StringReplace('aXbxc', 'x', '-', [])", "aXb-c"},
    {"QuotedStr('it''s')", "'it''s'"},
    {"StringOfChar('*', 3) + DupeString('ab', 2) + ReverseString('xyz')", "***ababzyx"},
    {"LeftStr('abcdef', 2) + RightStr('abcdef', 2) + MidStr('abcdef', 3, 2)", "abefcd"},
    {"CompareText('abc', 'ABC') = 0", "True"},
    {"SameText('a', 'A'), ' ', SameStr('a', 'A'), ' ', CompareStr('a', 'b') < 0",
     "True False True"},
    {"ContainsText('Hello', 'ELL'), StartsText('he', 'Hello'), EndsStr('lo', 'Hello')",
     "TrueTrueTrue"},
    {"ExtractFileName('C:\\dir\\label.ktpl') + ' ' + ExtractFileExt('/a/b.c/d.txt') + ' ' + "
     "ChangeFileExt('x/y.a', '.b') + ' ' + ExtractFilePath('/a/b')",
     "label.ktpl .txt x/y.b /a/"},
    {"UpCase('q'), LastDelimiter('/.', 'a/b.c')", "Q4"},
    // conversions
    {"IntToStr(-5) + IntToHex(255, 4) + IntToHex(-1, 8)", "-500FFFFFFFFFF"},
    {"StrToInt(' 42') + StrToIntDef('x', 7) + StrToInt('$10')", "65"},
    {"StrToInt64('9000000000')", "9000000000"},
    {"FloatToStr(1.5e-5), ' ', FloatToStr(1e20), ' ', FloatToStr(0.1 + 0.2), ' ', FloatToStr(-2)",
     "1.5E-5 1E20 0.3 -2"},
    {"StrToFloat('2.5') * 2, ' ', StrToFloatDef('x', 1.25)", "5 1.25"},
    {"BoolToStr(True), BoolToStr(False, True), StrToBool('true'), StrToBoolDef('?', False)",
     "-1FalseTrueFalse"},
    {"VarToStr(Null) + '|' + VarToStr(12) + '|' + VarToStrDef(Unassigned, 'd')", "|12|d"},
    // Format and FormatFloat
    {"Format('%.3d|%5s|%-5s|%s', [7, 'ab', 'cd', 'e'])", "007|   ab|cd   |e"},
    {"Format('%n|%.1f|%e|%g|%u', [1234.5, 2.25, 1234.5, 0.5, 3])",
     "1,234.50|2.3|1.23450000000000E+003|0.5|3"},
    {"Format('%1:s %0:s %%', ['a', 'b'])", "b a %"},
    {"Format('%*d|%-*d|', [4, 7, 3, 8])", "   7|8  |"},
    {"FormatFloat('#,##0.00', 1234567.891)", "1,234,567.89"},
    {"FormatFloat('0.###', 2.5) + ' ' + FormatFloat('000', 7) + ' ' + FormatFloat('0.00', 0.125)",
     "2.5 007 0.13"},
    {"FormatFloat('0.00;(0.00);zero', -3.5) + ' ' + FormatFloat('0.00;(0.00);zero', 0)",
     "(3.50) zero"},
    {"FormatFloat('0.00E+00', 12345) + ' ' + FormatFloat('#.##', 0.5) + ' ' + "
     "FormatFloat('\"EUR \"0.00', 2)",
     "1.23E+04 .5 EUR 2.00"},
    // mathematics
    {"Round(2.5), ' ', Round(3.5), ' ', Round(-2.5), ' ', Trunc(-2.7), ' ', Round(7)",
     "2 4 -2 -2 7"},
    {"Abs(-3), ' ', Abs(-2.5), ' ', Sqr(4), ' ', Sqrt(16), ' ', Power(2, 10)", "3 2.5 16 4 1024"},
    {"Max(3, 7), ' ', Min(3, 7.5), ' ', Frac(3.25), ' ', Int(-3.7), ' ', Ceil(1.2), Floor(-1.2)",
     "7 3 0.25 -3 2-2"},
    {"Odd(3), ' ', Sign(-2.5), ' ', RoundTo(1234.5678, -2), ' ', SimpleRoundTo(2.345)",
     "True -1 1234.57 2.35"},
    {"IsNan(Sqrt(-1)), ' ', IsInfinite(1 / 0), ' ', 1 / 0", "True True INF"},
    // dates and times
    {"FormatDateTime('yyyy-mm-dd hh:nn:ss.zzz', EncodeDate(2024, 2, 29) + EncodeTime(13, 5, 9, 7))",
     "2024-02-29 13:05:09.007"},
    {"FormatDateTime('ddd d mmm yy, dddd mmmm', EncodeDate(2023, 12, 25))",
     "Mon 25 Dec 23, Monday December"},
    {"FormatDateTime('h:nn am/pm', EncodeTime(15, 7, 0, 0)) + ' ' + "
     "FormatDateTime('\"at\" hh:mm', EncodeTime(9, 30, 0, 0))",
     "3:07 pm at 09:30"},
    {"DayOfWeek(EncodeDate(2024, 1, 7)), DayOfTheWeek(EncodeDate(2024, 1, 7)), "
     "DayOfTheYear(EncodeDate(2024, 12, 31))",
     "17366"},
    {"DateToStr(IncMonth(EncodeDate(2024, 1, 31))) + ' ' + DateToStr(IncYear(EncodeDate(2024, 2, "
     "29))) + ' ' + DateToStr(IncDay(EncodeDate(2024, 12, 31)))",
     "2024-02-29 2025-02-28 2025-01-01"},
    {"DaysBetween(EncodeDate(2024, 3, 1), EncodeDate(2024, 2, 1)), ' ', "
     "HoursBetween(EncodeDate(2024, 1, 1), IncHour(EncodeDate(2024, 1, 1), 30))",
     "29 30"},
    {"DateTimeToStr(EncodeDate(2020, 5, 6) + EncodeTime(7, 8, 9, 0)) + ' ' + "
     "DateTimeToStr(EncodeDate(2020, 5, 6))",
     "2020-05-06 07:08:09 2020-05-06"},
    {"YearOf(StrToDate('2021-06-15')), MonthOf(StrToDateTime('2021-06-15 10:20:30')), "
     "MinuteOf(StrToTime('10:20:30'))",
     "2021620"},
    {"IsLeapYear(1900), IsLeapYear(2000), DaysInAMonth(2023, 2)", "FalseTrue28"},
    {"DateTimeToUnix(EncodeDate(1970, 1, 2)), ' ', FormatDateTime('yyyy-mm-dd', UnixToDateTime(0))",
     "86400 1970-01-01"},
};

TEST(PascalRtlTest, RoutinesGiveTheirResults) {
  const test::ScopedSeparators separators(QLatin1Char('.'), QLatin1Char(','));
  // One engine compiles every row; RunScript still makes a new run each time, so no variables
  // carry over.
  const TPascalEngine engine;
  for (const RtlCase& c : kRtl) {
    // The single arg call replaces just the %1 of this template. Percent signs in the inserted
    // text, such as '%1:s' in a Format row, are left alone; a second chained arg would replace
    // them.
    const QString source =
        QStringLiteral("begin WriteLn(%1); end.").arg(QString::fromUtf8(c.expression));
    const test::TScriptOutcome outcome = test::RunScript(engine, source);
    // All rows share this one test, so a row that does not compile ends the loop, and the
    // expression in the message tells which one it was.
    ASSERT_TRUE(outcome.compiled) << c.expression << "\n" << outcome.compileText.toStdString();
    EXPECT_TRUE(outcome.result.IsOk())
        << c.expression << ": " << outcome.result.OutcomeText().toStdString();
    EXPECT_EQ(outcome.output.toStdString(), c.output) << c.expression;
  }
}

TEST(PascalRtlTest, RegionalSeparatorsApplyToNumberTexts) {
  // Decimal comma, thousands point and a point between the parts of a time. The script still
  // writes 2.5 and 1234.5, as number literals in source do not follow these settings; texts do, so
  // '1,25' is read as 1.25 and the Variant '1,5' times 2 gives 3.
  const test::ScopedSeparators separators(QLatin1Char(','), QLatin1Char('.'), QLatin1Char('.'));
  const test::TScriptOutcome outcome = test::RunScript(QStringLiteral(
      "var v: Variant; begin v := '1,5'; WriteLn(FloatToStr(2.5), ' ', StrToFloat('1,25') * 2, ' "
      "', "
      "Format('%.2f %n', [3.5, 1234.5]), ' ', FormatFloat('#,##0.0', 1234.5), ' ', v * 2, ' ', "
      "TimeToStr(EncodeTime(1, 2, 3, 0))); end."));
  ASSERT_TRUE(outcome.compiled) << outcome.compileText.toStdString();
  EXPECT_EQ(outcome.output.toStdString(), "2,5 2,5 3,50 1.234,50 1.234,5 3 01.02.03");
}

TEST(PascalRtlTest, ConversionFailuresRaiseConvertErrors) {
  // The calls compile and fail only when run. Format names the specifier that failed, not the
  // whole text: '%s %s' with one argument reports '%s'. Day 2958465 is 31 December 9999, so
  // 2958466 is the first value past the calendar. Increments that leave the range, as in
  // IncYear(0, 2000000000), report a date encode error instead of quoting a value.
  const struct {
    const char* call;
    const char* message;
  } cases[] = {
      {"StrToFloat('x')", "'x' is not a valid floating point value"},
      {"StrToBool('maybe')", "'maybe' is not a valid boolean value"},
      {"StrToDate('31/31/2020')", "'31/31/2020' is not a valid date"},
      {"EncodeDate(2023, 2, 29)", "Invalid argument to date encode"},
      {"Format('%d', ['x'])", "Format '%d' invalid or incompatible with argument"},
      {"Format('%s %s', ['x'])", "Format '%s' invalid or incompatible with argument"},
      // Date-times outside the calendar have no date to show or count with.
      {"DateToStr(1e300)", "'1E300' is not a valid date and time"},
      {"FormatDateTime('yyyy', -1e18)", "'-1E18' is not a valid date and time"},
      {"YearOf(0 / 0)", "'NAN' is not a valid date and time"},
      {"TimeToStr(2958466)", "'2958466' is not a valid date and time"},
      {"DateTimeToUnix(1e300)", "'1E300' is not a valid date and time"},
      {"HoursBetween(1e300, 0)", "'1E300' is not a valid date and time"},
      {"IncSecond(0, 9223372036854775807)", "Invalid argument to date encode"},
      {"IncYear(0, 2000000000)", "Invalid argument to date encode"},
  };
  for (const auto& c : cases) {
    // The script catches EConvertError alone, so an exception of an unrelated class would not
    // print its message and the row would fail. E.Message carries no position, unlike the outcome
    // texts of uncaught errors.
    const test::TScriptOutcome outcome =
        test::RunScript(QStringLiteral("begin\n  try WriteLn(%1); except on E: EConvertError do "
                                       "WriteLn(E.Message); end;\nend.")
                            .arg(QString::fromUtf8(c.call)));
    ASSERT_TRUE(outcome.compiled) << c.call << outcome.compileText.toStdString();
    EXPECT_EQ(outcome.output.toStdString(), c.message) << c.call;
  }
}

TEST(PascalRtlTest, EveryDeclarationRegisters) {
  // Starts from the system library and adds the routines to a local object, so the registration is
  // tested without compiling a script.
  TPascalLibrary library(PascalSystemLibrary());
  // Comparing with an empty list, instead of testing for emptiness, makes gtest print the returned
  // entries on failure.
  EXPECT_EQ(RegisterPascalRtl(library), QStringList());
}

}  // namespace
}  // namespace kp
