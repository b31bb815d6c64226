/*
 * Fills an ordered list of fields, looks them up by name and renders their default values through
 * the template services. Additions go through the base list's Add, and Notify passes membership
 * changes on to the callback.
 */
#include "template/UserDefinedFields.h"

#include "foundation/ContentType.h"
#include "model/data/FieldTypes.h"
#include "template/TemplateServices.h"

namespace kp {

TUserDefinedFields::~TUserDefinedFields() {
  // Dropped first, so that clearing does not call back into an owner that may itself be going
  // away.
  fOnChange = nullptr;
  Clear();
}

void TUserDefinedFields::Assign(const TUserDefinedFields* source) {
  // Must precede the Clear, which would delete the very fields to be copied.
  if (source == this) return;
  Clear();
  if (source == nullptr) return;
  for (const TUserDefinedField* field : *source) {
    auto copy = std::make_unique<TUserDefinedField>();
    copy->Assign(field);
    Add(std::move(copy));
  }
}

TUserDefinedField* TUserDefinedFields::AddField(const QString& name, const QString& defaultValue) {
  auto field = std::make_unique<TUserDefinedField>();
  field->Name = name;
  field->DefaultValue = defaultValue;
  return Add(std::move(field));
}

TUserDefinedField* TUserDefinedFields::GetFieldByName(const QString& fieldName) const {
  for (TUserDefinedField* field : *this)
    if (SameNameAscii(field->Name, fieldName)) return field;
  return nullptr;
}

QString TUserDefinedFields::GetDefaultValueByName(const QString& fieldName,
                                                  const TDataRec* dr) const {
  const TUserDefinedField* field = GetFieldByName(fieldName);
  if (field == nullptr) return {};
  // The renderer expects text without a marker, so the one set here is stripped again.
  const QString marked = SetContentTypeMarker(field->DefaultValue, ctTextWithFormulas, true);
  return TemplateServices().RenderTextWithFormulas(
      StripContentTypeMarker(marked, ctTextWithFormulas), dr);
}

void TUserDefinedFields::Notify(TUserDefinedField& item, bool added) {
  (void)item;
  (void)added;
  // Changes are not batched: assigning three fields over two calls this five times.
  if (fOnChange) fOnChange();
}

}  // namespace kp
