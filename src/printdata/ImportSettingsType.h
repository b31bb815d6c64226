// One kind of data source (spreadsheet, CSV, database, ...): its caption, its file masks, what
// the settings window offers for it, and for a web-service kind the fields of its answers.
#pragma once

#include "model/data/FieldTypes.h"

#include <QString>

#include <memory>
#include <vector>

namespace kp {

// One value of a web-service answer and the print-data field it becomes (a sub-field's field
// is named by the parent's name, "." and its own name).
class TImportSettingsTypeField {
 public:
  QString Name;
  TFieldDataType ParamType = ptString;  // ptJSONObject and ptJSONArray hold sub-fields
  std::vector<std::unique_ptr<TImportSettingsTypeField>> Fields;
  QString UrlPath;                   // the resource whose answers hold the value
  bool IsObjectWithoutName = false;  // the answer object itself is the value
  // The field whose values identify the object to fetch; not owned.
  const TImportSettingsTypeField* ParentField = nullptr;
};

class TImportSettingsType {
 public:
  // The first top-level field of exactly that resource; none when there is none.
  const TImportSettingsTypeField* GetFieldByUrlPath(const QString& urlPath) const;

  QString Caption;
  QString Extensions;  // open-dialog masks separated by ";"
  bool IsDB = false;
  bool IsCanPassword = false;
  bool IsCanHaveHeadersRow = false;
  bool IsScript = false;
  bool IsPDF = false;
  std::vector<std::unique_ptr<TImportSettingsTypeField>> Fields;
  // The names in the import settings JSON: the current one, and the one files up to version
  // 2627 use.
  QString JSONName;
  QString OlderJSONName;
};

}  // namespace kp
