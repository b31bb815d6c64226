#include "printdata/AllImportSettingsTypes.h"

namespace kp {

const TImportSettingsType* TAllImportSettingsTypes::FindByJSONName(const QString& name,
                                                                   bool olderNames,
                                                                   bool* isInline) const {
  if (isInline) *isInline = false;
  if (olderNames) {
    if (name.compare(QLatin1String("JSON"), Qt::CaseInsensitive) == 0 ||
        name.compare(QLatin1String("EmbeddedCSV"), Qt::CaseInsensitive) == 0) {
      if (isInline) *isInline = true;
      return name.size() == 4 ? edtJSON : edtCSV;
    }
  }
  for (const auto& kind : Items) {
    const QString& stored = olderNames ? kind->OlderJSONName : kind->JSONName;
    if (!stored.isEmpty() && stored.compare(name, Qt::CaseInsensitive) == 0) return kind.get();
  }
  return nullptr;
}

bool TAllImportSettingsTypes::Contains(const TImportSettingsType* kind) const {
  if (!kind) return false;
  for (const auto& item : Items)
    if (item.get() == kind) return true;
  return false;
}

}  // namespace kp
