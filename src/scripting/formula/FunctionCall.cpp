/*
 * Runs an argument formula with the settings of the calling frame and passes its error on as the
 * call's result.
 */
#include "scripting/formula/FunctionCall.h"

namespace kp {

bool TFunctionCall::EvaluateArg(TFormula& argument) {
  if (argument.InitValueType == ptError) {
    SetResult(argument.InitValue, ptError);
    return false;
  }
  // Must precede Exec, which takes no caller parameter.
  argument.LabelElement = LabelElement;
  argument.Exec(DR, OnlyFormatFunc, RecursionLevel, FieldList, UnboundTemplateVars,
                ShowTemplateVarNamesInsteadOfRealData);
  if (argument.ResultValueType == ptError) {
    SetResult(argument.ResultValue, ptError);
    return false;
  }
  return true;
}

}  // namespace kp
