/*
 * Looks the name up on disk at each call, without a cache, in three folders taken from the
 * application settings.
 */
#include "gui/designer/tools/ResourceFile.h"

#include "model/settings/AppSettings.h"

#include <QFileInfo>

namespace kp {

QString FindResourceFile(const QString& name) {
  const TAppSettings* settings = AppSettings();
  // Missing settings give the same empty result as a name found nowhere.
  if (!settings) return {};
  const TFolderLocations& f = settings->Locations.Folders;
  for (const QString& folder : {f.LocalizedResources, f.EnglishResources, f.CommonResources}) {
    if (folder.isEmpty()) continue;
    const QString candidate = IncludeTrailingDelimiter(folder) + name;
    if (QFileInfo(candidate).isFile()) return candidate;
  }
  return {};
}

}  // namespace kp
