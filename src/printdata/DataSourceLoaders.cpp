/*
 * Finds the loader for a data-source kind by its stored name, ignoring letter case. Loaders
 * registered at run time are looked up first and hide the built-in row of the same name; removing
 * one uncovers that row again. The registered map is shared between threads under loadersLock,
 * while the built-in table stays constant once made.
 */
#include "printdata/DataSourceLoaders.h"

#include "printdata/CSVSourceLoader.h"
#include "printdata/ClipboardSourceLoader.h"
#include "printdata/DatabaseSourceLoader.h"
#include "printdata/EposNowSourceLoader.h"
#include "printdata/GoogleSheetSourceLoader.h"
#include "printdata/ImportSettingsType.h"
#include "printdata/JSONSourceLoader.h"
#include "printdata/PdfBarcodeSourceLoader.h"
#include "printdata/ScriptSourceLoader.h"
#include "printdata/SpreadsheetSourceLoader.h"
#include "printdata/XMLSourceLoader.h"

#include <map>
#include <mutex>
#include <vector>

namespace kp {

namespace {

// The name is only a view of its characters, so rows must be made from literals or other text that
// lives as long as the table.
struct TLoaderRow {
  QLatin1String kindName;
  std::shared_ptr<const IDataSourceLoader> loader;
};

// One row per kind that can be read, by the kind's stored name.
const std::vector<TLoaderRow>& BuiltInLoaders() {
  // Built on first use, which the language makes safe between threads, so reading it later needs
  // no lock.
  static const std::vector<TLoaderRow> rows = {
      {QLatin1String("office"), std::make_shared<TSpreadsheetSourceLoader>()},
      {QLatin1String("csv"), std::make_shared<TCSVSourceLoader>()},
      {QLatin1String("json"), std::make_shared<TJSONSourceLoader>()},
      {QLatin1String("clipboard"), std::make_shared<TClipboardSourceLoader>()},
      {QLatin1String("script"), std::make_shared<TScriptSourceLoader>()},
      {QLatin1String("sqlite"), std::make_shared<TDatabaseSourceLoader>()},
      {QLatin1String("access"), std::make_shared<TDatabaseSourceLoader>()},
      {QLatin1String("odbc"), std::make_shared<TDatabaseSourceLoader>()},
      {QLatin1String("xml"),
       std::make_shared<TXMLSourceLoader>(TXMLSourceLoader::xfRepeatedElements)},
      {QLatin1String("loftwareXML"),
       std::make_shared<TXMLSourceLoader>(TXMLSourceLoader::xfLoftwarePrintJob)},
      {QLatin1String("eposNow"), std::make_shared<TEposNowSourceLoader>()},
      {QLatin1String("googleSheet"), std::make_shared<TGoogleSheetSourceLoader>()},
      {QLatin1String("pdf"), std::make_shared<TPdfBarcodeSourceLoader>()},
  };
  return rows;
}

std::mutex loadersLock;  // guards registeredLoaders
std::map<QString, std::shared_ptr<const IDataSourceLoader>> registeredLoaders;  // lower-case names

}  // namespace

std::shared_ptr<const IDataSourceLoader> DataSourceLoader(const TImportSettingsType* kind) {
  if (!kind || kind->JSONName.isEmpty()) return nullptr;
  {
    // The lock covers only the map lookup. The returned shared pointer keeps a loader alive for a
    // running import even if another thread replaces it meanwhile.
    std::lock_guard lock(loadersLock);
    const auto found = registeredLoaders.find(kind->JSONName.toLower());
    if (found != registeredLoaders.end()) return found->second;
  }
  for (const TLoaderRow& row : BuiltInLoaders())
    if (kind->JSONName.compare(row.kindName, Qt::CaseInsensitive) == 0) return row.loader;
  return nullptr;
}

void RegisterDataSourceLoader(const QString& kindName,
                              std::shared_ptr<const IDataSourceLoader> loader) {
  if (kindName.isEmpty()) return;
  std::lock_guard lock(loadersLock);
  // A null loader is erased rather than stored, since a stored null would be found first and hide
  // the built-in loader.
  if (loader)
    registeredLoaders[kindName.toLower()] = std::move(loader);
  else
    registeredLoaders.erase(kindName.toLower());
}

}  // namespace kp
