/*
 * Turns the program's requests to run a script into calls of TScript::Evaluate, and lets formulas
 * read and write property paths. Each run method builds a script context from its caller and data,
 * and gathers the error text, the output and the log in one result. The property methods need no
 * engine: a script object made for the single call resolves the path against the caller in its
 * context.
 */
#include "scripthost/ScriptHost.h"

#include "model/data/DataRec.h"
#include "printdata/ImportDataSource.h"
#include "render/VisualLabel.h"
#include "render/VisualLabelElement.h"
#include "scripthost/Script.h"

namespace kp {

namespace {

// The host's own object for property paths: it runs no scripts.
class TPropertyPathScript : public TScript {
 protected:
  // Fails with an error text, so a run that reaches this object by mistake cannot pass for a
  // successful one.
  bool ScriptExec(const QString& text, QString& errorText) override {
    Q_UNUSED(text);
    errorText = QStringLiteral("This object resolves property paths and runs no scripts.");
    return false;
  }
};

// The context of a formula's caller: a label element or a data source; none for others.
TScriptContext ContextOfFormulaCaller(IFormulaCaller* caller) {
  // The context is const: SetCaller returns a changed one, so its result must be used. A null
  // caller fails both casts and leaves the context without a caller.
  const TScriptContext context = TScriptContext::New();
  if (auto* element = dynamic_cast<TVisualLabelElement*>(caller)) return context.SetCaller(element);
  if (auto* dataSource = dynamic_cast<TImportDataSource*>(caller))
    return context.SetCaller(dataSource);
  return context;
}

// A type that is already known is kept; the text is examined only for ctUnknown.
TContentType TypeOfRun(TContentType type, const QString& text) {
  return type == ctUnknown ? GetContentTypeOfText(text) : type;
}

const QString kNoPropertyCaller =
    QStringLiteral("Property paths need a label element or a data source to resolve against.");

}  // namespace

TScriptRunResult TScriptHost::Evaluate(TContentType type, const QString& text,
                                       IFormulaCaller* caller, TDataRec* DR) {
  TScriptContext context = TScriptContext::New();
  if (auto* element = dynamic_cast<TVisualLabelElement*>(caller))
    context = context.SetCaller(element);
  context = context.SetDataRecord(DR);
  TScriptRunResult result;
  // The error text is the return value, while the output and the log are written straight into the
  // result.
  result.ErrorText = TScript::Evaluate(TypeOfRun(type, text), text, false, QString(),
                                       result.WriteResult, result.LogResult, false, context);
  return result;
}

TScriptRunResult TScriptHost::EvaluateForPrintData(const TPrintDataScriptRun& run) {
  const TScriptContext context = TScriptContext::New()
                                     .SetCaller(dynamic_cast<TImportDataSource*>(run.Caller))
                                     .SetPrintData(run.PrintData);
  TScriptRunResult result;
  result.ErrorText =
      TScript::Evaluate(TypeOfRun(run.Type, run.Script), run.Script, run.UseScriptFromAFile,
                        run.ScriptLocation, result.WriteResult, result.LogResult, false, context);
  return result;
}

TScriptRunResult TScriptHost::EvaluateForPrintJob(const TPrintJobScriptRun& run) {
  TScriptContext context = TScriptContext::New();
  auto* label = run.PrintPages ? dynamic_cast<TVisualLabel*>(run.Caller) : nullptr;
  // A caller that is no label, even with pages, is passed on as it came.
  context = label ? context.SetCaller(label) : context.SetCaller(run.Caller);
  context = context.SetPrintData(run.PrintData).SetPrintPages(run.PrintPages);
  if (run.PrintJobResult) context = context.SetPrintJobResult(*run.PrintJobResult);
  TScriptRunResult result;
  result.ErrorText =
      TScript::Evaluate(TypeOfRun(run.Type, run.Script), run.Script, false, QString(),
                        result.WriteResult, result.LogResult, false, context);
  return result;
}

bool TScriptHost::GetProperty(IFormulaCaller* caller, const QString& path, QVariant& value,
                              QString& error) {
  // Cleared first, so a caller that ignores the return value does not go on with an old value.
  value = QVariant();
  TPropertyPathScript script;
  script.ScriptContext = ContextOfFormulaCaller(caller);
  if (script.ScriptContext.Caller.IsNone()) {
    error = kNoPropertyCaller;
    return false;
  }
  value = script.GetProperty(path);
  // Only an invalid QVariant counts as no value; a property that holds an empty text is still a
  // successful read.
  if (!value.isValid()) {
    error = QStringLiteral("The property path \"") + path + QStringLiteral("\" gives no value.");
    return false;
  }
  return true;
}

bool TScriptHost::SetProperty(IFormulaCaller* caller, const QString& path, const QVariant& value,
                              QString& error) {
  TPropertyPathScript script;
  script.ScriptContext = ContextOfFormulaCaller(caller);
  // Tested before the write, so without a caller nothing is changed. The error text is set only
  // when the result is false.
  if (script.ScriptContext.Caller.IsNone()) {
    error = kNoPropertyCaller;
    return false;
  }
  script.SetProperty(path, value, false);
  return true;
}

}  // namespace kp
