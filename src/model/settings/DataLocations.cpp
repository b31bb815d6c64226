/*
 * Finds resource folders by relative name in a fixed order of preference and lists the data
 * folders. The delimiter helpers let folders held with or without a trailing '/' be joined alike.
 */
#include "model/settings/DataLocations.h"

#include <QFileInfo>

namespace kp {

namespace {

// Localized first, then English when it is another folder, then common.
QStringList ResourceFolders(const TFolderLocations& f) {
  QStringList folders{f.LocalizedResources};
  if (f.LocalizedResources.compare(f.EnglishResources, Qt::CaseInsensitive) != 0)
    folders.append(f.EnglishResources);
  folders.append(f.CommonResources);
  return folders;
}

}  // namespace

QString IncludeTrailingDelimiter(const QString& folder) {
  if (folder.isEmpty() || folder.endsWith(u'/')) return folder;
  return folder + u'/';
}

QString ExcludeTrailingDelimiter(const QString& folder) {
  QString result = folder;
  while (result.size() > 1 && result.endsWith(u'/')) result.chop(1);
  return result;
}

QStringList TDataLocations::GetFolderList() const {
  const TFolderLocations& f = Folders;
  return {f.LocalUserSettings, f.UserSettings,         f.Labels,   f.PrintData,
          f.PrintSettings,     f.PrintHistory,         f.Counters, f.Users,
          f.Catalogs,          f.SharedImportSettings, f.Tasks,    f.StockLayouts};
}

QString TDataLocations::FindResourceFolder(const QString& name) const {
  for (const QString& folder : ResourceFolders(Folders)) {
    // An empty folder would leave the bare name as candidate, which would then be tested against
    // the process's current folder.
    if (folder.isEmpty()) continue;
    const QString candidate = IncludeTrailingDelimiter(folder) + name;
    if (QFileInfo(candidate).isDir()) return IncludeTrailingDelimiter(candidate);
  }
  // A caller can detect failure by comparing the result with the name, since a folder that was
  // found is longer by its parent and the trailing '/'.
  return name;
}

}  // namespace kp
