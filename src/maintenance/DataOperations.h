// The post-exit operations on all program data: collect data for support, back up all program
// data, restore it from a backup, with their dialogs, progress and closing messages.
#pragma once

#include <QString>

namespace kp {

class TAppSettings;

// Each shows its progress and its closing message; error text, empty on success or cancel.
QString CollectInfoForSupport(const TAppSettings& settings);
QString BackupAllData(const TAppSettings& settings);
QString RestoreAllDataFromBackup(const TAppSettings& settings);

}  // namespace kp
