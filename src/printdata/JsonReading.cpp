/*
 * Reads single members of a JSON object into settings values and writes lists of lines back as
 * arrays. The key readers return early when the value is no object or the key is missing, so
 * defaults set beforehand survive. JSON numbers meant as integers go through JSONNumberToInt,
 * which refuses what does not fit instead of wrapping.
 */
#include "printdata/JsonReading.h"

#include "foundation/Conversions.h"
#include "foundation/Exceptions.h"
#include "foundation/LogSaver.h"

#include <limits>

namespace kp {

bool ReadKeyText(const Json& obj, const char* key, QString& value) {
  if (!obj.is_object()) return false;
  const auto it = obj.find(key);
  if (it == obj.end()) return false;
  value = JSONValueText(*it);
  return true;
}

void ReadKeyBoolLenient(const Json& obj, const char* key, bool& value) {
  if (!obj.is_object()) return;
  const auto it = obj.find(key);
  if (it == obj.end()) return;
  if (it->is_boolean())
    value = it->get<bool>();
  else if (it->is_number())
    value = it->get<double>() != 0;
  else if (it->is_string())
    value = StrToBoolLenient(QString::fromStdString(it->get<std::string>()));
}

bool JSONNumberToInt(const Json& number, int& value) {
  qint64 whole = 0;
  if (number.is_number_unsigned()) {
    // Checked before the cast to signed: 18446744073709551615 would become -1 there and pass the
    // range check below.
    if (number.get<quint64>() > quint64(std::numeric_limits<int>::max())) return false;
    whole = static_cast<qint64>(number.get<quint64>());
  } else if (number.is_number_integer()) {
    whole = number.get<qint64>();
  } else if (number.is_number()) {
    return TryFloatToInt(number.get<double>(), value);
  } else {
    return false;
  }
  if (whole < std::numeric_limits<int>::min() || whole > std::numeric_limits<int>::max())
    return false;
  value = static_cast<int>(whole);
  return true;
}

bool ReadKeyIntLenient(const Json& obj, const char* key, int& value) {
  if (!obj.is_object()) return false;
  const auto it = obj.find(key);
  if (it == obj.end()) return false;
  if (it->is_number()) return JSONNumberToInt(*it, value);
  if (!it->is_string()) return false;
  // The lenient reading can throw; value is then not assigned yet and keeps its old content.
  // Unreadable text is logged, while a number that does not fit fails without a log line.
  try {
    value = StrToIntLenient(QString::fromStdString(it->get<std::string>()), true);
    return true;
  } catch (...) {
    AddToLog(QStringLiteral("Error reading \"%1\": %2")
                 .arg(QLatin1String(key), CurrentExceptionMessage()),
             lmtError);
    return false;
  }
}

void ReadKeyTrimmedList(const Json& obj, const char* key, QStringList& list) {
  if (!obj.is_object()) return;
  const auto it = obj.find(key);
  if (it == obj.end()) return;
  // Emptied before the type check, so a member that is present but no array, such as null, clears
  // the list.
  list.clear();
  if (!it->is_array()) return;
  for (const Json& element : *it) {
    const QString text = JSONValueText(element).trimmed();
    if (!text.isEmpty()) list.append(text);
  }
}

// Filters as ReadKeyTrimmedList does: the lines " a ", "" and "b" give ["a","b"], and an empty
// list gives [] rather than null.
Json TrimmedListToJSON(const QStringList& list) {
  Json array = Json::array();
  for (const QString& line : list) {
    const QString text = line.trimmed();
    if (!text.isEmpty()) array.push_back(text.toStdString());
  }
  return array;
}

}  // namespace kp
