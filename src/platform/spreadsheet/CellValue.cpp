/*
 * Builds cell values, turns them into plain text and converts between day counts and calendar
 * parts. A Boolean shares the number field and an error code the text field, so the type decides
 * how a field is read. Both calendar conversions count from the same epoch day.
 */
#include "platform/spreadsheet/CellValue.h"

#include "foundation/FormatSettings.h"

#include <QDate>

#include <cmath>

namespace kp {

namespace {

const qint64 kJulianDayOfEpoch = QDate(1899, 12, 30).toJulianDay();
constexpr qint64 kMsPerDay = 86400000;

}  // namespace

TCellValue TCellValue::Number(double value, bool date) {
  TCellValue v;
  v.type = TCellType::ctNumber;
  v.number = value;
  v.isDate = date;
  return v;
}

TCellValue TCellValue::Boolean(bool value) {
  TCellValue v;
  v.type = TCellType::ctBoolean;
  v.number = value ? 1 : 0;
  return v;
}

TCellValue TCellValue::Text(QString value) {
  TCellValue v;
  v.type = TCellType::ctText;
  v.text = std::move(value);
  return v;
}

TCellValue TCellValue::Error(QString code) {
  TCellValue v;
  v.type = TCellType::ctError;
  v.text = std::move(code);
  return v;
}

QString TCellValue::PlainText() const {
  switch (type) {
    case TCellType::ctEmpty:
      return {};
    case TCellType::ctNumber:
      return NumberToPlainText(number);
    case TCellType::ctBoolean:
      return number != 0 ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    case TCellType::ctText:
    case TCellType::ctError:
      return text;
  }
  return {};
}

QString NumberToPlainText(double value) {
  if (!std::isfinite(value)) return value != value ? QStringLiteral("NaN") : QStringLiteral("INF");
  if (value == 0) return QStringLiteral("0");  // also for -0
  // Fifteen digits hide binary rounding: 0.1 + 0.2 gives "0.3".
  QString text = QString::number(value, 'G', 15);
  // Qt writes "1.23E+15" already; only the decimal separator is regional.
  const QChar decimal = FormatSettings().decimalSeparator;
  if (decimal != '.') text.replace('.', decimal);
  return text;
}

TDateTime DateTimeFromParts(int year, int month, int day, int hour, int minute, double second) {
  const QDate date(year, month, day);
  // An invalid date gives 0, which is also the value of 1899-12-30 at midnight.
  if (!date.isValid()) return 0;
  const double days = static_cast<double>(date.toJulianDay() - kJulianDayOfEpoch);
  // 1900-01-01 12:00 gives 2 + 43200/86400 = 2.5. The time parts are not range-checked, so hour 24
  // adds a whole day.
  return days + (hour * 3600.0 + minute * 60.0 + second) / 86400.0;
}

bool DateTimeToParts(TDateTime value, int& year, int& month, int& day, int& hour, int& minute,
                     double& second) {
  // The bound keeps the product with kMsPerDay well inside qint64; the year check below is the
  // exact limit.
  if (!std::isfinite(value) || std::fabs(value) > 3.0e6) return false;
  // Rounding to whole milliseconds before splitting lets 59.9999 seconds carry into the minute
  // instead of showing as 60.
  const qint64 totalMs = std::llround(value * kMsPerDay);
  qint64 days = totalMs / kMsPerDay;
  qint64 ms = totalMs % kMsPerDay;
  // Division truncates toward zero, so a negative value needs a step back: -0.25 gives day 0 and
  // -21600000 ms, corrected to day -1 and 64800000 ms, which is 1899-12-29 18:00.
  if (ms < 0) {
    ms += kMsPerDay;
    --days;
  }
  const QDate date = QDate::fromJulianDay(kJulianDayOfEpoch + days);
  if (!date.isValid() || date.year() < 1 || date.year() > 9999) return false;
  year = date.year();
  month = date.month();
  day = date.day();
  hour = static_cast<int>(ms / 3600000);
  minute = static_cast<int>(ms / 60000 % 60);
  second = static_cast<double>(ms % 60000) / 1000.0;
  return true;
}

}  // namespace kp
