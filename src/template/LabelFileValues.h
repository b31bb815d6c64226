// The value forms shared by every object of a label file (numbers from single-precision
// lengths, colours, date-times) and readers that leave a value alone when its key is missing.
#pragma once

#include "foundation/Conversions.h"
#include "foundation/JsonHelpers.h"
#include "template/ElementTypes.h"

#include <QString>

namespace kp {

// Whole values as integers (12), others with at most 15 significant digits of the widened
// value, so that the same value always gives the same text.
Json SingleToJSON(float value);
// "#rrggbb" in lower case; clNone as the empty text.
Json ColorToJSON(TColor color);
// ISO 8601 local time with milliseconds and its offset ("Z" at offset 0); zero as the empty text.
Json DateTimeToJSON(TDateTime value);
Json TextToJSON(const QString& text);
// An object with "left", "right", "top", "bottom", in this order.
Json MarginsToJSON(const TRectF& margins);

// The readers of a label file take a value through its text with the ReadJSON getters, missing
// keys allowed (see JsonHelpers.h): a number may be a JSON string holding it, a Boolean a string.
// A missing key, an empty text, or a text that does not read as the type, leaves `value` as it
// is and returns false.

// An integer within 0 .. last; a number outside counts as unreadable.
bool ReadOrdinal(const Json& obj, const char* key, int last, int& value);

// A colour key of a present object: missing or empty means none; a text that does not parse
// keeps `current`.
TColor ReadColor(const Json& obj, const char* key, TColor current);

// Reads an enumeration stored as its ordinal; values outside 0 .. last are refused, so no
// member that does not exist is ever stored.
template <class E>
bool ReadEnum(const Json& obj, const char* key, E last, E& value) {
  int ordinal = 0;
  if (!ReadOrdinal(obj, key, static_cast<int>(last), ordinal)) return false;
  value = static_cast<E>(ordinal);
  return true;
}

// As ReadEnum, with `fallback` when the key is missing or its value is refused.
template <class E>
E ReadEnumOr(const Json& obj, const char* key, E last, E fallback) {
  E value = fallback;
  ReadEnum(obj, key, last, value);
  return value;
}

// Reads the key and hands the value to the setter only when it was read.
template <class T, class G, class S>
void ReadTextInto(const Json& obj, const char* key, T& target, G getter, S setter) {
  QString value = (target.*getter)();
  if (ReadJSONStr(obj, key, value, true)) (target.*setter)(value);
}
template <class T, class G, class S>
void ReadIntInto(const Json& obj, const char* key, T& target, G getter, S setter) {
  int value = (target.*getter)();
  if (ReadJSONInt(obj, key, value, true)) (target.*setter)(value);
}
template <class T, class G, class S>
void ReadSingleInto(const Json& obj, const char* key, T& target, G getter, S setter) {
  float value = (target.*getter)();
  if (ReadJSONSingle(obj, key, value, true)) (target.*setter)(value);
}
template <class T, class G, class S>
void ReadBoolInto(const Json& obj, const char* key, T& target, G getter, S setter) {
  bool value = (target.*getter)();
  if (ReadJSONBool(obj, key, value, true)) (target.*setter)(value);
}
template <class T, class E, class G, class S>
void ReadEnumInto(const Json& obj, const char* key, E last, T& target, G getter, S setter) {
  E value = (target.*getter)();
  if (ReadEnum(obj, key, last, value)) (target.*setter)(value);
}

}  // namespace kp
