/*
 * Implements the arithmetic, rounding, radix and counter functions of formulas. Each Eval function
 * reads the piped value and its arguments from the call frame and writes its result over the piped
 * value. When a required operand is missing or has no reading, it returns without SetResult, so
 * the piped value passes through unchanged; EvalRandom is the exception and sets a result in every
 * case.
 */
#include "scripting/formula/NumberFunctions.h"

#include "foundation/Conversions.h"
#include "foundation/RadixCodec.h"
#include "scripting/formula/FormulaValue.h"

#include <QRandomGenerator>

#include <cmath>

namespace kp {

namespace {

bool TryNumber(const TFunctionCall& call, double& number) {
  return TryNumberOfValue(call.Value(), call.ValueType(), number);
}

// HasArg comes first because Arg indexes its vector unchecked.
bool TryArgNumber(const TFunctionCall& call, int index, double& number) {
  return call.HasArg(index) && TryNumberOfValue(call.Arg(index), call.ArgType(index), number);
}

// Truncated toward zero into 64 bits; false beyond that range.
bool TryTruncate(double value, qint64& result) {
  const double truncated = std::trunc(value);
  if (!std::isfinite(truncated) || truncated < -9.2233720368547758e18 ||
      truncated >= 9.2233720368547758e18)
    return false;
  result = static_cast<qint64>(truncated);
  return true;
}

}  // namespace

void EvalAdd(TFunctionCall& call) {
  if (!call.HasArg(0)) return;
  // The argument's type alone selects joining: piped 5 with the text "3" gives "53", while the
  // piped text "5" with the number 3 gives 8.
  if (call.ArgType(0) == ptString) {
    QString left;
    QString right;
    if (TryValueText(call.Value(), left) && TryValueText(call.Arg(0), right))
      call.SetResult(QString(left + right), ptString);
    return;
  }
  double left = 0;
  double right = 0;
  if (!TryNumberOrDateOfValue(call.Value(), call.ValueType(), left) ||
      !TryNumberOrDateOfValue(call.Arg(0), call.ArgType(0), right))
    return;
  // Only a piped date keeps the date type; a date in the argument gives ptFloat. The value stored
  // is the bare day count, not a QDateTime.
  call.SetResult(left + right, call.ValueType() == ptDate ? ptDate : ptFloat);
}

void EvalSubtract(TFunctionCall& call) {
  double left = 0;
  double right = 0;
  if (TryNumber(call, left) && TryArgNumber(call, 0, right)) call.SetResult(left - right, ptFloat);
}

void EvalMultiply(TFunctionCall& call) {
  double left = 0;
  double right = 0;
  if (TryNumber(call, left) && TryArgNumber(call, 0, right)) call.SetResult(left * right, ptFloat);
}

void EvalDivide(TFunctionCall& call) {
  double left = 0;
  double right = 0;
  if (!TryNumber(call, left) || !TryArgNumber(call, 0, right)) return;
  // Division by zero yields 0, whereas EvalQuotient keeps the piped value.
  if (right == 0)
    call.SetResult(0, ptFloat);
  else
    call.SetResult(left / right, ptFloat);
}

void EvalAddPercent(TFunctionCall& call) {
  double number = 0;
  double percent = 0;
  if (!TryNumber(call, number) || !TryArgNumber(call, 0, percent)) return;
  QString sign;
  // Only the exact text "-" subtracts; a missing or different sign adds. 200 with 10 percent gives
  // 220, or 180 with "-".
  const bool subtract =
      call.HasArg(1) && TryValueText(call.Arg(1), sign) && sign == QLatin1String("-");
  const double change = number * percent / 100;
  call.SetResult(subtract ? number - change : number + change, ptFloat);
}

void EvalCalcDiscount(TFunctionCall& call) {
  double number = 0;
  double base = 0;
  if (!TryNumber(call, number) || !TryArgNumber(call, 0, base)) return;
  // A base of 0 has no discount and gives 0. For 80 against a base of 100 the result is 20.
  if (base == 0)
    call.SetResult(0, ptFloat);
  else
    call.SetResult((1 - number / base) * 100, ptFloat);
}

void EvalRound(TFunctionCall& call) {
  double number = 0;
  // RoundToStep takes the step as text, so a float argument arrives in its regional form.
  QString step;
  if (TryNumber(call, number) && call.HasArg(0) && TryValueText(call.Arg(0), step))
    call.SetResult(RoundToStep(step, number), ptFloat);
}

void EvalInt(TFunctionCall& call) {
  double number = 0;
  qint64 whole = 0;
  // Cuts toward zero: -2.7 gives -2.
  if (TryNumber(call, number) && TryTruncate(number, whole)) call.SetResult(whole, ptInteger);
}

void EvalFraction(TFunctionCall& call) {
  double number = 0;
  // The fraction keeps the sign: -2.75 gives -0.75.
  if (TryNumber(call, number)) call.SetResult(number - std::trunc(number), ptFloat);
}

void EvalQuotient(TFunctionCall& call) {
  double number = 0;
  double divisor = 0;
  qint64 quotient = 0;
  // A divisor of 0, like a quotient beyond 64 bits, fails: the piped value stays.
  if (TryNumber(call, number) && TryArgNumber(call, 0, divisor) && divisor != 0 &&
      TryTruncate(number / divisor, quotient))
    call.SetResult(quotient, ptInteger);
}

// Both operands are rounded to 32-bit integers before the division, so 7.5 mod 3 is 8 mod 3, which
// is 2. The sign follows the number: -7 mod 3 gives -1.
void EvalMod(TFunctionCall& call) {
  qint32 number = 0;
  qint32 divisor = 0;
  if (!TryIntegerOfValue(call.Value(), number) || !call.HasArg(0) ||
      !TryIntegerOfValue(call.Arg(0), divisor) || divisor == 0)
    return;
  // -2^31 mod -1 is 0; the division itself would overflow.
  const qint32 remainder = divisor == -1 ? 0 : number % divisor;
  call.SetResult(remainder, ptInteger);
}

void EvalRandom(TFunctionCall& call) {
  double limit = 0;
  qint32 range = 0;
  QVariant result = 0;
  if (call.HasArg(0) && TryVariantToFloat(call.Arg(0), limit)) {
    // A limit up to 1 gives a fraction from 0 to below 1; a limit of 10 gives a whole number from
    // 0 to 9. A missing or unreadable limit leaves 0, as does 1.2, which rounds to a range of 1.
    if (limit <= 1)
      result = QRandomGenerator::global()->generateDouble();
    else if (TryIntegerOfValue(call.Arg(0), range) && range > 1)
      result = static_cast<qint32>(QRandomGenerator::global()->bounded(range));
  }
  call.SetResult(result, ptFloat);
}

void EvalNumber(TFunctionCall& call) {
  double number = 0;
  // Passing ptString forces the lenient text reading even for a ptFloat value, so a text without a
  // number gives 0 instead of failing.
  const bool ok = call.ValueType() == ptDate ? TryVariantToFloat(call.Value(), number)
                                             : TryNumberOfValue(call.Value(), ptString, number);
  if (ok) call.SetResult(number, ptFloat);
}

void EvalNumberToX(TFunctionCall& call) {
  qint32 number = 0;
  qint32 base = 0;
  if (!TryIntegerOfValue(call.Value(), number) || !call.HasArg(0) ||
      !TryIntegerOfValue(call.Arg(0), base))
    return;
  // Written as the unsigned 32-bit value: -1 is FFFFFFFF. A base outside 1-64 raises.
  const auto value = static_cast<qint64>(static_cast<quint32>(number));
  call.SetResult(IntToBaseN(base, value), ptString);
}

void EvalXToNumber(TFunctionCall& call) {
  QString text;
  qint32 base = 0;
  if (TryValueText(call.Value(), text) && call.HasArg(0) && TryIntegerOfValue(call.Arg(0), base))
    call.SetResult(BaseNToInt(text, base), ptInteger);
}

void EvalNumberToAlpha(TFunctionCall& call) {
  qint64 number = 0;
  if (TryWholeNumberOfValue(call.Value(), call.ValueType(), number))
    call.SetResult(NumberToColumnLetters(true, number), ptString);
}

// The index counts from 1. With index 5, start 10, increment 2 and repeat 2, four earlier items
// make 2 steps and the result is 14; with resetAfter 2 the steps wrap to 0 and the result is 10.
qint64 CounterValue(qint64 index, qint64 startNumber, qint64 incrementBy, qint64 repeatTimes,
                    qint64 resetAfter) {
  const qint64 repeat = repeatTimes <= 0 ? 1 : repeatTimes;
  const qint64 increment = incrementBy == 0 ? 1 : incrementBy;
  // Unsigned arithmetic makes the smallest index wrap, where signed subtraction would be
  // undefined.
  const auto previous = static_cast<qint64>(static_cast<quint64>(index) - 1u);
  auto steps = static_cast<qint32>(previous / repeat);
  if (resetAfter > 0) steps = static_cast<qint32>(steps % resetAfter);
  // The product wraps at 32 bits and is read back as signed, so a negative increment counts down:
  // start 10, one step of -2, gives 8.
  const auto product =
      static_cast<qint32>(static_cast<quint32>(steps) * static_cast<quint32>(increment));
  return static_cast<qint64>(static_cast<quint64>(startNumber) + static_cast<quint64>(product));
}

void EvalCounter(TFunctionCall& call) {
  // All four arguments are required, in the order start, increment, repeat, reset; the piped value
  // is the index.
  if (call.ArgCount() < 4) return;
  qint64 numbers[5] = {};
  if (!TryWholeNumberOfValue(call.Value(), call.ValueType(), numbers[0])) return;
  for (int i = 0; i < 4; ++i)
    if (!TryWholeNumberOfValue(call.Arg(i), call.ArgType(i), numbers[i + 1])) return;
  call.SetResult(CounterValue(numbers[0], numbers[1], numbers[2], numbers[3], numbers[4]),
                 ptInteger);
}

}  // namespace kp
