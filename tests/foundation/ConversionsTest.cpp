/*
 * Checks the conversions between text and numbers, booleans, dates, colours, versions and column
 * letters, mostly as tables of inputs run through one loop. The lenient readers make the best of
 * odd text and raise only on request, while the strict ones report a refusal and leave the output
 * alone. Number and date results depend on the separators and time zone in force, so those tests
 * set a scoped value first and keep it alive during the calls. Expected dates come from `Dt`,
 * which works in local time.
 */
#include "foundation/Conversions.h"
#include "foundation/Exceptions.h"
#include "foundation/FormatSettings.h"
#include "support/ScopedEnvironment.h"

#include <QDateTime>
#include <QTimeZone>
#include <QVariant>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>

namespace kp {
namespace {

using test::ScopedSeparators;
using test::ScopedTimeZone;

// Takes the fields as local wall-clock time. The resulting number stands for that clock reading
// and not for an instant, which is why the same value means different instants in Oslo and Lisbon
// further down.
TDateTime Dt(int y, int m, int d, int h = 0, int n = 0, int s = 0, int ms = 0) {
  return QDateTimeToDateTime(QDateTime(QDate(y, m, d), QTime(h, n, s, ms), Qt::LocalTime));
}

// Text that reads as a number is taken as it stands, with `$` and `0x` for hexadecimal. Otherwise
// the digits are gathered and the rest dropped, so "12abc34" gives 1234, and "1 234,56 kg" gives
// 123456 because the comma is no decimal mark here. A minus directly before the digits counts, as
// in "abc-7x".
TEST(LenientIntegers, ReadPlainThenRebuilt) {
  struct Case {
    const char* text;
    qint64 expected32;
    qint64 expected64;
  };
  const Case cases[] = {
      {"", 0, 0},
      {"42", 42, 42},
      {"  -17", -17, -17},
      {"$1F", 31, 31},
      {"0x1f", 31, 31},
      {"12abc34", 1234, 1234},
      {"--5", -5, -5},
      {"abc", 0, 0},
      {"1 234,56 kg", 123456, 123456},
      {"-12.5", -125, -125},
      {"abc-7x", -7, -7},
      {"99999999999", 0, 99999999999LL},
      {"2147483647", 2147483647, 2147483647},
      {"-2147483648", -2147483648LL, -2147483648LL},
  };
  // A number too large for 32 bits becomes 0 and is not cut to its low bits: 99999999999 reads as
  // 0 in the first call and whole in the second.
  for (const auto& c : cases) {
    EXPECT_EQ(StrToIntLenient(c.text, false), c.expected32) << c.text;
    EXPECT_EQ(StrToInt64Lenient(c.text, false), c.expected64) << c.text;
  }
}

// The fraction is cut towards zero before the range is judged, so 2147483647.9 still fits 32 bits
// and 2147483648.0 does not. For 64 bits the limits are lopsided: -2^63 fits, 2^63 is one too
// many. NaN and infinity do not fit.
TEST(LenientIntegers, NumbersFromOutsideAreRangeChecked) {
  struct Case {
    double value;
    bool fits32;
    int expected32;
    bool fits64;
    qint64 expected64;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const Case cases[] = {
      {7.9, true, 7, true, 7},
      {-7.9, true, -7, true, -7},
      {2147483647.9, true, 2147483647, true, 2147483647},
      {2147483648.0, false, 0, true, 2147483648LL},
      {-2147483648.9, true, -2147483647 - 1, true, -2147483648LL},
      {-2147483649.0, false, 0, true, -2147483649LL},
      {1e18, false, 0, true, 1000000000000000000LL},
      {9223372036854775808.0, false, 0, false, 0},
      {-9223372036854775808.0, false, 0, true, std::numeric_limits<qint64>::min()},
      {1e300, false, 0, false, 0},
      {nan, false, 0, false, 0},
      {-inf, false, 0, false, 0},
  };
  for (const Case& c : cases) {
    int i = 0;
    qint64 l = 0;
    EXPECT_EQ(TryFloatToInt(c.value, i), c.fits32) << c.value;
    EXPECT_EQ(i, c.expected32) << c.value;  // left alone when it does not fit
    EXPECT_EQ(TryFloatToInt64(c.value, l), c.fits64) << c.value;
    EXPECT_EQ(l, c.expected64) << c.value;
  }
}

// Raising covers both text without digits and a value out of range. The 64-bit reader has room for
// 99999999999 and so does not raise where the 32-bit one does.
TEST(LenientIntegers, RaiseOnlyWhenAsked) {
  EXPECT_THROW(StrToIntLenient("abc", true), EConvertError);
  EXPECT_THROW(StrToIntLenient("99999999999", true), EConvertError);
  EXPECT_NO_THROW(StrToIntLenient("abc", false));
  EXPECT_EQ(StrToInt64Lenient("99999999999", true), 99999999999LL);
}

// The words true and false are read in either case and with blanks around them; other text goes by
// its number, non-zero being true. 4294967296 is 2^32, whose low 32 bits are zero, so it comes out
// true only when the number is not cut to 32 bits. "x1" yields the digit 1, "yes" yields none.
TEST(LenientBooleans, Table) {
  struct Case {
    const char* text;
    bool expected;
  };
  const Case cases[] = {{" true ", true}, {"FALSE", false},     {"0", false},
                        {"-3", true},     {"4294967296", true}, {"yes", false},
                        {"", false},      {"n/a", false},       {"x1", true}};
  for (const auto& c : cases) EXPECT_EQ(StrToBoolLenient(c.text, false), c.expected) << c.text;
}

// The strict reading refuses what the lenient one reads as false or digs digits out of.
TEST(StrictBooleans, TrueFalseOrANumber) {
  struct Case {
    const char* text;
    bool read;
    bool expected;
  };
  const Case cases[] = {{" TRUE ", true, true}, {"false", true, false}, {"0", true, false},
                        {"-3", true, true},     {"yes", false, false},  {"", false, false},
                        {"x1", false, false},   {"1e3", true, true}};
  for (const auto& c : cases) {
    // Starting from the opposite of the expected value means an accepted text has to write its
    // result, and a refused one shows up if it writes false.
    bool value = !c.expected;
    EXPECT_EQ(TryStrToBool(c.text, value), c.read) << c.text;
    EXPECT_EQ(value, c.read ? c.expected : !c.expected) << c.text;  // untouched when refused
  }
}

// A boolean and a text holding digits do not count as numbers, although QVariant could convert
// both. The three yes-or-no questions have to agree with the kind for the same value.
TEST(VariantNumbers, KindsOfEveryWidth) {
  struct Case {
    QVariant value;
    TVariantNumber kind;
  };
  const Case cases[] = {{QVariant(1), vnSigned},
                        {QVariant(qint64(-5)), vnSigned},
                        {QVariant::fromValue<short>(3), vnSigned},
                        {QVariant(1u), vnUnsigned},
                        {QVariant(quint64(5)), vnUnsigned},
                        {QVariant::fromValue<uchar>(7), vnUnsigned},
                        {QVariant(1.5), vnFloat},
                        {QVariant(1.5f), vnFloat},
                        {QVariant(true), vnNone},
                        {QVariant(QStringLiteral("1")), vnNone},
                        {QVariant(), vnNone}};
  for (const auto& c : cases) {
    // The type name of an invalid QVariant is a null pointer, from which a std::string must not be
    // built.
    const std::string name = c.value.metaType().name() ? c.value.metaType().name() : "invalid";
    EXPECT_EQ(VariantNumberKind(c.value), c.kind) << name;
    EXPECT_EQ(VariantIsNumber(c.value), c.kind != vnNone) << name;
    EXPECT_EQ(VariantIsInteger(c.value), c.kind == vnSigned || c.kind == vnUnsigned) << name;
    EXPECT_EQ(VariantIsFloat(c.value), c.kind == vnFloat) << name;
  }
}

// When both marks occur, the later one is the decimal mark whatever the region, so "1.234,5" and
// "1,234.5" are both 1234.5. Unlike the integer reader, this one stops where the number ends:
// "1x5" is 1, not 15. Words before the number are skipped.
TEST(LenientFloats, CommaDecimalRegion) {
  ScopedSeparators separators(',', '.');
  struct Case {
    const char* text;
    double expected;
  };
  const Case cases[] = {{"", 0},
                        {"1.234,5", 1234.5},
                        {"1,234.5", 1234.5},
                        {"3.5", 3.5},
                        {"12 kg", 12},
                        {"1E3", 1000},
                        {"1x5", 1},
                        {"-2,25", -2.25},
                        {"1.234.567,89", 1234567.89},
                        {"Price: 1.234,50 EUR", 1234.5},
                        {"abc", 0}};
  for (const auto& c : cases)
    EXPECT_DOUBLE_EQ(StrToFloatLenient(c.text, false), c.expected) << c.text;
  EXPECT_THROW(StrToFloatLenient("abc", true), EConvertError);
}

// A lone comma is read as the decimal mark although it groups thousands in this region, so "3,5"
// is 3.5. Repeated commas group, as in "1,234,567.89".
TEST(LenientFloats, PointDecimalRegion) {
  ScopedSeparators separators('.', ',');
  struct Case {
    const char* text;
    double expected;
  };
  const Case cases[] = {{"3,5", 3.5}, {"3.5", 3.5}, {"1,234,567.89", 1234567.89}, {"-1e-2", -0.01}};
  for (const auto& c : cases)
    EXPECT_DOUBLE_EQ(StrToFloatLenient(c.text, false), c.expected) << c.text;
}

TEST(Dates, IsoAndFallbackReading) {
  ScopedTimeZone tz("CET-1CEST,M3.5.0,M10.5.0/3");  // UTC+2 in May
  // The second argument chooses between local time (false) and UTC (true). At UTC+2, "10:00:00Z"
  // gives 12:00 local or 10:00 UTC, and "10:00:00+02:00" gives 10:00 local or 8:00 UTC.
  EXPECT_DOUBLE_EQ(TextToDateTime("2024-05-01", false), Dt(2024, 5, 1));
  EXPECT_DOUBLE_EQ(TextToDateTime("2024-05-01T10:00:00Z", false), Dt(2024, 5, 1, 12));
  EXPECT_DOUBLE_EQ(TextToDateTime("2024-05-01T10:00:00Z", true), Dt(2024, 5, 1, 10));
  EXPECT_DOUBLE_EQ(TextToDateTime("2024-05-01T10:00:00+02:00", true), Dt(2024, 5, 1, 8));
  EXPECT_DOUBLE_EQ(TextToDateTime("2024-05-01T10:00:00+02:00", false), Dt(2024, 5, 1, 10));
  // The unit is a day, so 1e-9 is about 0.09 ms: the milliseconds have to be right, while rounding
  // in the double is let through.
  EXPECT_NEAR(TextToDateTime("2024-05-01T10:20:30.123", false), Dt(2024, 5, 1, 10, 20, 30, 123),
              1e-9);
  // Single-digit months, days and hours are read by the fallback. It goes down to the minute, so
  // 10:20:30.5 becomes 10:20.
  EXPECT_DOUBLE_EQ(TextToDateTime("2024-5-1 9:05", false), Dt(2024, 5, 1, 9, 5));
  EXPECT_DOUBLE_EQ(TextToDateTime("2024-05-01 10:20:30.5", false), Dt(2024, 5, 1, 10, 20));
  // What cannot be read gives 0 without raising: an hour of 25, a day-first date, an empty text
  // and a day that the month does not have.
  EXPECT_EQ(TextToDateTime("2024-05-01 25:00", false), 0);
  EXPECT_EQ(TextToDateTime("01.05.2024", false), 0);
  EXPECT_EQ(TextToDateTime("", false), 0);
  EXPECT_EQ(TextToDateTime("2024-02-30", false), 0);
}

// The flags are date only, milliseconds and ISO form, in that order. The ISO form carries
// milliseconds even with the second flag off, and its offset follows the date: +02:00 in May,
// +01:00 in January.
TEST(Dates, Formatting) {
  ScopedTimeZone tz("CET-1CEST,M3.5.0,M10.5.0/3");
  const TDateTime v = Dt(2024, 5, 1, 9, 5, 7, 42);
  EXPECT_EQ(FormatDateTimeText(true, false, false, v), "2024-05-01");
  EXPECT_EQ(FormatDateTimeText(false, false, false, v), "2024-05-01 09:05:07");
  EXPECT_EQ(FormatDateTimeText(false, true, false, v), "2024-05-01 09:05:07.042");
  EXPECT_EQ(FormatDateTimeText(false, false, true, v), "2024-05-01T09:05:07.042+02:00");
  EXPECT_EQ(FormatDateTimeText(false, false, true, Dt(2024, 1, 1)),
            "2024-01-01T00:00:00.000+01:00");
  // 0 stands for no date and is written as an empty text, matching the reader, which returns 0 for
  // an empty text.
  for (bool iso : {false, true})
    for (bool dateOnly : {false, true}) EXPECT_EQ(FormatDateTimeText(dateOnly, true, iso, 0), "");
  {
    // The third separator takes the place of the colons in the time; the hyphens of the date stay.
    ScopedSeparators separators('.', ',', '.');
    EXPECT_EQ(FormatDateTimeText(false, true, false, v), "2024-05-01 09.05.07.042");
  }
  {
    // `Dt` is called inside this scope, so its value is 10:00 in UTC. A zero offset is written as
    // Z, not as +00:00.
    ScopedTimeZone utc("UTC0");
    EXPECT_EQ(FormatDateTimeText(false, false, true, Dt(2024, 5, 1, 10)),
              "2024-05-01T10:00:00.000Z");
  }
  // The ISO form reads back as the same value.
  EXPECT_NEAR(TextToDateTime(FormatDateTimeText(false, false, true, v), false), v, 1e-9);
}

TEST(Dates, DayEndAndUnixSeconds) {
  // The date is kept and the time becomes the last whole second of that day. Negative values give
  // 0.
  EXPECT_DOUBLE_EQ(DayEndTime(Dt(2024, 5, 1, 13, 30)), Dt(2024, 5, 1, 23, 59, 59));
  EXPECT_EQ(DayEndTime(-1), 0);
  EXPECT_EQ(DayEndTime(-5.5), 0);
  // The count starts at `kUnixDateDelta` and one day adds 86400 seconds. Day 1000 lies before that
  // start and gives 0, not a negative count.
  EXPECT_EQ(DateTimeToUnixSeconds(kUnixDateDelta), 0);
  EXPECT_EQ(DateTimeToUnixSeconds(kUnixDateDelta + 1), 86400);
  EXPECT_EQ(DateTimeToUnixSeconds(1000), 0);
  EXPECT_EQ(DateTimeToUnixSeconds(1e300), 0);  // no second count of its own
  // Beyond 2038 the value is still exact (64-bit arithmetic).
  const TDateTime y2100 = QDate(2100, 1, 1).toJulianDay() - QDate(1899, 12, 30).toJulianDay();
  // 47482 days after the start of 1970, times 86400, is 4102444800, which is more than a signed
  // 32-bit number holds.
  EXPECT_EQ(DateTimeToUnixSeconds(y2100), 4102444800LL);
}

// The conversion to a local time keeps its last result: values taken in turn, a value that is no
// date and a change of the time zone each give their own.
TEST(Dates, LocalTimesOfValuesInTurn) {
  const ScopedTimeZone oslo("Europe/Oslo");
  const TDateTime morning = Dt(2024, 5, 1, 9, 30);
  const TDateTime evening = Dt(2024, 5, 2, 21, 15);
  // The second round asks for the first value again after the other one has taken its place as the
  // last result.
  for (int round = 0; round < 2; ++round) {
    EXPECT_EQ(DateTimeToQDateTime(morning), QDateTime(QDate(2024, 5, 1), QTime(9, 30)));
    EXPECT_EQ(DateTimeToQDateTime(evening), QDateTime(QDate(2024, 5, 2), QTime(21, 15)));
  }
  EXPECT_FALSE(DateTimeToQDateTime(std::numeric_limits<double>::quiet_NaN()).isValid());
  const qint64 inOslo = DateTimeToQDateTime(morning).toMSecsSinceEpoch();
  {
    const ScopedTimeZone lisbon("Europe/Lisbon");
    // 9:30 on the clock in Lisbon comes one hour after 9:30 in Oslo, hence 3600 * 1000 ms. A kept
    // result that ignored the change of zone would give 0.
    EXPECT_EQ(DateTimeToQDateTime(morning).toMSecsSinceEpoch() - inOslo, 3600 * 1000);
  }
  // With the inner zone gone, Oslo applies again, and the result made for Lisbon must not be
  // reused.
  EXPECT_EQ(DateTimeToQDateTime(morning).toMSecsSinceEpoch(), inOslo);
}

// Ties go to the even multiple: with step 10, 25 is 2.5 steps and gives 20, while 35 is 3.5 steps
// and gives 40. A step that is no number counts as 1, so 2.5 gives 2. The step may use a comma and
// have blanks around it. 1.005 is stored slightly below its written value and so gives 1.
TEST(Rounding, Steps) {
  struct Case {
    const char* step;
    double value;
    double expected;
  };
  const Case cases[] = {{"0.5", 2.74, 2.5},   {"0,5", 2.75, 3},     {"0.5", 2.2, 2},
                        {"0.5", -2.7, -2},    {"unknown", 2.5, 2},  {"1", 3.5, 4},
                        {"10", 25, 20},       {"10", 35, 40},       {"0.01", 1.005, 1},
                        {" 0,1 ", 2.25, 2.2}, {"1000", 1500, 2000}, {"0.001", 1.2344, 1.234}};
  for (const auto& c : cases)
    EXPECT_NEAR(RoundToStep(c.step, c.value), c.expected, 1e-9) << c.step << " " << c.value;
  EXPECT_TRUE(std::isnan(RoundToStepValue(1, std::nan(""))));
}

TEST(SmallValues, VersionsColoursColumns) {
  // The number is major * 100 + minor: 2634 is 26 and 34. The minor part is written without a
  // leading zero, so 2605 becomes "26.5". There are two parts, so part 2 gives -1.
  EXPECT_EQ(VersionToText(2634, true), "26.34");
  EXPECT_EQ(VersionToText(2605, true), "26.5");
  EXPECT_EQ(VersionToText(2650, false), "26");
  EXPECT_EQ(GetVersionPart(2634, 0), 26);
  EXPECT_EQ(GetVersionPart(2634, 1), 34);
  EXPECT_EQ(GetVersionPart(2634, 2), -1);

  // HTML writes red first, while the number keeps red in its lowest byte: FF8000 becomes 0x0080FF.
  // Empty text means no colour and ignores the default; malformed text, including the three-digit
  // form, returns the default.
  EXPECT_EQ(HTMLColorToColor("#FF8000", 0), 0x0080FFu);
  EXPECT_EQ(HTMLColorToColor("ff8000", 0), 0x0080FFu);
  EXPECT_EQ(HTMLColorToColor("", 0x123456), clNone);
  EXPECT_EQ(HTMLColorToColor("#GG0000", 0x123456), 0x123456u);
  EXPECT_EQ(HTMLColorToColor("#FFF", 0x123456), 0x123456u);
  // The way back gives lower-case digits and drops the top byte, so 0xAB0080FF is written like
  // 0x0080FF.
  EXPECT_EQ(ColorToHTMLColor(0x0080FF), "#ff8000");
  EXPECT_EQ(ColorToHTMLColor(0xAB0080FF), "#ff8000");
  EXPECT_EQ(ColorToHTMLColor(clNone), "");

  struct Case {
    qint64 n;
    const char* letters;
  };
  // Column letters have no zero digit: after Z (26) comes AA (27), and ZZ is 26 * 26 + 26 = 702,
  // so 703 needs a third letter. Zero and negative numbers have no column and give an empty text.
  const Case cases[] = {{0, ""},    {-3, ""},    {1, "A"},    {26, "Z"},
                        {27, "AA"}, {702, "ZZ"}, {703, "AAA"}};
  for (const auto& c : cases) EXPECT_EQ(NumberToColumnLetters(true, c.n), c.letters) << c.n;
  EXPECT_EQ(NumberToColumnLetters(false, 28), "ab");
}

}  // namespace
}  // namespace kp
