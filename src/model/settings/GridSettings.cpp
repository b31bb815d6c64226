/*
 * Keeps the column layout of one grid in a JSON file whose path is built from the grid's name.
 * Loading reads the file's text, parses it and refills the settings in place; saving builds a JSON
 * object and writes it as one compact line. Both take the path from the same method and expand
 * folder macros in it, so the name must be set before either call.
 */
#include "model/settings/GridSettings.h"

#include "foundation/Exceptions.h"
#include "foundation/FileUtils.h"
#include "foundation/LogSaver.h"
#include "foundation/SafeFile.h"
#include "model/data/FieldTypes.h"
#include "model/settings/AppSettings.h"
#include "model/settings/FolderMacros.h"
#include "model/settings/JsonFile.h"

namespace kp {

namespace {

const QString kGridSettingsTypeName = QStringLiteral("GridSettings");

}  // namespace

// The list keeps ownership: the pointer dies with its entry, for instance when a reload clears the
// list.
TGridColumnProps* TGridColumnPropsList::GetProp(const QString& fieldName) const {
  for (const auto& item : Items)
    if (SameNameAscii(item->Name, fieldName)) return item.get();
  return nullptr;
}

void TGridSettings::Clear() {
  Columns.CLear();
  FrozenCols = 1;
}

QString TGridSettings::GetFileName() const {
  return IncludeTrailingDelimiter(Folders().UserSettings) + QStringLiteral("grid_settings__") +
         SanitizeFileName(Name, QStringLiteral("-"), true) + QStringLiteral(".json");
}

void TGridSettings::FromJSON(const QString& jsonData, QString& error) {
  Json value;
  // A text that does not parse returns before the other overload's Clear, so the old columns stay;
  // parsed JSON that is no object clears them first.
  if (!ParseJSONText(jsonData, value, error)) {
    error = JSONReadingError(kGridSettingsTypeName, error);
    return;
  }
  FromJSON(value, error);
}

void TGridSettings::FromJSON(const Json& obj, QString& error) {
  error.clear();
  Clear();
  try {
    if (!obj.is_object()) throw EConvertError(QStringLiteral("The JSON value is not an object"));
    // A "columns" value that is no array, and entries that are no objects, are skipped.
    if (const Json* columns = JSONArrayMember(obj, "columns")) {
      for (const Json& column : *columns) {
        if (!column.is_object()) continue;
        auto props = std::make_unique<TGridColumnProps>();
        props->Name = GetJSONStr(column, QStringLiteral("name"), props->Name, true);
        props->Width = GetJSONInt(column, QStringLiteral("width"), props->Width, true);
        props->Visible = GetJSONBool(column, QStringLiteral("visible"), props->Visible, true);
        // Added after its three reads, so an entry whose reading throws is left out while the
        // earlier ones stay.
        Columns.Items.push_back(std::move(props));
      }
    }
    FrozenCols = GetJSONInt(obj, QStringLiteral("frozenColumns"), FrozenCols, true);
  } catch (...) {
    error = JSONReadingError(kGridSettingsTypeName, CurrentExceptionMessage());
  }
}

void TGridSettings::ToJSON(Json& obj, QString& error) const {
  error.clear();
  // Starts as an array so that a layout without columns is written as [] and not as null.
  Json columns = Json::array();
  for (const auto& column : Columns.Items)
    columns.push_back({{"name", column->Name.toStdString()},
                       {"width", column->Width},
                       {"visible", column->Visible}});
  obj["columns"] = std::move(columns);
  obj["frozenColumns"] = FrozenCols;
}

void TGridSettings::LoadFromFile(QString& error) {
  error.clear();
  QString text;
  const QString readError = ReadUtf8File(ExpandFolderMacros(GetFileName()), text);
  if (!readError.isEmpty()) {
    AddToLog(QStringLiteral("Unable to load GridSettings: ") + readError, lmtInfo);
    return;
  }
  FromJSON(text, error);
  const TUserSettings* user = CurrentUserSettings();
  // On the first run just the log entry is left out; the caller still gets the error.
  if (!error.isEmpty() && !(user && user->FirstRun))
    AddToLog(QStringLiteral("Error to load GridSettings: ") + error, lmtError);
}

void TGridSettings::SaveToFile(QString& error) const {
  Json obj = Json::object();
  ToJSON(obj, error);
  error = WriteFileSafely(ExpandFolderMacros(GetFileName()), JSONFileBytes(obj, jffCompactLine));
  if (!error.isEmpty()) AddToLog(QStringLiteral("Error to save GridSettings: ") + error, lmtError);
}

}  // namespace kp
