/*
 * Holds definitions in order and finds them by scanning from the front, so the earliest match wins
 * when names repeat. Each public method takes itemsLock itself and the lock is not recursive, so
 * code that already holds it must use the Locked helper. Pointers handed out do not own anything
 * and end with the list's Clear or destruction.
 */
#include "model/data/DataFieldList.h"

#include "model/data/AllFieldsMain.h"

#include <mutex>

namespace kp {

void TDataFieldList::Clear() {
  // Declared outside the locked block so that the definitions are destroyed after the lock is
  // released; other threads wait only for the swap.
  std::vector<std::unique_ptr<TFieldProps>> freed;
  {
    std::unique_lock lock(itemsLock);
    freed.swap(items);
  }
}

TFieldProps* TDataFieldList::Add(std::unique_ptr<TFieldProps> field) {
  if (!field) return nullptr;
  std::unique_lock lock(itemsLock);
  items.push_back(std::move(field));
  return items.back().get();
}

int TDataFieldList::Count() const {
  std::shared_lock lock(itemsLock);
  return static_cast<int>(items.size());
}

TFieldProps* TDataFieldList::At(int index) const {
  std::shared_lock lock(itemsLock);
  // An index outside the list gives null, so a position remembered from before a Clear does not
  // read past the end.
  if (index < 0 || index >= static_cast<int>(items.size())) return nullptr;
  return items[static_cast<size_t>(index)].get();
}

// Callers can loop over the copy and add fields meanwhile without holding the lock; additions made
// after the call are not in it.
std::vector<TFieldProps*> TDataFieldList::Items() const {
  std::shared_lock lock(itemsLock);
  std::vector<TFieldProps*> result;
  result.reserve(items.size());
  for (const auto& field : items) result.push_back(field.get());
  return result;
}

int TDataFieldList::IndexOf(const TFieldProps* field) const {
  if (!field) return -1;
  std::shared_lock lock(itemsLock);
  for (size_t i = 0; i < items.size(); ++i)
    if (items[i].get() == field) return static_cast<int>(i);
  return -1;
}

TFieldProps* TDataFieldList::GetFieldByFieldName(const QString& fieldName) const {
  if (fieldName.isEmpty()) return nullptr;
  std::shared_lock lock(itemsLock);
  for (const auto& field : items)
    if (SameNameAscii(field->FieldName, fieldName)) return field.get();
  return nullptr;
}

TFieldProps* TDataFieldList::GetFieldByTemplateVarName(const QString& name) const {
  std::shared_lock lock(itemsLock);
  return FindByTemplateVarNameLocked(name);
}

TFieldProps* TDataFieldList::FindByTemplateVarNameLocked(const QString& name) const {
  if (name.isEmpty()) return nullptr;
  // Two full passes are needed for a name to win over an alias: if the first field has the alias
  // "Code" and the fifth is named "Code", a search for "Code" gives the fifth. A single pass would
  // stop at the first.
  for (const auto& field : items) {
    const QString varName = field->TemplateVarName();
    if (!varName.isEmpty() && SameNameAscii(varName, name)) return field.get();
  }
  for (const auto& field : items) {
    const QString alias = field->TemplateVarAlias();
    if (!alias.isEmpty() && SameNameAscii(alias, name)) return field.get();
  }
  return nullptr;
}

TFieldProps* TDataFieldList::GetFieldByTemplateVarNameOrCreate(const QString& name,
                                                               const TFieldProps* source) {
  // A source replaces the name argument entirely, even when the source's own name is blank, in
  // which case the result is null.
  const QString lookupName = source ? source->TemplateVarName() : name;
  const TTemplateVarType varType = source ? source->TemplateVarType.load() : tvtDataField;
  const TFieldDataType dataType = source ? source->FieldDataType() : ptString;
  if (lookupName.trimmed().isEmpty()) return nullptr;
  if (TFieldProps* found = GetFieldByTemplateVarName(lookupName)) return found;
  TAllFieldsMain* catalogue = AllFieldsMain();
  if (!catalogue) return nullptr;
  // The catalogue may already know the name although this list does not. The data type then stays
  // as it was, since it is used only for a new definition, while the variable type below is set
  // either way.
  TFieldProps* field = catalogue->GetOrAddField(lookupName, QString(), dataType, fptTemplateVar);
  field->TemplateVarType = varType;
  return field;
}

}  // namespace kp
