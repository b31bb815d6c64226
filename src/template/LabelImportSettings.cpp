/*
 * Carries import settings through loading, copying and saving as a JSON object, without
 * interpreting its keys.
 */
#include "template/LabelImportSettings.h"

namespace kp {

void TStoredImportSettings::Assign(const ILabelImportSettings& source) {
  if (&source == this) return;
  // Built aside first: the source writes itself as JSON, so any implementation can be copied.
  Json copy = Json::object();
  source.ToJSON(copy);
  fSettings = std::move(copy);
}

QString TStoredImportSettings::ToJSON(Json& obj) const {
  if (!obj.is_object()) obj = Json::object();
  // Other keys already in obj stay.
  for (const auto& [key, value] : fSettings.items()) obj[key] = value;
  return {};
}

QString TStoredImportSettings::FromJSON(const Json* obj) {
  Clear();
  if (obj == nullptr) return {};
  if (!obj->is_object()) return QStringLiteral("Error reading TImportSettings: not an object");
  fSettings = *obj;
  return {};
}

void TStoredImportSettings::ConvertAfterImportScripts(
    const std::function<QString(const QString&)>& convert) {
  (void)convert;
}

}  // namespace kp
