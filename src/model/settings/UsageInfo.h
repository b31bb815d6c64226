// Feature usage recorded for the usage statistics: one process-wide list that the application
// shell sends and empties.
#pragma once

#include "foundation/Conversions.h"

#include <QString>

#include <vector>

namespace kp {

struct TUsageInfo {
  QString UsageType;            // the feature key
  TDateTime UsageDateTime = 0;  // the moment of use in UTC
};

// The most usages kept between two sendings; the oldest go first.
inline constexpr std::size_t kMaxRecordedUsages = 10000;

// Logs the key when forced or at the debug log level, and appends it with the current UTC time
// when the user allows usage information. Never fails.
void RegisterUsage(const QString& featureKey, bool forceLog = false);

// The recorded usages in order of recording; TakeUsages also empties the list.
std::vector<TUsageInfo> RecordedUsages();
std::vector<TUsageInfo> TakeUsages();

}  // namespace kp
