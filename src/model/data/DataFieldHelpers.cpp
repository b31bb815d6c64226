/*
 * Makes field definitions for names met at run time. CreateDataFieldProps only builds one and
 * leaves ownership to the caller, while GetCounterFieldProps goes through the global catalogue,
 * which owns the result.
 */
#include "model/data/DataFieldHelpers.h"

#include "foundation/Crypto.h"
#include "model/data/AllFieldsMain.h"

namespace kp {

namespace {

// Fixed so that derived field names stay the same from run to run and in stored data.
const QString kDerivedFieldNameKey = QStringLiteral("K");

}  // namespace

std::unique_ptr<TFieldProps> CreateDataFieldProps(const QString& templateVarName,
                                                  const QString& fieldName, TFieldDataType dataType,
                                                  TFieldPurposeType purpose) {
  auto field = std::make_unique<TFieldProps>();
  field->SetTemplateVarName(templateVarName);
  field->Caption = templateVarName;
  field->FieldName = fieldName;
  // A given fieldName is kept as it is; only an empty one is derived, so a definition made here
  // does not lack a field name.
  if (field->FieldName.isEmpty())
    field->FieldName = QStringLiteral("AAFT") +
                       AESCryptText(templateVarName, kDerivedFieldNameKey, false, 16, false, false);
  field->SetFieldDataType(dataType);
  field->FieldPurposeType = purpose;
  field->TemplateVarType = tvtDataField;
  field->DefColVisible = true;
  return field;
}

TFieldProps* GetCounterFieldProps(const QString& counterName) {
  if (counterName.isEmpty()) return nullptr;
  TAllFieldsMain* catalogue = AllFieldsMain();
  if (!catalogue) return nullptr;
  TFieldProps* field = catalogue->GetOrAddField(QStringLiteral("counter.") + counterName, QString(),
                                                ptInteger, fptTemplateVar);
  // New definitions come out of CreateDataFieldProps as tvtDataField, so the counter type is set
  // afterwards. For "Box" this also marks a "counter.Box" that was already in the catalogue.
  field->TemplateVarType = tvtCounter;
  return field;
}

}  // namespace kp
