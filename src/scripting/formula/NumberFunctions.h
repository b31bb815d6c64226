// The arithmetic operators and number functions of formulas: sums and concatenation,
// percentages, rounding, integer parts, remainders, random numbers, bases, column letters and
// the counter sequence.
#pragma once

#include "scripting/formula/FunctionCall.h"

namespace kp {

void EvalAdd(TFunctionCall& call);
void EvalSubtract(TFunctionCall& call);
void EvalMultiply(TFunctionCall& call);
void EvalDivide(TFunctionCall& call);
void EvalAddPercent(TFunctionCall& call);
void EvalCalcDiscount(TFunctionCall& call);
void EvalRound(TFunctionCall& call);
void EvalInt(TFunctionCall& call);
void EvalFraction(TFunctionCall& call);
void EvalQuotient(TFunctionCall& call);
void EvalMod(TFunctionCall& call);
void EvalRandom(TFunctionCall& call);
void EvalNumber(TFunctionCall& call);
void EvalNumberToX(TFunctionCall& call);
void EvalXToNumber(TFunctionCall& call);
void EvalNumberToAlpha(TFunctionCall& call);
void EvalCounter(TFunctionCall& call);

// The counter value for a 1-based label index: start + (((index - 1) div repeat) mod reset) *
// increment, where a repeat of 0 or less counts as 1, a reset of 0 or less means none and an
// increment of 0 counts as 1; the quotient and the product are 32-bit values.
qint64 CounterValue(qint64 index, qint64 startNumber, qint64 incrementBy, qint64 repeatTimes,
                    qint64 resetAfter);

}  // namespace kp
