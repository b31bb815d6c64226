/*
 * Keeps a process-wide list of feature usages, each a key with a UTC time, behind one mutex.
 * RegisterUsage appends when the user settings allow it, RecordedUsages copies the list, and
 * TakeUsages hands it over and leaves it empty.
 */
#include "model/UsageInfo.h"

#include "foundation/LogSaver.h"
#include "model/AppSettings.h"

#include <QDateTime>

#include <mutex>
#include <utility>

namespace kp {

namespace {

std::mutex usageListLock;  // guards UsageList()

std::vector<TUsageInfo>& UsageList() {
  static std::vector<TUsageInfo> list;
  return list;
}

}  // namespace

void RegisterUsage(const QString& featureKey, bool forceLog) {
  try {
    const TAppSettings* settings = AppSettings();
    const bool debug = settings && settings->UserSettings.LogLevel == llDebug;
    if (forceLog || debug) AddToLog(QStringLiteral("Feature used: ") + featureKey, lmtInfo);
    // Logging comes before this check, so with forceLog a usage is logged even when it is not
    // recorded.
    if (!settings || !settings->UserSettings.SendUsageInfo) return;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const TDateTime utc = EncodeDateTime(now.date(), now.time());
    std::lock_guard lock(usageListLock);
    UsageList().push_back({featureKey, utc});
  } catch (...) {
    // recording a usage never disturbs the feature
  }
}

std::vector<TUsageInfo> RecordedUsages() {
  std::lock_guard lock(usageListLock);
  return UsageList();
}

std::vector<TUsageInfo> TakeUsages() {
  std::lock_guard lock(usageListLock);
  // Hand-over and reset share one lock, so a usage registered meanwhile is neither lost nor taken
  // twice.
  return std::exchange(UsageList(), {});
}

}  // namespace kp
