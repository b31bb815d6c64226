// Fields whose values come from a formula (FormulaToGetFieldValue): computing them for records
// of an import context after a load and when the print data is edited.
#pragma once

#include <QString>

#include <vector>

namespace kp {

class TDataRec;
class TFieldProps;
class TFormula;
class TImportContext;

// A field whose value comes from a formula: the program-wide catalogue field that receives the
// value, and the formula of the source that defines it. Sources (and requests printing at the
// same time) may give one field name different formulas, so the formula stays with the source
// and is never written onto the shared catalogue field.
struct TFormulaField {
  TFieldProps* Field = nullptr;  // not owned
  QString Formula;
};

// The catalogue fields of the context's settings (that data source, -1 for all) that have a
// value formula, each with that formula.
std::vector<TFormulaField> GetImportFieldList(const TImportContext& context, int dataSourceIndex);

// Evaluates each field's formula (the given fields, else GetImportFieldList) into the record,
// or into the records firstIndex to lastIndex (lastIndex below 0: all), in two passes so that
// a formula reading another formula field sees its value. A value that cannot be stored is
// skipped. Error text, always empty.
QString CalculateFormulaFields(TImportContext& context, TDataRec* record,
                               const std::vector<TFormulaField>* fieldList, int firstIndex,
                               int lastIndex, int dataSourceIndex);

// Runs the parsed formula for the record and stores its result as the field's value.
void EvaluateFormulaField(TFormula& formula, TDataRec& record, TFieldProps* field);

}  // namespace kp
