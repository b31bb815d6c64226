// The lenient readers of single keys that the import settings and data source readers share:
// each reads a key only when it is present and leaves the value alone when it cannot be read.
#pragma once

#include "foundation/JsonHelpers.h"

#include <QString>
#include <QStringList>

namespace kp {

// The member's plain text (see JSONValueText); false when the key is missing.
bool ReadKeyText(const Json& obj, const char* key, QString& value);
// true/false in any letter case, a number (not 0 is true) or a JSON Boolean; a null, object or
// array leaves the value unchanged.
void ReadKeyBoolLenient(const Json& obj, const char* key, bool& value);
// A JSON number as a 32-bit integer, a fraction cut toward zero; false for a value that is
// no number or does not fit.
bool JSONNumberToInt(const Json& number, int& value);
// A JSON number, or a text read by the lenient integer reading; unreadable values (also
// numbers out of the 32-bit range) leave the value unchanged. False when the key is missing or
// unreadable.
bool ReadKeyIntLenient(const Json& obj, const char* key, int& value);
// The trimmed, non-empty texts of an array member, after emptying the list; a missing key
// leaves the list as it was.
void ReadKeyTrimmedList(const Json& obj, const char* key, QStringList& list);
// The trimmed, non-empty lines.
Json TrimmedListToJSON(const QStringList& list);

}  // namespace kp
