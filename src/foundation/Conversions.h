// Lenient text-to-value conversions and the small value routines that belong with them.
#pragma once

#include <QString>

#include <cstdint>

class QDate;
class QDateTime;
class QTime;
class QVariant;

namespace kp {

// Day count since 1899-12-30; the fraction is the time of day.
using TDateTime = double;
// 32-bit colour: red in the lowest byte, then green, then blue.
using TColor = std::uint32_t;
inline constexpr TColor clNone = 0x1FFFFFFF;
// Day count of 1970-01-01 00:00.
inline constexpr double kUnixDateDelta = 25569.0;

int StrToIntLenient(const QString& text, bool raiseOnError = false);
qint64 StrToInt64Lenient(const QString& text, bool raiseOnError = false);
// "true"/"false" in any letter case, otherwise the lenient integer reading, not 0 being true:
// every text reads ("yes", "n/a" and the empty text as false).
bool StrToBoolLenient(const QString& text, bool raiseOnError = false);
double StrToFloatLenient(const QString& text, bool raiseOnError = false);

// Strict readers: optional blanks and sign, decimal digits, or '$1F' / '0x1F'. False on failure.
bool TryStrToInt(const QString& text, int& value);
bool TryStrToInt64(const QString& text, qint64& value);
// Standard floating-point literal with the given decimal separator.
bool TryStrToFloat(const QString& text, QChar decimalSeparator, double& value);
// "true"/"false" in any letter case, or a number with the regional decimal separator (not 0 is
// true); blanks around it allowed. False for any other text.
bool TryStrToBool(const QString& text, bool& value);
// A number from outside (a file, a script, a spreadsheet) as an integer, cut toward zero as a
// plain conversion would; false for NaN, infinities and values whose whole part does not fit.
bool TryFloatToInt(double value, int& result);
bool TryFloatToInt64(double value, qint64& result);

TDateTime TextToDateTime(const QString& text, bool keepUTC, bool assumeZoned = false);
QString FormatDateTimeText(bool dateOnly, bool withMilliseconds, bool iso, TDateTime value);
TDateTime DayEndTime(TDateTime value);
qint64 DateTimeToUnixSeconds(TDateTime value);

double RoundToStep(const QString& stepText, double value);
double RoundToStepValue(int stepCode, double value);

// The kind of number a variant holds; vnNone for every other value (also Booleans and texts).
enum TVariantNumber { vnNone, vnSigned, vnUnsigned, vnFloat };
TVariantNumber VariantNumberKind(const QVariant& value);
// An integer or floating-point number of any width.
inline bool VariantIsNumber(const QVariant& value) { return VariantNumberKind(value) != vnNone; }
inline bool VariantIsInteger(const QVariant& value) {
  const TVariantNumber kind = VariantNumberKind(value);
  return kind == vnSigned || kind == vnUnsigned;
}
inline bool VariantIsFloat(const QVariant& value) { return VariantNumberKind(value) == vnFloat; }

inline int BoolToInt(bool value) { return value ? 1 : 0; }
inline bool IntToBool(int value) { return value != 0; }
inline QString BoolToText(bool value) {
  return value ? QStringLiteral("true") : QStringLiteral("false");
}

int GetVersionPart(int version, int part);
QString VersionToText(int version, bool withMinor);

TColor HTMLColorToColor(const QString& text, TColor defaultColor);
QString ColorToHTMLColor(TColor color);

QString NumberToColumnLetters(bool upperCase, qint64 n);

// Date-time helpers shared by the routines above and their callers.
TDateTime NowDateTime();
TDateTime QDateTimeToDateTime(const QDateTime& value);  // local wall-clock value
QDateTime DateTimeToQDateTime(TDateTime value);         // as local time
// Day count from a calendar date and time of day, and back; a negative day count carries the
// time of day as a positive fraction below it. Decoding fails for values out of range.
TDateTime EncodeDateTime(const QDate& date, const QTime& time);
bool DecodeDateTime(TDateTime value, QDate& date, QTime& time);

}  // namespace kp
