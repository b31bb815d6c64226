// Member lookup and typed readers over JSON objects (key order kept, exact 64-bit integers), and
// small array helpers.
#pragma once

#include "foundation/Exceptions.h"

#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <string_view>

namespace kp {

using Json = nlohmann::ordered_json;

// Raised by the strict getters: "Error: missing <name>", "impossible to get <name>", "empty value
// <name>".
class EJSONError : public TException {
 public:
  using TException::TException;
};

// The plain text of a value: a string's content, a number's literal, "true"/"false"; empty for
// null, objects and arrays.
QString JSONValueText(const Json& value);

// The member of that exact key; nullptr when the key is missing or `obj` is no object.
const Json* JSONMember(const Json& obj, std::string_view key);
// The member when it is of that JSON type; nullptr when missing or of another type.
const Json* JSONObjectMember(const Json& obj, std::string_view key);
const Json* JSONArrayMember(const Json& obj, std::string_view key);
const Json* JSONStringMember(const Json& obj, std::string_view key);

// What a search by name matches.
enum TJSONNameSearch {
  jnsArrays,    // only members that are arrays
  jnsAnyValue,  // members of every type
};
// Depth-first search, at most 20 levels below `root`, for the first member whose key matches
// `name` ignoring letter case; nullptr when none.
const Json* FindJSONValueByName(const Json& root, const QString& name, TJSONNameSearch search);

// The getters read a member through its text (JSONValueText, trailing NUL characters dropped).
// Strict with canBeMissing false: a missing key raises "Error: missing", an empty text (numbers,
// Booleans) "empty value", a text that is no integer "impossible to get". With canBeMissing true
// nothing is raised: the ReadJSON forms then leave `value` alone and answer false, the GetJSON
// forms answer the default. Integers are read strictly (TryStrToInt), floats and Booleans through
// the lenient conversions.
bool ReadJSONStr(const Json& obj, const QString& name, QString& value, bool canBeMissing);
bool ReadJSONInt(const Json& obj, const QString& name, int& value, bool canBeMissing);
bool ReadJSONInt64(const Json& obj, const QString& name, qint64& value, bool canBeMissing);
bool ReadJSONSingle(const Json& obj, const QString& name, float& value, bool canBeMissing);
bool ReadJSONDouble(const Json& obj, const QString& name, double& value, bool canBeMissing);
bool ReadJSONBool(const Json& obj, const QString& name, bool& value, bool canBeMissing);

QString GetJSONStr(const Json& obj, const QString& name, const QString& defaultValue,
                   bool canBeMissing);
int GetJSONInt(const Json& obj, const QString& name, int defaultValue, bool canBeMissing);
qint64 GetJSONInt64(const Json& obj, const QString& name, qint64 defaultValue, bool canBeMissing);
float GetJSONSingle(const Json& obj, const QString& name, float defaultValue, bool canBeMissing);
bool GetJSONBool(const Json& obj, const QString& name, bool defaultValue, bool canBeMissing);

// The lenient readers never raise: a missing key leaves `value` alone and answers false.
enum TJSONTextForm { jtfAsWritten, jtfTrimmed };
// Any member's JSONValueText (null, objects and arrays give the empty text).
bool LenientJSONText(const Json& obj, std::string_view key, QString& value,
                     TJSONTextForm form = jtfAsWritten);

// How the lenient Boolean and number readers take a member that is present.
enum TJSONValueRead {
  // JSON Booleans and numbers by value (a number is true when not 0), texts through the lenient
  // conversion. Null, objects, arrays, numbers out of range and texts the conversion refuses
  // leave the value alone and answer false; a refused text is logged.
  jvrTyped,
  // Every member through its JSONValueText and the lenient conversion, which reads any text
  // (null, objects and arrays read as the empty text: false or 0).
  jvrText,
};
bool LenientJSONBool(const Json& obj, std::string_view key, bool& value, TJSONValueRead read);
bool LenientJSONInt(const Json& obj, std::string_view key, int& value, TJSONValueRead read);
bool LenientJSONDouble(const Json& obj, std::string_view key, double& value, TJSONValueRead read);

// A present key must hold an integer (TryStrToInt of its JSONValueText): other values raise
// EConvertError "'<text>' is not a valid integer value". False when the key is missing.
bool StrictJSONInt(const Json& obj, std::string_view key, int& value);

// A JSON number as a 32-bit integer, a fraction cut toward zero; false for a value that is no
// number or does not fit.
bool JSONNumberToInt(const Json& number, int& value);

void AddJSONStringArray(Json& obj, const QString& name, const QStringList& list);
// Empties the list, then takes the texts of an array member; nothing more for any other value.
void ReadJSONStringArray(const Json& obj, const QString& name, QStringList& list);
// The trimmed, non-empty texts of an array member, after emptying the list; a missing key leaves
// the list as it was.
void LenientJSONTrimmedList(const Json& obj, std::string_view key, QStringList& list);
// The trimmed, non-empty lines as a JSON array.
Json TrimmedListToJSON(const QStringList& list);

// Parses a JSON text; false (and `error` = "Error parsing JSON") when it is not JSON.
bool ParseJSONText(const QString& text, Json& value, QString& error);
// The same for the files a user hands the program (labels, requests), with the parser's reason
// on failure: where it stopped and why, as in "line 1, column 14: syntax error while parsing
// object key - unexpected end of input; ...". Text nesting deeper than 512 levels is refused.
bool ParseJSONTextWithReason(const QString& text, Json& value, QString& reason);
// The error text of a reader given a text: "Error reading <type>: <message>".
QString JSONReadingError(const QString& typeName, const QString& message);

}  // namespace kp
