// An owning list of field definitions with the name lookups by which labels, formulas and data
// files resolve a name to its field.
#pragma once

#include "model/data/FieldProps.h"

#include <QString>

#include <memory>
#include <shared_mutex>
#include <vector>

namespace kp {

// Safe for concurrent use: lookups share itemsLock, changes take it alone; the lock is never
// held while another list's lock is taken. Definitions are never moved, so a definition once
// found stays valid until it is removed from its list.
class TDataFieldList {
 public:
  TDataFieldList() = default;
  virtual ~TDataFieldList() = default;
  TDataFieldList(const TDataFieldList&) = delete;
  TDataFieldList& operator=(const TDataFieldList&) = delete;

  void Clear();
  // Appends and owns the definition; gives it back.
  TFieldProps* Add(std::unique_ptr<TFieldProps> field);

  int Count() const;
  TFieldProps* At(int index) const;
  // A snapshot of the definitions in list order.
  std::vector<TFieldProps*> Items() const;
  // The position of that very definition, or -1.
  int IndexOf(const TFieldProps* field) const;

  // The first definition with that FieldName; none for an empty name.
  virtual TFieldProps* GetFieldByFieldName(const QString& fieldName) const;
  // First pass by TemplateVarName, second pass by TemplateVarAlias; a name always wins over an
  // alias. None for an empty name.
  virtual TFieldProps* GetFieldByTemplateVarName(const QString& name) const;
  // Looks the name (or the source's name, variable type and data type) up in this list; when
  // absent the field is added to the program's field catalogue, not to this list. None for a
  // blank name or when there is no catalogue.
  TFieldProps* GetFieldByTemplateVarNameOrCreate(const QString& name,
                                                 const TFieldProps* source = nullptr);

 protected:
  // Callers hold itemsLock.
  TFieldProps* FindByTemplateVarNameLocked(const QString& name) const;

  mutable std::shared_mutex itemsLock;  // guards items
  std::vector<std::unique_ptr<TFieldProps>> items;
};

}  // namespace kp
