/*
 * Gives catalogue items their common JSON keys and keeps each item in a file of its own. Saving
 * and loading go through the virtual object forms of ToJSON and FromJSON, so the keys a derived
 * kind adds are included. Location ties an item to its file; it may hold folder macros, so it is
 * expanded before it is compared or its file is deleted.
 */
#include "model/settings/CatalogItem.h"

#include "foundation/FileUtils.h"
#include "foundation/LangConst.h"
#include "foundation/SafeFile.h"
#include "foundation/TextUtils.h"
#include "model/settings/AppSettings.h"
#include "model/settings/FolderMacros.h"
#include "model/settings/JsonFile.h"

#include <QFile>
#include <QFileInfo>
#include <QSysInfo>

namespace kp {

namespace {

// A date of 0 means none and is written as empty text.
QString DateText(TDateTime value) {
  return value == 0 ? QString() : FormatDateTimeText(false, true, true, value);
}

// Both names lead to one file (letter case alone differs on a file system that ignores it,
// or a link), or are the same text.
bool SameFile(const QString& a, const QString& b) {
  if (a == b) return true;
  // The canonical path is empty for a file that does not exist, so two missing files with
  // different names do not count as the same one.
  const QString canonicalA = QFileInfo(a).canonicalFilePath();
  return !canonicalA.isEmpty() && canonicalA == QFileInfo(b).canonicalFilePath();
}

}  // namespace

int RunningProgramVersion() {
  const TAppSettings* settings = AppSettings();
  return settings ? settings->ProgramVersion : GetFileVersionNumber();
}

QString RunningComputerName() {
  const TAppSettings* settings = AppSettings();
  return settings ? settings->SystemUser.CompName : QSysInfo::machineHostName();
}

QString TCatalogItem::ToJSON(Json& obj) const {
  obj["version"] = RunningProgramVersion();
  obj["guid"] = Guid.toStdString();
  obj["modifiedDate"] = DateText(ModifiedDate).toStdString();
  obj["createDate"] = DateText(CreateDate).toStdString();
  obj["modifiedByComputer"] = RunningComputerName().toStdString();
  return {};
}

QString TCatalogItem::ToJSON() const {
  Json obj = Json::object();
  ToJSON(obj);
  return JSONCompactText(obj);
}

QString TCatalogItem::FromJSON(const Json& obj) {
  Clear();
  // Clear leaves Version alone. Without this reset, a null object or a version text that is no
  // number would leave the number of an earlier read.
  Version = 0;
  if (obj.is_null()) return {};
  try {
    QString text;
    if (!LenientJSONText(obj, "version", text)) return GetLangConst(QStringLiteral("cMsg250"));
    int version = 0;
    if (TryStrToInt(text.trimmed(), version)) Version = version;
    ReadJSONStr(obj, QStringLiteral("guid"), Guid, true);
    // The version has to be read before the dates, because it decides how their text is converted:
    // up to 2624, and also for the 0 of an unreadable number, keepUTC is true.
    const bool keepUTC = Version <= 2624;
    if (LenientJSONText(obj, "createDate", text)) CreateDate = TextToDateTime(text, keepUTC);
    if (LenientJSONText(obj, "modifiedDate", text)) ModifiedDate = TextToDateTime(text, keepUTC);
  } catch (...) {
    return GetLangConst(QStringLiteral("cMsg253")) + u' ' + CurrentExceptionMessage();
  }
  return {};
}

QString TCatalogItem::FromJSON(const QString& jsonData) {
  Json value;
  QString error;
  if (!ParseJSONText(jsonData, value, error))
    return GetLangConst(QStringLiteral("cMsg253")) + u' ' + error;
  if (!value.is_object())
    return GetLangConst(QStringLiteral("cMsg253")) + u' ' +
           QStringLiteral("The JSON value is not an object");
  return FromJSON(value);
}

QString TCatalogItem::SaveToFile(const QString& fileName, TSaveAsType saveAsType) {
  const QString folderError = ForceFolder(QFileInfo(fileName).absolutePath());
  if (!folderError.isEmpty()) return folderError;
  const QString previousGuid = Guid;
  // ToJSON writes the member Guid, so the new identity has to be set before the object is built. A
  // failed save puts the previous one back.
  if (saveAsType == satSaveCopy) Guid = NewGUIDText();
  Json obj = Json::object();
  ToJSON(obj);
  const QString error = SaveJSONFile(fileName, obj, jffCompactLine);
  if (!error.isEmpty()) {
    Guid = previousGuid;
    return error;
  }
  // Reached only after the new file has been written, so a failed save neither deletes the old
  // file nor changes Location.
  switch (saveAsType) {
    case satNone:
      // Without this comparison, saving in place under a name that differs only by a link or by
      // ignored letter case would delete the file just written.
      if (!SameFile(fileName, ExpandFolderMacros(Location))) {
        if (!Location.isEmpty()) QFile::remove(ExpandFolderMacros(Location));
        Location = fileName;
      }
      break;
    case satSaveAs:
      if (!SameFile(fileName, ExpandFolderMacros(Location))) Location = fileName;
      break;
    case satSaveCopy:
      break;
  }
  return {};
}

QString TCatalogItem::LoadFromFile(const QString& fileName) {
  QString text;
  const QString readError = ReadUtf8File(ExpandFolderMacros(fileName), text);
  if (!readError.isEmpty()) return readError;
  const QString error = FromJSON(text);
  // Set after FromJSON, whose call to Clear empties Location.
  Location = fileName;
  return error;
}

void TCatalogItem::Assign(const TCatalogItem& source) {
  Clear();
  Guid = source.Guid;
  CreateDate = source.CreateDate;
  ModifiedDate = source.ModifiedDate;
  Location = source.Location;
}

void TCatalogItem::Clear() {
  Guid.clear();
  CreateDate = NowDateTime();
  // Copied rather than read from the clock again, so a new item has exactly equal dates.
  ModifiedDate = CreateDate;
  Location.clear();
}

QString TCatalogItem::Name() const {
  return Location.isEmpty() ? QString() : ExtractFileNameOnly(Location);
}

}  // namespace kp
