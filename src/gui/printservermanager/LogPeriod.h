// The period list of the two log windows (the print-server manager's Log page and the print
// history): its entries, the begin of each, and the bound texts the filters compare.
#pragma once

#include <QDate>
#include <QDateTime>
#include <QStringList>
#include <QTime>

namespace kp {

// "Last 5 minutes" ... "Last year", then "Custom period" (the last entry).
QStringList LogPeriodEntries();
inline bool IsCustomLogPeriod(int entry) { return entry == LogPeriodEntries().size() - 1; }
// now minus the entry's span; now for the custom entry.
QDateTime LogPeriodBegin(int entry, const QDateTime& now);
// The date of the date picker with the time of day of the time picker, as ISO 8601 text with
// the local time-zone offset.
QString LogBoundText(const QDate& date, const QTime& time);

}  // namespace kp
