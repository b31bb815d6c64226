/*
 * Connects formulas with their surroundings: the label element they run for, the current record,
 * the field catalogue and global data. Each function first obtains the service it needs, then its
 * text arguments, and does its work only if all of them are there. The writing functions set no
 * result, so the piped value is not replaced by them. Values read from outside share one rule for
 * the result type, kept in SetReadResult.
 */
#include "scripting/formula/ContextFunctions.h"

#include "model/data/AllFieldsMain.h"
#include "model/data/DataRec.h"
#include "scripting/formula/FormulaServices.h"
#include "scripting/formula/FormulaValue.h"

namespace kp {

namespace {

bool TryContextArgText(const TFunctionCall& call, int index, QString& text) {
  return call.HasArg(index) && TryValueText(call.Arg(index), text);
}

bool IsEmptyReadValue(const QVariant& value) {
  // Only null and the empty text count as empty; a 0 or a false is a real value and is passed on.
  return value.isNull() || (IsTextValue(value) && value.toString().isEmpty());
}

// A value read from the element or global data: an empty one is the empty text; any other
// keeps the type the piped value had.
void SetReadResult(TFunctionCall& call, const QVariant& value) {
  if (IsEmptyReadValue(value))
    call.SetResult(QString(), ptString);
  else
    call.SetResult(value, call.ValueType());
}

}  // namespace

IFormulaLabelElement* FormulaLabelElement(const TFunctionCall& call) {
  // The cast also yields null for a null LabelElement, so callers need just one test.
  return dynamic_cast<IFormulaLabelElement*>(call.LabelElement);
}

void EvalIsEditorMode(TFunctionCall& call) {
  const IFormulaLabelElement* element = FormulaLabelElement(call);
  call.SetResult(element != nullptr && element->IsEditorMode(), ptBoolean);
}

void EvalSetError(TFunctionCall& call) {
  IFormulaLabelElement* element = FormulaLabelElement(call);
  QString text;
  if (element && TryContextArgText(call, 0, text)) element->SetErrorsInfo(text);
}

void EvalSetWordWrappingCharacters(TFunctionCall& call) {
  IFormulaLabelElement* element = FormulaLabelElement(call);
  QString characters;
  if (element && TryContextArgText(call, 0, characters)) element->SetWrapCharacters(characters);
}

void EvalSetFieldValue(TFunctionCall& call) {
  QString name;
  TAllFieldsMain* catalogue = AllFieldsMain();
  if (call.DR == nullptr || catalogue == nullptr || !TryContextArgText(call, 0, name)) return;
  // A name the catalogue does not know gives no field, and the record then stays unchanged.
  TFieldProps* field = catalogue->GetFieldByTemplateVarName(name);
  if (field && call.HasArg(1)) call.DR->SetValue(field, call.Arg(1));
}

void EvalGetProperty(TFunctionCall& call) {
  // Two failures differ here: without a label element the result is the empty text, but with one,
  // a missing host, a missing path or a property the host cannot read leaves the result as it was.
  if (FormulaLabelElement(call) == nullptr) {
    call.SetResult(QString(), ptString);
    return;
  }
  IFormulaPropertyHost* host = FormulaPropertyHost();
  QString path;
  QVariant value;
  QString error;
  if (host && TryContextArgText(call, 0, path) &&
      host->GetProperty(call.LabelElement, path, value, error))
    SetReadResult(call, value);
}

void EvalSetProperty(TFunctionCall& call) {
  IFormulaPropertyHost* host = FormulaPropertyHost();
  QString path;
  QString error;
  // A path or a value the host rejects changes nothing.
  if (FormulaLabelElement(call) && host && TryContextArgText(call, 0, path) && call.HasArg(1))
    host->SetProperty(call.LabelElement, path, call.Arg(1), error);
}

void EvalGetGlobalFieldValue(TFunctionCall& call) {
  IFormulaGlobalData* globalData = FormulaGlobalData();
  QString name;
  QString scope;
  // The scope is required as well; with one argument only, nothing is looked up and the result is
  // not set.
  if (globalData && TryContextArgText(call, 0, name) && TryContextArgText(call, 1, scope))
    SetReadResult(call, globalData->GetValue(name, scope));
}

void EvalAllParams(TFunctionCall& call) {
  QString text;
  const TAllFieldsMain* catalogue = AllFieldsMain();
  if (call.DR && catalogue) {
    for (const TFieldProps* field : catalogue->Items()) {
      const QString name = field->TemplateVarName();
      // Fields of other purposes and template variables without a name are left out.
      if (field->FieldPurposeType != fptTemplateVar || name.isEmpty()) continue;
      // A variable without a value in the record is still listed, with empty quotes. One named
      // Size holding 5 gives the line Size: '5', ended by CR LF. Without a record or a catalogue
      // the whole list is empty.
      const QString value =
          call.DR->IsValueExists(field) ? ValueText(call.DR->GetValue(field)) : QString();
      text += name + QStringLiteral(": '") + value + QStringLiteral("'\r\n");
    }
  }
  call.SetResult(text, ptString);
}

}  // namespace kp
