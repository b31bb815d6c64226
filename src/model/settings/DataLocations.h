// The folders of a program run: program, resources, data and the data folders configured in
// config.json (or their defaults inside the data folder).
#pragma once

#include <QString>
#include <QStringList>

namespace kp {

// Folders set by the start-up (Application to History) carry a trailing '/'; folders read from
// config.json are held as written there; the defaults carry none.
struct TFolderLocations {
  QString Application;
  QString Resources;
  QString CommonResources;
  QString EnglishResources;
  QString LocalizedResources;
  QString Data;
  QString History;
  QString Log;
  QString LocalUserSettings;
  QString UserSettings;
  QString Labels;
  QString PrintData;
  QString PrintSettings;
  QString PrintHistory;
  QString Counters;
  QString Users;
  QString Catalogs;
  QString SharedImportSettings;
  QString Tasks;
  QString StockLayouts;
};

class TDataLocations {
 public:
  void Clear() { Folders = TFolderLocations(); }
  // The folders the start-up creates when missing, in the order it creates them.
  QStringList GetFolderList() const;

  // The resource folder of that relative name: localized, then English (when it is another
  // folder), then common resources, with a trailing '/'; a name found nowhere comes back
  // unchanged.
  QString FindResourceFolder(const QString& name) const;

  TFolderLocations Folders;
};

// The folder with one trailing '/' (unchanged when empty or already ending in one).
QString IncludeTrailingDelimiter(const QString& folder);
// The folder without trailing '/' characters (the root "/" stays).
QString ExcludeTrailingDelimiter(const QString& folder);

}  // namespace kp
