/*
 * Keeps global values in two records, one persistent and one for the session, and moves the
 * persistent one to and from a JSON file. A name first gets its scope prefix, then FieldOf turns
 * the full name into a catalogue definition, and that definition is what the record stores the
 * value under. Loading goes from LoadFromFile through the text form of FromJSON to the object
 * form. Saving goes from SaveToFile through ToJSON, which takes the prefix off again.
 */
#include "model/data/GlobalData.h"

#include "foundation/LangConst.h"
#include "foundation/LogSaver.h"
#include "foundation/SafeFile.h"
#include "model/data/AllFieldsMain.h"
#include "model/settings/AppSettings.h"
#include "model/settings/CatalogItem.h"
#include "model/settings/FolderMacros.h"
#include "model/settings/JsonFile.h"

#include <QFileInfo>

namespace kp {

namespace {

// The length test comes first so that the character after the scope exists. "Persistent.X" has the
// prefix "persistent", while "persistent" alone and "persistentX" do not.
bool HasScopePrefix(const QString& name, const QString& scope) {
  return name.size() > scope.size() && name.startsWith(scope, Qt::CaseInsensitive) &&
         name.at(scope.size()) == u'.';
}

}  // namespace

// Only the given scope is looked for: "session.X" with the scope "persistent" becomes
// "persistent.session.X".
QString TGlobalData::AddScope(const QString& name, const QString& scope) {
  if (HasScopePrefix(name, scope)) return name;
  return scope + u'.' + name;
}

// Takes off one prefix at most, so "persistent.session.X" becomes "session.X".
QString TGlobalData::RemoveScope(const QString& name) {
  for (const QString& scope : {kPersistent, kSession})
    if (HasScopePrefix(name, scope)) return name.mid(scope.size() + 1);
  return name;
}

QString TGlobalData::GetFieldScope(const QString& name) {
  for (const QString& scope : {kPersistent, kSession})
    if (HasScopePrefix(name, scope)) return scope;
  return {};
}

TDataRec* TGlobalData::GetScope(const QString& scope) {
  if (scope == kPersistent) return &Persistent;
  if (scope == kSession) return &Session;
  return nullptr;
}

// Without a catalogue there is no definition, so reads give an unassigned value, and writes and
// loaded entries are dropped.
TFieldProps* TGlobalData::FieldOf(const QString& fullName) {
  TAllFieldsMain* catalogue = AllFieldsMain();
  if (!catalogue) return nullptr;
  TFieldProps* field = catalogue->GetOrAddField(fullName, QString(), ptString, fptTemplateVar);
  field->TemplateVarType = tvtGlobalDataField;
  return field;
}

QVariant TGlobalData::GetValue(const QString& fieldName, const QString& scope) {
  const QString scopeName = scope.isEmpty() ? kPersistent : scope;
  TDataRec* record = GetScope(scopeName);
  if (!record) return {};
  TFieldProps* field = FieldOf(AddScope(fieldName, scopeName));
  return field ? record->GetValue(field) : QVariant();
}

void TGlobalData::SetValue(const QString& fieldName, const QVariant& fieldValue,
                           const QString& scope) {
  TDataRec* record = GetScope(scope);
  if (!record) return;
  if (TFieldProps* field = FieldOf(AddScope(fieldName, scope))) record->SetValue(field, fieldValue);
}

QString TGlobalData::GetFileName() {
  return IncludeTrailingDelimiter(Folders().PrintData) + QStringLiteral("GlobalData.json");
}

// The old values are cleared before anything is checked, so an error further down leaves just the
// entries read up to that point. ModifiedDate is not reset and keeps its earlier value when the
// object brings none.
QString TGlobalData::FromJSON(const Json& obj) {
  Persistent.ClearFieldsValues(false);
  Version = 0;
  if (obj.is_null()) return {};
  try {
    // The version has to be read before the date, because files up to 2624 have their date text
    // converted differently.
    if (!ReadVersionKey(obj, Version)) return GetLangConst(QStringLiteral("cMsg250"));
    QString text;
    if (LenientJSONText(obj, "modifiedDate", text))
      ModifiedDate = TextToDateTime(text, Version <= 2624);
    const Json* values = JSONMember(obj, "values");
    if (!values) return QStringLiteral("values is missing");
    if (!values->is_array()) return QStringLiteral("values is not an array");
    for (const Json& item : *values) {
      if (!item.is_object()) continue;  // only objects hold values
      QString name;
      // An entry without a readable name is skipped and does not fail the load; the same goes for
      // one without a value. Values are stored as text.
      if (!LenientJSONText(item, "name", name)) continue;
      TFieldProps* field = FieldOf(AddScope(name, kPersistent));
      QString value;
      if (field && LenientJSONText(item, "value", value)) Persistent.SetValue(field, value);
    }
  } catch (...) {
    return CurrentExceptionMessage();
  }
  return {};
}

QString TGlobalData::FromJSON(const QString& jsonData) {
  Json value;
  QString error;
  // Both errors here return before the object form clears the record, so text that does not parse
  // leaves the current values as they were.
  if (!ParseJSONText(jsonData, value, error))
    return QStringLiteral("Error reading GlobalData: ") + error;
  if (!value.is_object())
    return QStringLiteral("Error reading GlobalData: ") +
           QStringLiteral("The JSON value is not an object");
  return FromJSON(value);
}

QString TGlobalData::ToJSON(Json& obj) const {
  try {
    AddFileHeaderKeys(
        obj, RunningProgramVersion(),
        ModifiedDate == 0 ? QString() : FormatDateTimeText(false, true, true, ModifiedDate),
        RunningComputerName());
    Json values = Json::array();
    for (const TFieldValue& value : Persistent.FieldsValues) {
      // A value without a definition has no name to be saved under.
      if (!value.Field) continue;
      values.push_back(
          Json::object({{"name", RemoveScope(value.Field->TemplateVarName()).toStdString()},
                        {"value", VariantToText(value.Value).toStdString()}}));
    }
    obj["values"] = std::move(values);
  } catch (...) {
    return CurrentExceptionMessage();
  }
  return {};
}

QString TGlobalData::LoadFromFile(const QString& fileName) {
  const QString path = ExpandFolderMacros(fileName.isEmpty() ? GetFileName() : fileName);
  QString text;
  // A file that cannot be read ends the load here, with the record untouched and no copy made.
  QString error = ReadUtf8File(path, text);
  if (!error.isEmpty()) return error;
  error = FromJSON(text);
  if (!error.isEmpty()) {
    // The exit saves the values read so far over the file; keep what could not be read.
    const QString copy = KeepUnreadableCopy(path);
    if (!copy.isEmpty())
      AddToLog(QStringLiteral("The global data file that could not be read was kept as \"") + copy +
                   QStringLiteral("\"."),
               lmtWarn);
  }
  return error;
}

QString TGlobalData::SaveToFile(const QString& fileName) const {
  const QString path = ExpandFolderMacros(fileName.isEmpty() ? GetFileName() : fileName);
  Json obj = Json::object();
  // The file is written only after the whole object was built, so an error in ToJSON leaves the
  // file on disk as it was.
  const QString error = ToJSON(obj);
  if (!error.isEmpty()) return error;
  return SaveJSONFile(path, obj, jffCompactLine);
}

}  // namespace kp
