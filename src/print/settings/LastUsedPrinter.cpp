/*
 * Stores one printer name as JSON under a path built from a label key, a design name and the
 * current user. Loading runs from path to text to JSON to the PrinterName field, and the step that
 * fails supplies the error text; saving runs the other way. Both calls need the same key and
 * design to meet in the same file, because the path is built from the arguments and not from the
 * DesignName field.
 */
#include "print/settings/LastUsedPrinter.h"

#include "foundation/Exceptions.h"
#include "foundation/FileUtils.h"
#include "foundation/LogSaver.h"
#include "model/settings/AppSettings.h"
#include "model/settings/DataLocations.h"
#include "model/settings/FolderMacros.h"
#include "model/settings/JsonFile.h"

namespace kp {

namespace {

const QString kReadError = QStringLiteral("Error reading LastUsedPrinter: ");

}  // namespace

QString TLastUsedPrinter::GetFileName(const QString& templateKey, const QString& designName) {
  const QString folder = Folders().PrintSettings;
  // Key and design are plain names, so neither can lead out of the folder.
  QString name = QStringLiteral("last_used_printer_") +
                 SanitizeFileName(templateKey, QStringLiteral("-"), true);
  // Key "abc" with design "Front" gives last_used_printer_abc_Front before the user's suffix;
  // without a design the second underscore is left out too.
  if (!designName.isEmpty()) name += u'_' + SanitizeFileName(designName, QStringLiteral("-"), true);
  if (const TUser* user = CurrentUser()) name += user->GetFileNameSuffixIfIndependent();
  return IncludeTrailingDelimiter(ExpandFolderMacros(folder)) + name + QStringLiteral(".json");
}

QString TLastUsedPrinter::LoadFromFile(const QString& templateKey, const QString& designName) {
  QString error;
  try {
    QString text;
    error = ReadUtf8File(GetFileName(templateKey, designName), text);
    if (error.isEmpty()) error = FromJSONText(text);
  } catch (...) {
    error = CurrentExceptionMessage();
  }
  if (!error.isEmpty()) {
    // With no user settings at hand the failure is logged as well; the text is returned in either
    // case.
    const TUserSettings* user = CurrentUserSettings();
    if (!(user && user->FirstRun))
      AddToLog(QStringLiteral("Error to load LastUsedPrinter: ") + error, lmtError);
  }
  return error;
}

QString TLastUsedPrinter::SaveToFile(const QString& templateKey, const QString& designName) const {
  Json obj = Json::object();
  QString error = ToJSON(obj);
  if (error.isEmpty())
    error = SaveJSONFile(GetFileName(templateKey, designName), obj, jffCompactLine);
  if (!error.isEmpty())
    AddToLog(QStringLiteral("Error to save LastUsedPrinter: ") + error, lmtError);
  return error;
}

QString TLastUsedPrinter::FromJSONText(const QString& text) {
  Json json;
  QString error;
  if (!ParseJSONText(text, json, error) || !json.is_object())
    return kReadError + QStringLiteral("Error parsing JSON");
  return FromJSON(json);
}

QString TLastUsedPrinter::FromJSON(const Json& obj) {
  try {
    if (!obj.is_object()) return kReadError + QStringLiteral("Error parsing JSON");
    // Of the loading steps this alone touches PrinterName, so a file that cannot be read or parsed
    // leaves the former name in place.
    LenientJSONText(obj, "printerName", PrinterName);
  } catch (...) {
    return kReadError + CurrentExceptionMessage();
  }
  return {};
}

QString TLastUsedPrinter::ToJSON(Json& obj) const {
  obj["printerName"] = PrinterName.toStdString();
  return {};
}

}  // namespace kp
