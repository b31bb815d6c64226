// Typed getters over JSON objects (key order kept, exact 64-bit integers) and small array helpers.
#pragma once

#include "foundation/Exceptions.h"

#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

namespace kp {

using Json = nlohmann::ordered_json;

// Raised by the getters: "Error: missing <name>", "impossible to get <name>", "empty value <name>".
class EJSONError : public TException {
 public:
  using TException::TException;
};

// The plain text of a value: a string's content, a number's literal, "true"/"false"; empty for
// null, objects and arrays.
QString JSONValueText(const Json& value);

void ReadJSONStr(const Json& obj, const QString& name, QString& value, bool canBeMissing);
void ReadJSONInt(const Json& obj, const QString& name, int& value, bool canBeMissing);
void ReadJSONInt64(const Json& obj, const QString& name, qint64& value, bool canBeMissing);
void ReadJSONSingle(const Json& obj, const QString& name, float& value, bool canBeMissing);
void ReadJSONDouble(const Json& obj, const QString& name, double& value, bool canBeMissing);
void ReadJSONBool(const Json& obj, const QString& name, bool& value, bool canBeMissing);

QString GetJSONStr(const Json& obj, const QString& name, const QString& defaultValue,
                   bool canBeMissing);
int GetJSONInt(const Json& obj, const QString& name, int defaultValue, bool canBeMissing);
qint64 GetJSONInt64(const Json& obj, const QString& name, qint64 defaultValue, bool canBeMissing);
float GetJSONSingle(const Json& obj, const QString& name, float defaultValue, bool canBeMissing);
bool GetJSONBool(const Json& obj, const QString& name, bool defaultValue, bool canBeMissing);

// Depth-first search for an array whose pair name matches ignoring case; nullptr when none.
const Json* FindJSONValueByName(const Json& root, const QString& name, int depth = 0);

void AddJSONStringArray(Json& obj, const QString& name, const QStringList& list);
void ReadJSONStringArray(const Json& obj, const QString& name, QStringList& list);

// Parses a JSON text; false (and `error` = "Error parsing JSON") when it is not JSON.
bool ParseJSONText(const QString& text, Json& value, QString& error);
// The same for the files a user hands the program (labels, requests), with the parser's reason
// on failure: where it stopped and why, as in "line 1, column 14: syntax error while parsing
// object key - unexpected end of input; ...". Text nesting deeper than 512 levels is refused.
bool ParseJSONTextWithReason(const QString& text, Json& value, QString& reason);
// The error text of a reader given a text: "Error reading <type>: <message>".
QString JSONReadingError(const QString& typeName, const QString& message);

}  // namespace kp
