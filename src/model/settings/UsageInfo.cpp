#include "model/settings/UsageInfo.h"

#include "foundation/Exceptions.h"
#include "foundation/LogSaver.h"
#include "foundation/ProgramCriticalSection.h"
#include "model/settings/AppSettings.h"

#include <QDateTime>

#include <utility>

namespace kp {

namespace {

// Guarded by the program-wide critical section.
std::vector<TUsageInfo>& UsageList() {
  static std::vector<TUsageInfo> list;
  return list;
}

}  // namespace

void RegisterUsage(const QString& featureKey, bool forceLog) {
  try {
    if (forceLog || IsDebugLogLevel())
      AddToLog(QStringLiteral("Feature used: ") + featureKey, lmtInfo);
    const TUserSettings* user = CurrentUserSettings();
    if (!user || !user->SendUsageInfo) return;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const TDateTime utc = EncodeDateTime(now.date(), now.time());
    TProgramLock lock(ProgramCriticalSection());
    std::vector<TUsageInfo>& list = UsageList();
    // A server that prints for months between two sendings keeps the newest usages only.
    if (list.size() >= kMaxRecordedUsages)
      list.erase(list.begin(), list.begin() + static_cast<std::ptrdiff_t>(kMaxRecordedUsages / 10));
    list.push_back({featureKey, utc});
  } catch (...) {
    // recording a usage never disturbs the feature
    AddToLog(QStringLiteral("Error recording the usage of \"%1\": %2")
                 .arg(featureKey, CurrentExceptionMessage()),
             lmtError);
  }
}

std::vector<TUsageInfo> RecordedUsages() {
  TProgramLock lock(ProgramCriticalSection());
  return UsageList();
}

std::vector<TUsageInfo> TakeUsages() {
  TProgramLock lock(ProgramCriticalSection());
  return std::exchange(UsageList(), {});
}

}  // namespace kp
