#include "template/LabelFileValues.h"

#include <cmath>

namespace kp {

namespace {

// Integers up to 2^53 are exact in a double.
constexpr double kLargestExactInteger = 9007199254740992.0;

const Json* FindMember(const Json& obj, const char* key) {
  if (!obj.is_object()) return nullptr;
  const auto it = obj.find(key);
  return it == obj.end() ? nullptr : &*it;
}

}  // namespace

Json SingleToJSON(float value) {
  const double widened = value;
  if (!std::isfinite(widened)) return 0;
  if (widened == std::trunc(widened) && std::fabs(widened) < kLargestExactInteger)
    return static_cast<qint64>(widened);
  // The double nearest to the 15-digit text; the JSON writer prints it back as that text.
  return QString::number(widened, 'g', 15).toDouble();
}

Json ColorToJSON(TColor color) { return ColorToHTMLColor(color).toStdString(); }

Json DateTimeToJSON(TDateTime value) {
  return FormatDateTimeText(false, true, true, value).toStdString();
}

Json TextToJSON(const QString& text) { return text.toStdString(); }

Json MarginsToJSON(const TRectF& margins) {
  Json obj = Json::object();
  obj["left"] = SingleToJSON(margins.Left);
  obj["right"] = SingleToJSON(margins.Right);
  obj["top"] = SingleToJSON(margins.Top);
  obj["bottom"] = SingleToJSON(margins.Bottom);
  return obj;
}

bool ReadText(const Json& obj, const char* key, QString& value) {
  if (!FindMember(obj, key)) return false;
  value = GetJSONStr(obj, QString::fromLatin1(key), value, true);
  return true;
}

bool ReadInt(const Json& obj, const char* key, int& value) {
  const Json* member = FindMember(obj, key);
  if (!member) return false;
  int v = 0;
  if (!TryStrToInt(JSONValueText(*member), v)) return false;
  value = v;
  return true;
}

bool ReadInt64(const Json& obj, const char* key, qint64& value) {
  const Json* member = FindMember(obj, key);
  if (!member) return false;
  qint64 v = 0;
  if (!TryStrToInt64(JSONValueText(*member), v)) return false;
  value = v;
  return true;
}

bool ReadSingle(const Json& obj, const char* key, float& value) {
  const Json* member = FindMember(obj, key);
  if (!member) return false;
  const QString text = JSONValueText(*member);
  if (text.isEmpty()) return false;
  value = static_cast<float>(StrToFloatLenient(text, false));
  return true;
}

bool ReadBool(const Json& obj, const char* key, bool& value) {
  const Json* member = FindMember(obj, key);
  if (!member) return false;
  const QString text = JSONValueText(*member);
  if (text.isEmpty()) return false;
  value = StrToBoolLenient(text, false);
  return true;
}

bool ReadOrdinal(const Json& obj, const char* key, int last, int& value) {
  int ordinal = 0;
  if (!ReadInt(obj, key, ordinal) || ordinal < 0 || ordinal > last) return false;
  value = ordinal;
  return true;
}

TColor ReadColor(const Json& obj, const char* key, TColor current) {
  QString text;
  ReadText(obj, key, text);
  return HTMLColorToColor(text, current);
}

const Json* FindObject(const Json& obj, const char* key) {
  const Json* member = FindMember(obj, key);
  return member && member->is_object() ? member : nullptr;
}

const Json* FindArray(const Json& obj, const char* key) {
  const Json* member = FindMember(obj, key);
  return member && member->is_array() ? member : nullptr;
}

}  // namespace kp
