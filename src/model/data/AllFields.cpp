#include "model/data/AllFields.h"

#include "model/data/DataFieldHelpers.h"

#include <mutex>

namespace kp {

TFieldProps* TAllFields::GetOrAddField(const QString& templateVarName, const QString& fieldName,
                                       TFieldDataType dataType, TFieldPurposeType purpose) {
  if (TFieldProps* found = GetFieldByTemplateVarName(templateVarName)) return found;
  // Built outside the lock (it enciphers the name); dropped when another thread was quicker.
  std::unique_ptr<TFieldProps> created =
      CreateDataFieldProps(templateVarName, fieldName, dataType, purpose);
  std::unique_lock lock(itemsLock);
  if (TFieldProps* found = FindByTemplateVarNameLocked(templateVarName)) return found;
  created->Index = static_cast<int>(items.size());
  items.push_back(std::move(created));
  return items.back().get();
}

void TAllFields::SetFieldSettingsFromAnotherField(TFieldProps& field, const TFieldProps& source) {
  std::unique_lock lock(itemsLock);
  field.SetFieldSettingsFromAnotherField(source);
}

}  // namespace kp
