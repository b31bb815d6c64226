// The comparison operators, text tests and logic functions of formulas.
#pragma once

#include "scripting/formula/FunctionCall.h"

namespace kp {

// The comparisons (>, <, <=, >=, =, <>, Contains, NotContain, BeginsWith, DoesNotBeginWith,
// EndsWith, DoesNotEndWith, Empty, NotEmpty), by their comparison kind.
void EvalComparison(TFunctionCall& call, int kind);
void EvalOr(TFunctionCall& call);
void EvalAnd(TFunctionCall& call);
void EvalNot(TFunctionCall& call);
void EvalIf(TFunctionCall& call);

}  // namespace kp
