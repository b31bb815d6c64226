// A test's own data folder: the settings' data, user settings, local user settings, users and
// log folders inside a folder of the test.
#pragma once

#include "model/settings/AppSettings.h"

#include <QDir>
#include <QString>

namespace kp::test {

// `folder` ends in a slash. False when one of the folders cannot be made.
inline bool UseDataFolder(TAppSettings& settings, const QString& folder) {
  TFolderLocations& f = settings.Locations.Folders;
  f.Data = folder;
  f.UserSettings = f.Data + QStringLiteral("User settings/");
  f.LocalUserSettings = f.Data + QStringLiteral("Local user settings/");
  f.Users = f.Data + QStringLiteral("Users/");
  f.Log = f.Data;
  for (const QString& made : {f.UserSettings, f.LocalUserSettings, f.Users})
    if (!QDir().mkpath(made)) return false;
  return true;
}

}  // namespace kp::test
