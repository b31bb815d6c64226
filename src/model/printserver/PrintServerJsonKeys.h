// Reading the keys of printserver_config.json: every value through its text with the lenient
// conversions; a missing key leaves the field as it is.
#pragma once

#include "foundation/Conversions.h"
#include "model/data/FieldTypes.h"
#include "model/settings/JsonFile.h"

#include <QString>

namespace kp::printserverjson {

inline bool Text(const Json& obj, const char* key, QString& value, bool trim) {
  QString text;
  if (!JSONKeyText(obj, key, text)) return false;
  value = trim ? text.trimmed() : text;
  return true;
}

inline void Bool(const Json& obj, const char* key, bool& value) {
  QString text;
  if (JSONKeyText(obj, key, text)) value = StrToBoolLenient(text);
}

inline void Int(const Json& obj, const char* key, int& value) {
  QString text;
  if (JSONKeyText(obj, key, text)) value = StrToIntLenient(text);
}

inline void Encoding(const Json& obj, const char* key, int& value) {
  QString text;
  if (JSONKeyText(obj, key, text)) value = StrToEncoding(text);
}

inline Json EncodingText(int codePage) { return JSONText(EncodingToStr(codePage, true)); }

}  // namespace kp::printserverjson
