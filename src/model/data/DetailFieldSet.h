// The fields that make up one detail record (or the sort fields of detail records): the set's
// own copies of field definitions, in order.
#pragma once

#include "model/data/FieldProps.h"

#include <QString>

#include <memory>
#include <vector>

namespace kp {

class TDetailFieldSet {
 public:
  TDetailFieldSet() = default;
  TDetailFieldSet(const TDetailFieldSet&) = delete;
  TDetailFieldSet& operator=(const TDetailFieldSet&) = delete;

  void CLear() { Items.clear(); }
  // Frees own definitions and appends a full copy of each source definition.
  void Assign(const TDetailFieldSet* source);
  // The trimmed name's position: -1 for an empty name, the existing entry's position when the
  // set holds the name, else the position of a new text template variable.
  int AddFieldByName(const QString& fieldName);
  // ASCII letters compared ignoring case; none for an empty name.
  TFieldProps* GetByTemplateVarName(const QString& name) const;
  TFieldProps* GetFirstOrNil() const { return Items.empty() ? nullptr : Items.front().get(); }
  int Count() const { return static_cast<int>(Items.size()); }

  std::vector<std::unique_ptr<TFieldProps>> Items;
};

}  // namespace kp
