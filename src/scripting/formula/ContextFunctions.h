// The context functions of formulas: the label element a formula runs for (its error, wrap
// characters, properties and the designer's edit mode), the print-data record, global data and
// the list of template variables.
#pragma once

#include "scripting/formula/FunctionCall.h"

namespace kp {

class IFormulaLabelElement;

// The label element the formula runs for; none for other callers and without one.
IFormulaLabelElement* FormulaLabelElement(const TFunctionCall& call);

void EvalIsEditorMode(TFunctionCall& call);
void EvalSetError(TFunctionCall& call);
void EvalSetWordWrappingCharacters(TFunctionCall& call);
void EvalSetFieldValue(TFunctionCall& call);
void EvalGetProperty(TFunctionCall& call);
void EvalSetProperty(TFunctionCall& call);
void EvalGetGlobalFieldValue(TFunctionCall& call);
void EvalAllParams(TFunctionCall& call);

}  // namespace kp
