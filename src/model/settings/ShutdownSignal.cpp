#include "model/settings/ShutdownSignal.h"

#include "model/settings/AppSettings.h"

#include <QDir>
#include <QFileInfo>

namespace kp {

bool IsShutdownRequested() {
  const TAppSettings* settings = AppSettings();
  if (settings == nullptr) return false;
  const QString folder = settings->Locations.Folders.UserSettings;
  if (folder.isEmpty()) return false;
  return QFileInfo::exists(QDir(folder).filePath(QStringLiteral("shutdown.json")));
}

}  // namespace kp
