/*
 * Reads and writes a small JSON object whose one member is the name of a user. Loading goes from
 * file to text to parsed value to the Name field, and a failure on the way comes back as an error
 * text, so an empty text means success.
 */
#include "model/users/LastLoggedInUser.h"

#include "foundation/LogSaver.h"
#include "model/settings/AppSettings.h"
#include "model/settings/JsonFile.h"

namespace kp {

QString TLastLoggedInUser::GetFileName() {
  return IncludeTrailingDelimiter(Folders().LocalUserSettings) +
         QStringLiteral("last_logged_in_user.json");
}

QString TLastLoggedInUser::LoadFromFile() {
  QString text;
  QString error = ReadUtf8File(GetFileName(), text);
  if (error.isEmpty()) error = FromJSON(text);
  if (!error.isEmpty()) {
    const TUserSettings* user = CurrentUserSettings();
    // On the program's first run the error is still returned but not logged; when there are no
    // user settings to ask, it is logged.
    if (!user || !user->FirstRun)
      AddToLog(QStringLiteral("Error to load LastLoggedInUser: ") + error, lmtError);
  }
  return error;
}

QString TLastLoggedInUser::SaveToFile() const {
  Json obj = Json::object();
  ToJSON(obj);
  const QString error = SaveJSONFile(GetFileName(), obj, jffCompactLine);
  if (!error.isEmpty())
    AddToLog(QStringLiteral("Error to save LastLoggedInUser: ") + error, lmtError);
  return error;
}

void TLastLoggedInUser::ToJSON(Json& obj) const { obj["name"] = JSONText(Name); }

QString TLastLoggedInUser::FromJSON(const Json& obj) {
  // The outcome of the read is ignored, so an object without a usable name still counts as loaded.
  LenientJSONText(obj, "name", Name);
  return {};
}

QString TLastLoggedInUser::FromJSON(const QString& text) {
  const QString typeName = QStringLiteral("LastLoggedInUser");
  try {
    Json value;
    QString error;
    if (!ParseJSONText(text, value, error)) return JSONReadingError(typeName, error);
    if (!value.is_object()) return JSONReadingError(typeName, QStringLiteral("Error parsing JSON"));
    return FromJSON(value);
  } catch (...) {
    return JSONReadingError(typeName, CurrentExceptionMessage());
  }
}

}  // namespace kp
