// The text functions of formulas: cutting, searching, replacing, padding, splitting, case,
// length and MD5 of the text of the piped value.
#pragma once

#include "scripting/formula/FunctionCall.h"

namespace kp {

void EvalString(TFunctionCall& call);
void EvalLeft(TFunctionCall& call);
void EvalRight(TFunctionCall& call);
void EvalCopy(TFunctionCall& call);
void EvalLength(TFunctionCall& call);
void EvalReplace(TFunctionCall& call);
void EvalTrim(TFunctionCall& call);
void EvalConvertCase(TFunctionCall& call);
void EvalSplit(TFunctionCall& call);
void EvalMD5(TFunctionCall& call);
void EvalPadding(TFunctionCall& call);

}  // namespace kp
