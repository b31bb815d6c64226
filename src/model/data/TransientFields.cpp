/*
 * Counts how many scopes use each transient field and frees the field when the last of them lets
 * go. The map by template variable name owns the fields, and the two other indexes only point to
 * them, so all three must change together under the lock. A scope counts a field once in Use and
 * gives its counts back in its destructor. A field taken over by a catalogue leaves the indexes,
 * and later releases of it do nothing.
 */
#include "model/data/TransientFields.h"

namespace kp {

// Only A to Z are folded: "ÄB" becomes "Äb".
QString FieldNameKey(const QString& name) {
  QString key = name;
  for (QChar& c : key)
    if (c.unicode() >= u'A' && c.unicode() <= u'Z') c = QChar(char16_t(c.unicode() - u'A' + u'a'));
  return key;
}

TFieldProps* TTransientFields::FindLocked(const QString& templateVarName) const {
  if (templateVarName.isEmpty()) return nullptr;
  const auto found = byName_.find(FieldNameKey(templateVarName));
  return found == byName_.end() ? nullptr : found->second.field.get();
}

TFieldProps* TTransientFields::FindByFieldNameLocked(const QString& fieldName) const {
  if (fieldName.isEmpty()) return nullptr;
  return byFieldName_.value(FieldNameKey(fieldName), nullptr);
}

TFieldProps* TTransientFields::AddLocked(std::unique_ptr<TFieldProps> field) {
  TFieldProps* added = field.get();
  const QString key = FieldNameKey(added->TemplateVarName());
  added->TransientOwner = this;
  if (!added->FieldName.isEmpty()) byFieldName_.insert(FieldNameKey(added->FieldName), added);
  // The key is remembered by address, so a field can later be removed without reading its name
  // from the object.
  nameOf_.insert(added, key);
  // A new field starts with no users and stays until a scope has counted and released it, or until
  // TakeLocked hands it over.
  byName_.emplace(key, TEntry{std::move(field), 0});
  return added;
}

std::unique_ptr<TFieldProps> TTransientFields::TakeLocked(TFieldProps* field) {
  const auto key = nameOf_.constFind(field);
  if (key == nameOf_.constEnd()) return nullptr;
  const auto entry = byName_.find(*key);
  // Moved out before the erase, which would otherwise free the field.
  std::unique_ptr<TFieldProps> taken = std::move(entry->second.field);
  byName_.erase(entry);
  nameOf_.erase(key);
  if (!taken->FieldName.isEmpty()) byFieldName_.remove(FieldNameKey(taken->FieldName));
  taken->TransientOwner = nullptr;
  return taken;
}

std::shared_ptr<TFieldScope> TTransientFields::NewScope() {
  // shared_from_this needs this object to be held by a shared_ptr already.
  return std::make_shared<TFieldScope>(shared_from_this());
}

int TTransientFields::Count() const {
  const std::lock_guard<std::mutex> hold(lock);
  return static_cast<int>(byName_.size());
}

void TTransientFields::RetainLocked(TFieldProps* field) {
  const auto key = nameOf_.constFind(field);
  if (key != nameOf_.constEnd()) ++byName_.at(*key).users;
}

void TTransientFields::ReleaseLocked(TFieldProps* field) {
  // The pointer is only compared: a field handed over to the catalogue may be gone with it.
  const auto key = nameOf_.constFind(field);
  if (key == nameOf_.constEnd()) return;
  const auto entry = byName_.find(*key);
  // The field goes when the count falls from 1 to 0. Its field name is read for the second index
  // before the last erase frees it.
  if (--entry->second.users > 0) return;
  if (!entry->second.field->FieldName.isEmpty())
    byFieldName_.remove(FieldNameKey(entry->second.field->FieldName));
  nameOf_.erase(key);
  byName_.erase(entry);
}

TFieldScope::~TFieldScope() {
  const std::lock_guard<std::mutex> hold(owner_->lock);
  for (const TFieldProps* field : std::as_const(used_))
    owner_->ReleaseLocked(const_cast<TFieldProps*>(field));
}

void TFieldScope::Use(TFieldProps* field) {
  if (field == nullptr || field->TransientOwner.load() != owner_.get()) return;
  // A field already counted returns here without taking the owner's lock.
  if (Holds(field)) return;
  const std::lock_guard<std::mutex> hold(owner_->lock);
  const std::lock_guard<std::mutex> own(usedLock_);
  // Both tests are repeated under the locks, because another thread may have counted the field or
  // handed it to the catalogue in the meantime.
  if (used_.contains(field) || field->TransientOwner.load() != owner_.get()) return;
  owner_->RetainLocked(field);
  used_.insert(field);
}

bool TFieldScope::Holds(const TFieldProps* field) const {
  const std::lock_guard<std::mutex> own(usedLock_);
  return used_.contains(field);
}

}  // namespace kp
