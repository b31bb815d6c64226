// The script host of the program: runs the scripts of element contents, print data and print
// jobs through TScript::Evaluate, and resolves the property paths that formulas read and write.
// The program's core objects install it in the scripting context.
#pragma once

#include "scripting/content/ScriptHost.h"
#include "scripting/formula/FormulaServices.h"

namespace kp {

class TScriptHost : public IContentScriptHost, public IFormulaPropertyHost {
 public:
  // Element content: the caller is the label element behind the formula caller, when it is one.
  TScriptRunResult Evaluate(TContentType type, const QString& text, IFormulaCaller* caller,
                            TDataRec* DR) override;
  // The caller is the data source.
  TScriptRunResult EvaluateForPrintData(const TPrintDataScriptRun& run) override;
  // With the job's pages (before and after printing) the caller is the label, without them
  // (preparing the print, a meta label structure) the label template.
  TScriptRunResult EvaluateForPrintJob(const TPrintJobScriptRun& run) override;

  // False, with an error text, for a caller that is neither a label element nor a data
  // source, and for a read that yields nothing.
  bool GetProperty(IFormulaCaller* caller, const QString& path, QVariant& value,
                   QString& error) override;
  bool SetProperty(IFormulaCaller* caller, const QString& path, const QVariant& value,
                   QString& error) override;
};

}  // namespace kp
