/*
 * Reports whether the shutdown request file is present.
 */
#include "model/settings/ShutdownSignal.h"

#include "model/settings/AppSettings.h"

#include <QDir>
#include <QFileInfo>

namespace kp {

bool IsShutdownRequested() {
  const QString folder = Folders().UserSettings;
  // An empty path would make QDir look in the working directory instead.
  if (folder.isEmpty()) return false;
  return QFileInfo::exists(QDir(folder).filePath(QStringLiteral("shutdown.json")));
}

}  // namespace kp
