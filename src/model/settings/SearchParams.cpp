/*
 * Stores the search dialog's last input as JSON and reads it back. Loading goes from the file to
 * its text, then to a parsed object, and from there key by key into the members; saving builds the
 * object and writes it as one compact line. Reading first clears the values, while the match types
 * and the kind keep their current setting unless the file holds a usable one. Match types depend
 * on the file's version, because older files numbered them differently.
 */
#include "model/settings/SearchParams.h"

#include "foundation/Conversions.h"
#include "foundation/Exceptions.h"
#include "foundation/LangConst.h"
#include "foundation/LogSaver.h"
#include "model/ModelContext.h"
#include "model/data/FieldTypes.h"
#include "model/settings/AppSettings.h"
#include "model/settings/CatalogItem.h"
#include "model/settings/FolderMacros.h"
#include "model/settings/JsonFile.h"

#include <cmath>

namespace kp {

namespace {

// The version from which match types are stored as their ordinals.
constexpr int kOrdinalMatchTypesVersion = 2615;

// A date key: a non-empty text read as a date-time and cut to its day; a text that is no date
// leaves the member unassigned.
void ReadDay(const Json& obj, const char* key, QVariant& value) {
  QString text;
  if (!LenientJSONText(obj, key, text) || text.trimmed().isEmpty()) return;
  // A result of 0 counts as no date. The time of day is dropped, so the member holds a whole day
  // number, which ToJSON can turn back into a date text.
  const TDateTime dateTime = TextToDateTime(text, false);
  qint64 day = 0;
  if (dateTime != 0 && TryFloatToInt64(dateTime, day)) value = day;
}

template <typename Convert>
void ReadConverted(const Json& obj, const char* key, QVariant& value, Convert convert) {
  // Each key has its own try block, so one unreadable value is logged and the keys after it are
  // still read. The member is assigned only after convert has returned.
  QString text;
  if (!LenientJSONText(obj, key, text)) return;
  try {
    value = convert(text);
  } catch (...) {
    // left unassigned
    AddToLog(QStringLiteral("Error reading SearchParams \"%1\": %2")
                 .arg(QLatin1String(key), CurrentExceptionMessage()),
             lmtError);
  }
}

// The stored integer of the key, or false when it is missing or no integer.
bool ReadMatchOrdinal(const Json& obj, const char* key, int& ordinal) {
  QString text;
  return LenientJSONText(obj, key, text) && TryStrToInt(text.trimmed(), ordinal);
}

void SetMatchType(int ordinal, TSearchMatchType& type) {
  // The range check keeps the cast within the declared members; any other ordinal leaves the type
  // as it was.
  if (ordinal >= smtEq && ordinal <= smtNotEmpty) type = static_cast<TSearchMatchType>(ordinal);
}

}  // namespace

void TSearchParams::Clear() {
  ValStr = ValDT1 = ValDT2 = ValNum1 = ValNum2 = ValBool = SearchWhere = QVariant();
}

QString TSearchParams::GetFileName() const {
  const TAppSettings* settings = AppSettings();
  // Without settings there is no folder to build on, so the name is empty.
  if (!settings) return {};
  const TUser* user = CurrentUser();
  return IncludeTrailingDelimiter(settings->Locations.Folders.UserSettings) +
         QStringLiteral("search_params") +
         (user ? user->GetFileNameSuffixIfIndependent() : QString()) + QStringLiteral(".json");
}

void TSearchParams::FromJSON(const Json& obj, QString& error) {
  error.clear();
  // Clearing comes before the checks, so a null object or one without a version also ends with all
  // values unassigned.
  Clear();
  if (obj.is_null()) return;
  try {
    QString text;
    if (!LenientJSONText(obj, "version", text)) {
      error = GetLangConst(QStringLiteral("cMsg250"));
      return;
    }
    int version = 0;
    // An unreadable version counts as 0, which selects the older numbering of the match types
    // below.
    if (!TryStrToInt(text.trimmed(), version)) version = 0;

    if (LenientJSONText(obj, "val_string", text)) ValStr = text;
    ReadDay(obj, "val_date1", ValDT1);
    ReadDay(obj, "val_date2", ValDT2);
    const auto number = [](const QString& t) { return StrToFloatLenient(t, true); };
    ReadConverted(obj, "val_number1", ValNum1, number);
    ReadConverted(obj, "val_number2", ValNum2, number);
    ReadConverted(obj, "val_bool", ValBool,
                  [](const QString& t) { return StrToBoolLenient(t, true); });
    ReadConverted(obj, "where", SearchWhere,
                  [](const QString& t) { return StrToIntLenient(t, true); });

    int ordinal = 0;
    // The same number means different things by version: 1 is smtContains in a file of version
    // 2600 but smtGt in one of version 2615. A number outside the valid range keeps the current
    // type.
    if (ReadMatchOrdinal(obj, "str_match_type", ordinal)) {
      if (version >= kOrdinalMatchTypesVersion) {
        SetMatchType(ordinal, SearchStrMatchType);
      } else {
        // Older files numbered only the three text match types.
        static constexpr TSearchMatchType older[] = {smtStarts, smtContains, smtEq};
        if (ordinal >= 0 && ordinal < 3) SearchStrMatchType = older[ordinal];
      }
    }
    if (ReadMatchOrdinal(obj, "num_match_type", ordinal)) {
      // The types from smtEq to smtInInterval, 0 to 5, read the same in every version. Higher
      // ordinals are accepted only from files that use the full enum, so a 6 in an older file is
      // ignored.
      if (version >= kOrdinalMatchTypesVersion || (ordinal >= 0 && ordinal <= smtInInterval))
        SetMatchType(ordinal, SearchNumMatchType);
    }
    if (ReadMatchOrdinal(obj, "kind", ordinal) && ordinal >= skValue && ordinal <= skNotEmpty)
      SearchKind = static_cast<TSearchKind>(ordinal);
  } catch (...) {
    error = CurrentExceptionMessage();
  }
}

void TSearchParams::FromJSON(const QString& jsonData, QString& error) {
  Json value;
  // Text that cannot be parsed, or that holds something other than an object, returns before the
  // other overload clears anything, so the previous values stay.
  if (!ParseJSONText(jsonData, value, error)) {
    error = JSONReadingError(QStringLiteral("SearchParams"), error);
    return;
  }
  if (!value.is_object()) {
    error = JSONReadingError(QStringLiteral("SearchParams"),
                             QStringLiteral("The JSON value is not an object"));
    return;
  }
  FromJSON(value, error);
}

void TSearchParams::ToJSON(Json& obj, QString& error) const {
  error.clear();
  AddFileHeaderKeys(obj, RunningProgramVersion(),
                    FormatDateTimeText(false, true, true, NowDateTime()), RunningComputerName());
  try {
    // An empty value gets no key, so a later read leaves that member unassigned.
    if (!IsVariantEmpty(ValStr)) obj["val_string"] = ValStr.toString().toStdString();
    // Dates are stored as text, not as day numbers, which is the form ReadDay expects.
    const auto day = [](const QVariant& v) {
      return FormatDateTimeText(false, true, true, static_cast<TDateTime>(v.toLongLong()))
          .toStdString();
    };
    if (!IsVariantEmpty(ValDT1)) obj["val_date1"] = day(ValDT1);
    if (!IsVariantEmpty(ValDT2)) obj["val_date2"] = day(ValDT2);
    if (!IsVariantEmpty(ValNum1)) obj["val_number1"] = JSONNumberOfDouble(ValNum1.toDouble());
    if (!IsVariantEmpty(ValNum2)) obj["val_number2"] = JSONNumberOfDouble(ValNum2.toDouble());
    if (!IsVariantEmpty(ValBool)) obj["val_bool"] = ValBool.toBool();
    if (!IsVariantEmpty(SearchWhere)) obj["where"] = SearchWhere.toInt();
  } catch (...) {
    error = CurrentExceptionMessage();
  }
  // Written outside the try block, so the match types and the kind are stored even when converting
  // a value failed.
  obj["str_match_type"] = static_cast<int>(SearchStrMatchType);
  obj["num_match_type"] = static_cast<int>(SearchNumMatchType);
  obj["kind"] = static_cast<int>(SearchKind);
}

void TSearchParams::LoadFromFile(const QString& fileName, QString& error) {
  const QString name = ExpandFolderMacros(fileName.isEmpty() ? GetFileName() : fileName);
  QString text;
  error = ReadUtf8File(name, text);
  // A file that cannot be read leaves the members as they are, IsLoadedFromFile included.
  if (!error.isEmpty()) return;
  FromJSON(text, error);
  if (error.isEmpty()) IsLoadedFromFile = true;
}

void TSearchParams::SaveToFile(const QString& fileName, QString& error) const {
  const QString name = ExpandFolderMacros(fileName.isEmpty() ? GetFileName() : fileName);
  Json obj = Json::object();
  ToJSON(obj, error);
  error = SaveJSONFile(name, obj, jffCompactLine);
}

}  // namespace kp
