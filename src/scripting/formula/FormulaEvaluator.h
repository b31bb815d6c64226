// Evaluation of one call of a formula: its arguments, then the built-in function that its
// catalogue entry stands for.
#pragma once

#include "scripting/formula/Formula.h"

namespace kp {

// The call's Value and ValueType carry the piped value in and the result out; a failing
// argument makes the call yield its error (ptError), a failing function leaves the value it
// had. OnlyFormatFunc lets only Format calls run. Never raises.
void EvaluateFormulaFunction(TFormulaFunc& call, TDataRec* DR, bool OnlyFormatFunc,
                             int RecursionLevel, IFormulaCaller* LabelElement,
                             TFormulaFieldList* FieldList,
                             TUnboundTemplateVars* UnboundTemplateVars,
                             bool ShowTemplateVarNamesInsteadOfRealData);

}  // namespace kp
