#include "template/LabelFileValues.h"

#include <cmath>

namespace kp {

namespace {

// Integers up to 2^53 are exact in a double.
constexpr double kLargestExactInteger = 9007199254740992.0;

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

bool ReadOrdinal(const Json& obj, const char* key, int last, int& value) {
  int ordinal = 0;
  if (!ReadJSONInt(obj, key, ordinal, true) || ordinal < 0 || ordinal > last) return false;
  value = ordinal;
  return true;
}

TColor ReadColor(const Json& obj, const char* key, TColor current) {
  return HTMLColorToColor(GetJSONStr(obj, key, {}, true), current);
}

}  // namespace kp
