// The usage statistics: the features used during a run, sent once when the program ends to
// the statistics endpoint of the maker's web site ("statistics.php" at the site address) as an
// enciphered form field.
#pragma once

#include "model/settings/UsageInfo.h"

#include <QByteArray>
#include <QString>

#include <vector>

namespace kp {

class TAppSettings;

// One line per record in order of time: "[", the time of use (ISO 8601 with milliseconds and
// the local offset from UTC), "] ", the usage key, CR LF.
QString UsageStatisticsText(std::vector<TUsageInfo> usages);

// The form: progUsageType "Telemetry::", stat (the text, AES-enciphered with the statistics
// key, Base64, URL-encoded), code (the program drive's code, "FFFFFFFF" when unknown), ver (the
// system's build number: -1, there is none on Linux), appver, uilang.
QByteArray UsageStatisticsForm(const std::vector<TUsageInfo>& usages, const TAppSettings& settings);

// Posts the form to <site address>/statistics.php; the answer is read and ignored. Nothing is
// sent without records, without a statistics key or while the user does not allow usage data.
// Error text.
QString SendUsages(const std::vector<TUsageInfo>& usages, const TAppSettings& settings);

}  // namespace kp
