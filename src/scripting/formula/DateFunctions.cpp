/*
 * Reads dates from numbers or texts and shifts them by a period. Both functions work on a day
 * count whose whole part numbers the days from 30 December 1899, and finish through MakeDateValue,
 * which may refuse the count. Input that cannot be read leaves the result unset; an unknown period
 * unit is the one case reported as an error value.
 */
#include "scripting/formula/DateFunctions.h"

#include "foundation/Conversions.h"
#include "scripting/formula/FormulaValue.h"

#include <QDateTime>

#include <cmath>
#include <cstdlib>

namespace kp {

namespace {

constexpr qint64 kMsPerDay = 86400000;
const qint64 kJulianDayOfDayZero = QDate(1899, 12, 30).toJulianDay();

// Milliseconds since day zero of the wall-clock date and time, and back.
qint64 ToMilliseconds(const QDate& date, const QTime& time) {
  return (date.toJulianDay() - kJulianDayOfDayZero) * kMsPerDay + time.msecsSinceStartOfDay();
}

bool FromMilliseconds(qint64 ms, TDateTime& dayCount) {
  // Division rounds toward zero, so a moment before day zero needs a borrow: -3600000 ms gives day
  // 0 and rest -3600000, corrected to day -1 and 82800000, which is 23:00 on 29 December 1899.
  qint64 days = ms / kMsPerDay;
  qint64 rest = ms % kMsPerDay;
  if (rest < 0) {
    rest += kMsPerDay;
    --days;
  }
  const QDate date = QDate::fromJulianDay(days + kJulianDayOfDayZero);
  if (!date.isValid()) return false;
  dayCount = EncodeDateTime(date, QTime::fromMSecsSinceStartOfDay(static_cast<int>(rest)));
  return true;
}

}  // namespace

void EvalDate(TFunctionCall& call) {
  TDateTime dayCount = 0;
  if (call.ValueType() == ptFloat) {
    if (!TryVariantToFloat(call.Value(), dayCount)) return;
  } else {
    QString text;
    if (!TryValueText(call.Value(), text)) return;
    // A blank text skips both readers and goes on with day count 0.
    if (!text.trimmed().isEmpty() && !TryLocaleTextToDateTime(text, dayCount)) {
      // The lenient reader gives 0 for a text that no form reads.
      dayCount = TextToDateTime(text, false, false);
      if (dayCount == 0) return;
    }
  }
  QVariant date;
  if (MakeDateValue(dayCount, date)) call.SetResult(date, ptDate);
}

void EvalAddPeriod(TFunctionCall& call) {
  double start = 0;
  double amount = 0;
  const bool startRead = call.ValueType() == ptDate
                             ? TryVariantToFloat(call.Value(), start)
                             : TryNumberOfValue(call.Value(), call.ValueType(), start);
  if (!startRead || !call.HasArg(0) || !TryNumberOfValue(call.Arg(0), call.ArgType(0), amount))
    return;
  // The sign flips the amount whatever it was, so "-" with an amount of -3 shifts forward by 3.
  QString sign;
  if (call.HasArg(2) && TryValueText(call.Arg(2), sign) && sign == QLatin1String("-"))
    amount = -amount;
  // Fractions of a step are dropped: 1.9 with DAY moves one day.
  const double steps = std::trunc(amount);
  // Beyond this every unit leaves the calendar.
  if (!std::isfinite(steps) || std::fabs(steps) > 1e9) return;
  // The limit also keeps the product below within 64 bits: 1e9 weeks are about 6.05e17 ms.
  const auto k = static_cast<qint64>(steps);

  QString unit;
  if (call.HasArg(1)) TryValueText(call.Arg(1), unit);
  qint64 months = 0;
  qint64 msPerStep = 0;
  if (unit == QLatin1String("YEAR"))
    months = 12 * k;
  else if (unit == QLatin1String("MONTH"))
    months = k;
  else if (unit == QLatin1String("WEEK"))
    msPerStep = 7 * kMsPerDay;
  else if (unit == QLatin1String("DAY"))
    msPerStep = kMsPerDay;
  else if (unit == QLatin1String("HOUR"))
    msPerStep = 3600000;
  else if (unit == QLatin1String("MINUTE"))
    msPerStep = 60000;
  else if (unit == QLatin1String("SECOND"))
    msPerStep = 1000;
  else {
    // Units are matched exactly; any other text is an error, not a date.
    call.SetResult(QString(QStringLiteral("Wrong period unit=\"") + unit + u'"'), ptError);
    return;
  }

  QDate date;
  QTime time;
  if (!DecodeDateTime(start, date, time)) return;
  TDateTime result = 0;
  // Zero marks YEAR and MONTH, which have no fixed length and go through the calendar: 31 January
  // plus one MONTH is the last day of February. The other units add milliseconds, so 23:30 plus
  // one HOUR carries into the next day.
  if (msPerStep == 0) {
    // This bound, 10000 years, keeps the cast to int below within range.
    if (std::llabs(months) > 120000) return;
    // The day of the month is kept, or the last day of a shorter month taken.
    const QDate shifted = date.addMonths(static_cast<int>(months));
    if (!shifted.isValid()) return;
    result = EncodeDateTime(shifted, time);
  } else if (!FromMilliseconds(ToMilliseconds(date, time) + k * msPerStep, result)) {
    return;
  }
  QVariant value;
  if (MakeDateValue(result, value)) call.SetResult(value, ptDate);
}

}  // namespace kp
