// The date functions of formulas: Date reads a date and time, AddPeriod shifts one.
#pragma once

#include "scripting/formula/FunctionCall.h"

namespace kp {

void EvalDate(TFunctionCall& call);
void EvalAddPeriod(TFunctionCall& call);

}  // namespace kp
