/*
 * Supplies the log windows' period names, the start time of a period and the text form of a bound.
 */
#include "gui/printservermanager/LogPeriod.h"

#include "foundation/Conversions.h"

namespace kp {

QStringList LogPeriodEntries() {
  return {QStringLiteral("Last 5 minutes"), QStringLiteral("Last hour"),
          QStringLiteral("Last day"),       QStringLiteral("Last 7 days"),
          QStringLiteral("Last 30 days"),   QStringLiteral("Last year"),
          QStringLiteral("Custom period")};
}

QDateTime LogPeriodBegin(int entry, const QDateTime& now) {
  // In the order of LogPeriodEntries, without the custom entry. Entry 3 goes back 7 * 86400 =
  // 604800 seconds; entry 6 (custom) and -1 (none chosen) fall outside and give now.
  static constexpr qint64 kSeconds[] = {5 * 60, 3600, 86400, 7 * 86400, 30 * 86400, 365 * 86400};
  if (entry < 0 || entry >= int(std::size(kSeconds))) return now;
  return now.addSecs(-kSeconds[entry]);
}

QString LogBoundText(const QDate& date, const QTime& time) {
  return FormatDateTimeText(false, false, true, QDateTimeToDateTime(QDateTime(date, time)));
}

}  // namespace kp
