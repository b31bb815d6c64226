// The formula test run.
#include "gui/formula/FormulaTestRun.h"

#include "model/data/AllFieldsMain.h"
#include "model/data/DataRec.h"
#include "model/data/FieldProps.h"
#include "scripting/formula/Formula.h"

#include <QElapsedTimer>
#include <QStringList>

#include <algorithm>

namespace kp {

// Evaluates the typed text against a private copy of the record, so test values never reach the
// caller's record. The order matters: the formula is parsed, its fields are added to the test
// table, the table's rows are written into the copy, and only then is the output computed. A parse
// error is reported after the table has been filled.
TFormulaTestResult TFormulaTestRun::Run(const QString& formulaText, const TDataRec* dataRec,
                                        IFormulaCaller* element,
                                        std::vector<TFormulaTestValue>& values) {
  TFormulaTestResult result;
  TDataRec record;
  if (dataRec) record.Assign(dataRec);
  TFormula formula;
  // Error columns thus count from the first non-blank character; the text pane's MarkErrorAt adds
  // the leading blanks back.
  formula.SetSourceStr(formulaText.trimmed());
  formula.LabelElement = element;
  formula.Parse(true);
  TAllFieldsMain* fields = AllFieldsMain();

  QStringList names;
  formula.GetAllFields(&names, kMaxListedFields);
  names.removeDuplicates();
  int listed = 0;
  for (const QString& name : names) {
    if (listed++ >= kMaxListedFields) break;
    const bool present =
        std::any_of(values.begin(), values.end(),
                    [&](const TFormulaTestValue& row) { return row.Field == name; });
    // A listed field keeps its row, so a value typed for an earlier run is not overwritten from
    // the record.
    if (present) continue;
    const TFieldProps* field = fields ? fields->GetFieldByTemplateVarName(name) : nullptr;
    values.push_back({name, field ? record.GetValue(field).toString() : QString()});
  }
  if (fields)
    for (const TFormulaTestValue& row : values) {
      const QString name = row.Field.trimmed();
      if (name.isEmpty()) continue;
      TFieldProps* field = fields->GetOrAddField(name, QString(), ptString, fptTemplateVar);
      if (field) record.SetValue(field, row.Value);
    }

  if (formula.InitValueType == ptError) {
    result.ParseFailed = true;
    result.Output = formula.InitValue.toString();
    return result;
  }
  formula.IsTest = true;
  QElapsedTimer timer;
  timer.start();
  QString output = formula.GetOutStr(&record);
  // Covers the evaluation alone, not the parsing: 2500000 ns gives 2.5.
  result.Milliseconds = static_cast<double>(timer.nsecsElapsed()) / 1e6;
  // Reducing CR LF to LF first keeps the next replacement from doubling the CR: a CR LF b LF c
  // ends with CR LF at both breaks.
  output.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  result.Output = output.replace(u'\n', QLatin1String("\r\n"));
  return result;
}

}  // namespace kp
