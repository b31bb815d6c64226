/*
 * Keeps an ordered list of field definitions it owns, filled from another set or name by name;
 * lookups go by TemplateVarName(), so an alias used as the name is what matches.
 */
#include "model/data/DetailFieldSet.h"

#include "model/data/DataFieldHelpers.h"

namespace kp {

void TDetailFieldSet::Assign(const TDetailFieldSet* source) {
  if (source == this) return;
  // Built aside and swapped in last, so an exception leaves the set unchanged and a null source
  // empties it; pointers handed out earlier then dangle.
  std::vector<std::unique_ptr<TFieldProps>> copies;
  if (source) {
    for (const auto& field : source->Items) {
      auto copy = std::make_unique<TFieldProps>();
      copy->Assign(*field);
      copies.push_back(std::move(copy));
    }
  }
  Items.swap(copies);
}

int TDetailFieldSet::AddFieldByName(const QString& fieldName) {
  const QString name = fieldName.trimmed();
  if (name.isEmpty()) return -1;
  for (size_t i = 0; i < Items.size(); ++i)
    if (SameNameAscii(Items[i]->TemplateVarName(), name)) return static_cast<int>(i);
  Items.push_back(CreateDataFieldProps(name, QString(), ptString, fptTemplateVar));
  return Count() - 1;
}

TFieldProps* TDetailFieldSet::GetByTemplateVarName(const QString& name) const {
  if (name.isEmpty()) return nullptr;
  for (const auto& field : Items)
    if (SameNameAscii(field->TemplateVarName(), name)) return field.get();
  return nullptr;
}

}  // namespace kp
