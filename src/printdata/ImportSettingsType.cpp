/*
 * Finds a kind's top-level field by exact, case-sensitive resource path, without descending into
 * sub-fields.
 */
#include "printdata/ImportSettingsType.h"

namespace kp {

const TImportSettingsTypeField* TImportSettingsType::GetFieldByUrlPath(
    const QString& urlPath) const {
  for (const auto& field : Fields)
    if (field->UrlPath == urlPath) return field.get();
  return nullptr;
}

}  // namespace kp
