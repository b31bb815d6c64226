// The encoding keys of printserver_config.json: read through the key's text, written as the
// lower-case name; a missing key leaves the field as it is.
#pragma once

#include "model/data/FieldTypes.h"
#include "model/settings/JsonFile.h"

#include <QString>

namespace kp::printserverjson {

inline void Encoding(const Json& obj, const char* key, int& value) {
  QString text;
  if (LenientJSONText(obj, key, text)) value = StrToEncoding(text);
}

inline Json EncodingText(int codePage) { return JSONText(EncodingToStr(codePage, true)); }

}  // namespace kp::printserverjson
