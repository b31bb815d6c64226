/*
 * Extends the name lookups of TDataFieldList to a second store of transient fields, and moves a
 * field from there into the catalogue when a general lookup asks for it. Each lookup first tries
 * the catalogue alone, then takes transient_->lock and looks again, since another thread may have
 * added the name in between. The base lookups take itemsLock themselves, so it must not be held
 * when they are called.
 */
#include "model/data/AllFields.h"

#include "model/data/DataFieldHelpers.h"

#include <mutex>

namespace kp {

TFieldProps* TAllFields::GetOrAddField(const QString& templateVarName, const QString& fieldName,
                                       TFieldDataType dataType, TFieldPurposeType purpose) {
  if (TFieldProps* found = TDataFieldList::GetFieldByTemplateVarName(templateVarName)) return found;
  // Built outside the locks (it enciphers the name); dropped when another thread was quicker.
  std::unique_ptr<TFieldProps> created =
      CreateDataFieldProps(templateVarName, fieldName, dataType, purpose);
  const std::lock_guard<std::mutex> transient(transient_->lock);
  // The qualified call matters: this class's override would lock transient_->lock, which this
  // thread already holds.
  if (TFieldProps* found = TDataFieldList::GetFieldByTemplateVarName(templateVarName)) return found;
  if (TFieldProps* found = transient_->FindLocked(templateVarName)) return TakeInLocked(found);
  std::unique_lock lock(itemsLock);
  // Size and append share one exclusive lock, so with 60 definitions held the new one gets Index
  // 60, its position.
  created->Index = static_cast<int>(items.size());
  items.push_back(std::move(created));
  return items.back().get();
}

TFieldProps* TAllFields::GetOrAddDataField(const QString& templateVarName, TFieldDataType dataType,
                                           TFieldScope& scope) {
  if (TFieldProps* found = TDataFieldList::GetFieldByTemplateVarName(templateVarName)) return found;
  TFieldProps* field = nullptr;
  {
    const std::lock_guard<std::mutex> transient(transient_->lock);
    field = TDataFieldList::GetFieldByTemplateVarName(templateVarName);
    if (field) return field;
    field = transient_->FindLocked(templateVarName);
    if (!field)
      field = transient_->AddLocked(
          CreateDataFieldProps(templateVarName, QString(), dataType, fptTemplateVar));
  }
  // Reached only with a transient field; a catalogue field has returned above and is not counted
  // by the scope.
  scope.Use(field);
  return field;
}

TFieldProps* TAllFields::GetFieldByFieldName(const QString& fieldName) const {
  if (TFieldProps* found = TDataFieldList::GetFieldByFieldName(fieldName)) return found;
  const std::lock_guard<std::mutex> transient(transient_->lock);
  if (TFieldProps* found = transient_->FindByFieldNameLocked(fieldName)) return TakeInLocked(found);
  // Taken in by another thread meanwhile.
  return TDataFieldList::GetFieldByFieldName(fieldName);
}

TFieldProps* TAllFields::GetFieldByTemplateVarName(const QString& name) const {
  if (TFieldProps* found = TDataFieldList::GetFieldByTemplateVarName(name)) return found;
  const std::lock_guard<std::mutex> transient(transient_->lock);
  if (TFieldProps* found = transient_->FindLocked(name)) return TakeInLocked(found);
  return TDataFieldList::GetFieldByTemplateVarName(name);
}

TFieldProps* TAllFields::TakeInLocked(TFieldProps* field) const {
  std::unique_ptr<TFieldProps> taken = transient_->TakeLocked(field);
  // When the store gives nothing up, the caller's pointer goes back and the list stays unchanged.
  if (!taken) return field;
  std::unique_lock lock(itemsLock);
  taken->Index = static_cast<int>(items.size());
  // The catalogue grows by a lookup: its list is the one part a const lookup changes.
  auto& list = const_cast<std::vector<std::unique_ptr<TFieldProps>>&>(items);
  // Only the ownership moves; the definition keeps its address, so records that already point to
  // it are unaffected.
  list.push_back(std::move(taken));
  return list.back().get();
}

void TAllFields::SetFieldSettingsFromAnotherField(TFieldProps& field, const TFieldProps& source) {
  std::unique_lock lock(itemsLock);
  field.SetFieldSettingsFromAnotherField(source);
}

}  // namespace kp
