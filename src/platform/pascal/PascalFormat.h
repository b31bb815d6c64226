// Text forms of the Pascal run-time library: FloatToStr, Format, FormatFloat and the date-time
// texts, with the regional separators of kp::FormatSettings().
#pragma once

#include <QString>

#include <vector>

namespace kp {

class TPascalValue;

// The short date and time forms of DateToStr, TimeToStr and StrToDate ('/' in a date format
// stands for kPascalDateSeparator, ':' for the regional time separator).
inline constexpr char16_t kPascalDateSeparator = u'-';
inline const QString kPascalShortDateFormat = QStringLiteral("yyyy/mm/dd");
inline const QString kPascalLongTimeFormat = QStringLiteral("hh:nn:ss");
// A TDateTime counts days; its fraction is the time of day.
inline constexpr qint64 kPascalMsPerDay = 86400000;

// Rounds half away from zero to `decimals` places of the value's 15-digit decimal form, so
// 2.345 gives 2.35 although its binary form lies just below.
double PascalRoundDecimal(double value, int decimals);
// Shortest text that reads back as the value (15 significant digits), "1.5E-5" style exponents.
QString PascalFloatToStr(double value);
// Delphi's Format: %d %u %e %f %g %n %m %s %x %p with index, '-', width and precision ('*'
// takes them from the arguments). Raises kp::EConvertError for a bad format or argument.
QString PascalFormat(const QString& format, const std::vector<TPascalValue>& args);
// FormatFloat: '0', '#', '.', ',', 'E+'/'E-', quoted literals and up to three ';' sections.
QString PascalFormatFloat(const QString& format, double value);
// FormatDateTime: y m d h n s z, ddd/dddd and mmm/mmmm (English names), am/pm, 'c', quoted
// literals, '/' and ':'.
QString PascalFormatDateTime(const QString& format, double dateTime);
// StrToDate/StrToTime/StrToDateTime: numbers in the order of the short formats; false when the
// text is no date or time.
bool PascalTryStrToDateTime(const QString& text, bool wantDate, bool wantTime, double& value);
// Day count since 1899-12-30 from a calendar date (false when the date does not exist).
bool PascalTryEncodeDate(int year, int month, int day, double& value);
bool PascalTryEncodeTime(int hour, int minute, int second, int ms, double& value);
// Decoding and formatting raise kp::EConvertError for a date-time outside the years 1 to 9999
// (and for NaN or an infinity).
void PascalDecodeDate(double dateTime, int& year, int& month, int& day);
void PascalDecodeTime(double dateTime, int& hour, int& minute, int& second, int& ms);
// Raises as decoding does; PascalDateTimeToMs gives whole milliseconds since 1899-12-30.
void PascalCheckDateTime(double dateTime);
qint64 PascalDateTimeToMs(double dateTime);

}  // namespace kp
