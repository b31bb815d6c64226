#include "printdata/FormulaFields.h"

#include "foundation/ContentType.h"
#include "model/AllFieldsMain.h"
#include "model/DataRec.h"
#include "printdata/ImportContext.h"
#include "scripting/formula/Formula.h"

#include <algorithm>

namespace kp {

std::vector<TFieldProps*> GetImportFieldList(const TImportContext& context, int dataSourceIndex) {
  std::vector<TFieldProps*> result;
  TAllFieldsMain* catalogue = AllFieldsMain();
  if (!catalogue) return result;
  for (TFieldProps* field : context.ImportSettings->GetAllFields(dataSourceIndex, nullptr, false)) {
    if (StripContentTypeMarker(field->FormulaToGetFieldValue).isEmpty()) continue;
    TFieldProps* global = catalogue->GetFieldByTemplateVarName(field->TemplateVarName());
    if (!global) continue;
    if (global != field) global->FormulaToGetFieldValue = field->FormulaToGetFieldValue;
    result.push_back(global);
  }
  return result;
}

void EvaluateFormulaField(TFormula& formula, TDataRec& record, TFieldProps* field) {
  formula.Exec(&record, false, 0, nullptr, nullptr, false);
  try {
    record.SetValue(field, formula.ResultValue);
  } catch (...) {
    // A value the record cannot take is left out.
  }
}

QString CalculateFormulaFields(TImportContext& context, TDataRec* record,
                               const std::vector<TFieldProps*>* fieldList, int firstIndex,
                               int lastIndex, int dataSourceIndex) {
  TDataRecords& records = *context.PrintData;
  if (lastIndex < 0) {
    firstIndex = 0;
    lastIndex = records.Count() - 1;
  }
  if (lastIndex < firstIndex) return {};
  firstIndex = std::max(firstIndex, 0);
  lastIndex = std::min(lastIndex, records.Count() - 1);

  std::vector<TFieldProps*> ownList;
  if (!fieldList) {
    ownList = GetImportFieldList(context, dataSourceIndex);
    fieldList = &ownList;
  }
  if (fieldList->empty()) return {};
  for (int pass = 0; pass < 2; ++pass) {
    for (TFieldProps* field : *fieldList) {
      TFormula formula;
      formula.SetSourceStr(field->FormulaToGetFieldValue);
      formula.Parse(true);
      if (record) {
        EvaluateFormulaField(formula, *record, field);
        continue;
      }
      for (int i = firstIndex; i <= lastIndex; ++i)
        EvaluateFormulaField(formula, *records.Items[static_cast<size_t>(i)], field);
    }
  }
  return {};
}

}  // namespace kp
