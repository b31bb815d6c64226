/*
 * Reads and writes a task in its JSON form and stores timed copies of it in the history folder.
 * FromJSON lets the base class read first and then picks the current or the old reader by Version.
 * Both readers settle the kind before anything else, then reset the settings that go with a kind
 * and fill them from the object. Conversion errors come back as text, empty meaning success, while
 * SaveToHistory logs its failures and returns no path.
 */
#include "model/settings/Task.h"

#include "foundation/ContentType.h"
#include "foundation/Exceptions.h"
#include "foundation/LangConst.h"
#include "foundation/LogSaver.h"
#include "foundation/SafeFile.h"
#include "model/settings/AppSettings.h"
#include "model/settings/JsonFile.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include <limits>

namespace kp {

namespace {

// The last version that wrote the old form.
constexpr int kLastLegacyVersion = 1504;

// Names are compared with case, and the old form has its own spellings and no name for the form
// kind. A missing catalogue gives the same null as an unknown name, so the readers then report a
// named kind as unknown.
const TTaskType* TaskTypeByName(const QString& name, bool legacy) {
  const TAllTaskTypesMain* types = AllTaskTypesMain();
  if (!types) return nullptr;
  if (legacy) {
    if (name == QLatin1String("Script")) return types->ttScript;
    if (name == QLatin1String("BatchPrint")) return types->ttBatchPrint;
    return nullptr;
  }
  if (name == QLatin1String("script")) return types->ttScript;
  if (name == QLatin1String("batchPrint")) return types->ttBatchPrint;
  if (name == QLatin1String("openForm")) return types->ttForm;
  return nullptr;
}

QString UnknownTaskType(const QString& name) {
  return QStringLiteral("Unknown task type \"") + name.trimmed() + u'"';
}

// A strict integer within the member's range; anything else leaves the member.
template <typename T>
void ReadTaskInteger(const Json& obj, const char* key, T& value) {
  QString text;
  int number = 0;
  // A text that is no integer ends here, before the member is touched.
  if (!LenientJSONText(obj, key, text) || !TryStrToInt(text, number)) return;
  // The range test comes before the cast because a narrow member would wrap: 300 for the 8-bit
  // AutoRunType would be stored as 44, whereas here the old value stays.
  if (number >= std::numeric_limits<T>::min() && number <= std::numeric_limits<T>::max())
    value = static_cast<T>(number);
}

// To be called from a catch block, as both readers do, since the second half of the text describes
// the exception being handled.
QString ReadingFailure() {
  return GetLangConst(QStringLiteral("cMsg253")) + u' ' + CurrentExceptionMessage();
}

}  // namespace

void TTask::Clear() {
  TCatalogItem::Clear();
  TaskType = nullptr;
  ClearTypeSettings();
}

void TTask::ClearTypeSettings() {
  // The marker is put on an empty text, so a cleared script still tells its language.
  Script = SetContentTypeMarker(QString(), ctJavaScript, true);
  UseExternalScript = false;
  ScriptLocation.clear();
  BatchPrintSettingsSourceType = 0;
  BatchPrintSettingsSourceLocation.clear();
  OpenFormLabelLocations.clear();
}

// The kind is found by comparing pointers with the catalogue's entries. Without a catalogue even a
// kind that is set gives an empty text.
QString TTask::TaskTypeToStr() const {
  const TAllTaskTypesMain* types = AllTaskTypesMain();
  if (!types || !TaskType) return {};
  if (TaskType == types->ttScript) return QStringLiteral("script");
  if (TaskType == types->ttBatchPrint) return QStringLiteral("batchPrint");
  if (TaskType == types->ttForm) return QStringLiteral("openForm");
  return {};
}

// The settings of all kinds are written whatever the task's kind is, so those of a kind not in use
// survive saving. The data of the last run is left out.
QString TTask::ToJSON(Json& obj) const {
  const QString error = TCatalogItem::ToJSON(obj);
  if (!error.isEmpty()) return error;
  obj["description"] = Description.toStdString();
  obj["type"] = TaskTypeToStr().toStdString();
  obj["script"] = Script.toStdString();
  obj["useExternalScript"] = UseExternalScript;
  obj["scriptLocation"] = ScriptLocation.toStdString();
  Json batchPrint = Json::object();
  // Any other source type leaves the key out, and reading then ends with 0, the value set by
  // ClearTypeSettings.
  if (BatchPrintSettingsSourceType == 0)
    batchPrint["settingsSourceType"] = "label";
  else if (BatchPrintSettingsSourceType == 1)
    batchPrint["settingsSourceType"] = "sharedImportSettings";
  batchPrint["settingsSourceLocation"] = BatchPrintSettingsSourceLocation.toStdString();
  obj["batchPrint"] = std::move(batchPrint);
  obj["openForm"] = Json{{"labelLocation", OpenFormLabelLocations.toStdString()}};
  obj["autoRunType"] = AutoRunType;
  obj["actionAtEnd"] = ActionAtEnd;
  obj["priority"] = Priority;
  return {};
}

QString TTask::FromJSON(const Json& obj) {
  const QString error = TCatalogItem::FromJSON(obj);
  // A null object ends the reading without an error and before the task's own members are touched.
  if (!error.isEmpty() || obj.is_null()) return error;
  return Version > kLastLegacyVersion ? ReadTaskFromJSON(obj) : ReadLegacyTaskFromJSON(obj);
}

QString TTask::ReadTaskFromJSON(const Json& obj) {
  try {
    TaskType = nullptr;
    QString text;
    // The writer stores a task without a kind as an empty "type": it reads back as one.
    if (LenientJSONText(obj, "type", text) && !text.isEmpty()) {
      TaskType = TaskTypeByName(text, false);
      // Returning before ClearTypeSettings means that an unknown kind leaves the task without a
      // kind but with its former script and locations.
      if (!TaskType) return UnknownTaskType(text);
    }
    ClearTypeSettings();
    LenientJSONText(obj, "description", Description, jtfTrimmed);
    LenientJSONText(obj, "script", Script);
    LenientJSONBool(obj, "useExternalScript", UseExternalScript, jvrText);
    LenientJSONText(obj, "scriptLocation", ScriptLocation, jtfTrimmed);
    ReadTaskInteger(obj, "autoRunType", AutoRunType);
    ReadTaskInteger(obj, "actionAtEnd", ActionAtEnd);
    ReadTaskInteger(obj, "priority", Priority);
    if (const Json* batchPrint = JSONObjectMember(obj, "batchPrint")) {
      // Anything but the shared settings name, compared without case, counts as a label.
      if (LenientJSONText(*batchPrint, "settingsSourceType", text))
        BatchPrintSettingsSourceType =
            text.compare(QLatin1String("sharedImportSettings"), Qt::CaseInsensitive) == 0 ? 1 : 0;
      LenientJSONText(*batchPrint, "settingsSourceLocation", BatchPrintSettingsSourceLocation);
    }
    if (const Json* openForm = JSONObjectMember(obj, "openForm"))
      LenientJSONText(*openForm, "labelLocation", OpenFormLabelLocations);
  } catch (...) {
    // Nothing is rolled back: members read before the exception keep their new values.
    return ReadingFailure();
  }
  return {};
}

QString TTask::ReadLegacyTaskFromJSON(const Json& obj) {
  try {
    TaskType = nullptr;
    QString text;
    // Unlike in the current form, the name is trimmed and an empty one is not excepted, so it is
    // reported as unknown.
    if (LenientJSONText(obj, "task_type", text)) {
      TaskType = TaskTypeByName(text.trimmed(), true);
      if (!TaskType) return UnknownTaskType(text);
    }
    ClearTypeSettings();
    LenientJSONText(obj, "description", Description, jtfTrimmed);
    LenientJSONText(obj, "script", Script);
    // Scripts of the old form: Pascal Script before version 7, older call names before 8 and
    // before 1501.
    if (Version < 7) Script = SetContentTypeMarker(Script, ctPascal, true);
    // Replaces every occurrence in the text regardless of case, inside strings and comments of the
    // script too.
    const auto rename = [this](const char* from, const char* to) {
      Script.replace(QLatin1String(from), QLatin1String(to), Qt::CaseInsensitive);
    };
    // The version steps add up: a script of version 6 gets the Pascal marker and both groups of
    // new names, one of version 7 only the names. The bracket in the search text keeps longer
    // names that merely begin alike unchanged.
    if (Version < 8) {
      rename("GetParam(", "GetFieldValue(");
      rename("SetParam(", "SetFieldValue(");
      rename("SetExecResult(", "SetExitCode(");
    }
    if (Version < 1501) {
      // The language is taken from the script itself, so the marker for versions before 7 must
      // already be in place.
      const TContentType kind = GetContentTypeOfText(Script);
      if (kind == ctPascal) {
        rename("GetImportedData", "GetPrintData");
        rename("SetImportedData", "SetPrintData");
      } else if (kind == ctJavaScript) {
        // The search ignores case, but the replacement's spelling matters here, because JavaScript
        // tells upper from lower case in names.
        rename("getImportedData", "getPrintData");
        rename("setImportedData", "setPrintData");
      }
    }
    LenientJSONBool(obj, "script_use_from_file", UseExternalScript, jvrText);
    LenientJSONText(obj, "script_file_path", ScriptLocation, jtfTrimmed);
    ReadTaskInteger(obj, "auto_run_type", AutoRunType);
    ReadTaskInteger(obj, "action_at_en", ActionAtEnd);
    ReadTaskInteger(obj, "auto_run_priority", Priority);
    // The old form's only source is a label, which matches the source type 0 left by
    // ClearTypeSettings.
    LenientJSONText(obj, "label", BatchPrintSettingsSourceLocation);
  } catch (...) {
    return ReadingFailure();
  }
  return {};
}

QString TTask::SaveToHistory() const {
  try {
    const TAppSettings* settings = AppSettings();
    // Without application settings there is no history folder to write to, and this case returns
    // an empty path without a log entry.
    if (!settings) return {};
    const QString folder =
        IncludeTrailingDelimiter(settings->Locations.Folders.History) + QStringLiteral("Tasks");
    // Errors returned as text are thrown so that every failure ends in the one catch block that
    // logs it.
    if (const QString error = ForceFolder(folder); !error.isEmpty()) throw TException(error);
    const QString stem = QDir(folder).filePath(
        Guid + u'_' + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd_HHmmss")));
    QString fileName = stem + QStringLiteral(".json");
    for (int copy = 2; QFileInfo::exists(fileName); ++copy)
      fileName = stem + u'_' + QString::number(copy) + QStringLiteral(".json");
    Json obj = Json::object();
    ToJSON(obj);
    const QString error = WriteFileSafely(fileName, JSONFileBytes(obj, jffCompactLine));
    if (!error.isEmpty()) throw TException(error);
    return fileName;
  } catch (...) {
    AddToLog(QStringLiteral("Error saving the task to the history: ") + CurrentExceptionMessage(),
             lmtError);
    return {};
  }
}

}  // namespace kp
