/*
 * Computes record values from formulas. GetImportFieldList pairs each catalogue field with the
 * formula that applies to it, CalculateFormulaFields parses those formulas and chooses the
 * records, and EvaluateFormulaField runs one formula on one record. The catalogue is shared, so
 * formulas travel in the list and the catalogue fields are only read for them.
 */
#include "printdata/FormulaFields.h"

#include "foundation/ContentType.h"
#include "foundation/Exceptions.h"
#include "foundation/LogSaver.h"
#include "model/data/AllFieldsMain.h"
#include "model/data/DataRec.h"
#include "printdata/ImportContext.h"
#include "scripting/formula/Formula.h"

#include <algorithm>
#include <unordered_map>

namespace kp {

std::vector<TFormulaField> GetImportFieldList(const TImportContext& context, int dataSourceIndex) {
  std::vector<TFormulaField> result;
  TAllFieldsMain* catalogue = AllFieldsMain();
  if (!catalogue) return result;
  const TImportSettings& settings = *context.ImportSettings;
  const std::vector<TFieldProps*> fields = settings.GetAllFields(dataSourceIndex, nullptr, false);
  // The formulas of the sources' own fields, a later source's for a name given twice. The
  // catalogue field's copy is another source's once that one is read (on another thread too).
  std::unordered_map<const TFieldProps*, QString> ownFormulas;
  // A blank formula is recorded as well. It hides an earlier source's formula and the catalogue's
  // copy, and the field is then left out of the result.
  for (int i = 0; i < static_cast<int>(settings.Items.size()); ++i) {
    if (!settings.GivesFields(i, dataSourceIndex)) continue;
    for (const auto& own : settings.Items[static_cast<size_t>(i)]->DataFields)
      if (const TFieldProps* global = catalogue->GetFieldByTemplateVarName(own->TemplateVarName()))
        ownFormulas[global] = own->FormulaToGetFieldValue;
  }
  for (TFieldProps* field : fields) {
    TFieldProps* global = catalogue->GetFieldByTemplateVarName(field->TemplateVarName());
    if (!global) continue;
    const auto own = ownFormulas.find(global);
    const QString& formula = own != ownFormulas.end() ? own->second : field->FormulaToGetFieldValue;
    // A formula holding nothing but a content type marker counts as blank. The marker is stripped
    // for this test only; the result keeps the full text.
    if (StripContentTypeMarker(formula).isEmpty()) continue;
    result.push_back({global, formula});
  }
  return result;
}

// The formula must be parsed already. Only the storing is guarded, so an exception from Exec
// reaches the caller.
void EvaluateFormulaField(TFormula& formula, TDataRec& record, TFieldProps* field) {
  formula.Exec(&record, false, 0, nullptr, nullptr, false);
  try {
    record.SetValue(field, formula.ResultValue);
  } catch (...) {
    // A value the record cannot take is left out.
    AddToLog(QStringLiteral("Error setting the formula field \"%1\": %2")
                 .arg(field->TemplateVarName(), CurrentExceptionMessage()),
             lmtError);
  }
}

QString CalculateFormulaFields(TImportContext& context, TDataRec* record,
                               const std::vector<TFormulaField>* fieldList, int firstIndex,
                               int lastIndex, int dataSourceIndex) {
  TDataRecords& records = *context.PrintData;
  // A negative lastIndex selects all records whatever firstIndex is. Other ranges are cut to the
  // records present: with 5 records, -2 to 9 becomes 0 to 4.
  if (lastIndex < 0) {
    firstIndex = 0;
    lastIndex = records.Count() - 1;
  }
  if (lastIndex < firstIndex) return {};
  firstIndex = std::max(firstIndex, 0);
  lastIndex = std::min(lastIndex, records.Count() - 1);

  std::vector<TFormulaField> ownList;
  if (!fieldList) {
    ownList = GetImportFieldList(context, dataSourceIndex);
    fieldList = &ownList;
  }
  if (fieldList->empty()) return {};
  // If A adds 1 to B and is listed before B, which yields 4, the first pass computes A from B's
  // earlier value and the second stores 5.
  for (int pass = 0; pass < 2; ++pass) {
    for (const TFormulaField& entry : *fieldList) {
      // Parsed once per pass and reused for every record in the range.
      TFormula formula;
      formula.SetSourceStr(entry.Formula);
      formula.Parse(true);
      if (record) {
        EvaluateFormulaField(formula, *record, entry.Field);
        continue;
      }
      for (int i = firstIndex; i <= lastIndex; ++i)
        EvaluateFormulaField(formula, *records.Items[static_cast<size_t>(i)], entry.Field);
    }
  }
  return {};
}

}  // namespace kp
