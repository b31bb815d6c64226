/*
 * Evaluates the comparisons, text tests and logic functions on a piped value and its arguments. A
 * comparison first settles whether its operands are numbers or texts, then computes a truth value
 * by kind and stores it as a Boolean. Unreadable operands raise no error: they count as 0 or as
 * the empty text in comparisons, and make Or, And and Not false. EvalIf differs in that it passes
 * on the value and type of a branch and may leave the result untouched.
 */
#include "scripting/formula/ComparisonFunctions.h"

#include "scripting/formula/FormulaValue.h"

#include <QLocale>
#include <QRegularExpression>

namespace kp {

namespace {

// A comparison operand as a number by its kind: 0 when it has no reading.
double ComparisonNumber(const QVariant& value, TFieldDataType type) {
  double number = 0;
  if (type == ptFloat || type == ptDate) {
    if (!TryVariantToFloat(value, number)) return 0;
    return number;
  }
  if (type == ptBoolean) {
    bool truth = false;
    return TryVariantToBool(value, truth) && truth ? 1 : 0;
  }
  // The remaining types go through their text, so a text such as '10' takes part in > and < as the
  // number 10.
  QString text;
  if (!TryValueText(value, text)) return 0;
  return StrToFloatLenient(text, false);
}

bool IsBlankText(const QString& text) {
  // Control characters up to the space count as blank and so does the empty text; a no-break space
  // (160) does not.
  for (QChar c : text)
    if (c.unicode() > 32) return false;
  return true;
}

bool NumericComparison(int kind, double left, double right) {
  switch (kind) {
    case 0:
      return left > right;
    case 1:
      return left < right;
    case 2:
      return left <= right;
    case 3:
      return left >= right;
    case 4:
      return left == right;
    // Kind 5, not equal, ends here.
    default:
      return left != right;
  }
}

// Contains and NotContain: false for a pattern that does not compile.
bool TextContains(const TFunctionCall& call, const QString& text, const QString& part,
                  bool& valid) {
  // Validity is reported separately so that NotContain can tell a broken pattern from one that
  // found nothing; negating the result alone would turn the broken pattern into true.
  valid = true;
  QString mode;
  if (call.HasArg(1) && TryValueText(call.Arg(1), mode) && mode.toUpper() == QLatin1String("R")) {
    const QRegularExpression pattern(part, QRegularExpression::CaseInsensitiveOption |
                                               QRegularExpression::UseUnicodePropertiesOption);
    valid = pattern.isValid();
    return valid && pattern.match(text).hasMatch();
  }
  const QLocale locale;
  // An empty part counts as not contained, so Contains gives false and NotContain true. As a
  // regular expression, in mode "R", an empty pattern matches instead.
  return !part.isEmpty() && locale.toUpper(text).contains(locale.toUpper(part));
}

}  // namespace

void EvalComparison(TFunctionCall& call, int kind) {
  bool result = false;
  const bool textOperand = call.HasArg(0) && call.ArgType(0) == ptString;
  // The ordering kinds 0 to 3 are numeric even for texts. For equality the type of the argument
  // alone decides: with a text argument 'abc' equals 'ABC', while with a number both sides are
  // read as numbers and a missing argument counts as 0.
  if (kind <= 3 || ((kind == 4 || kind == 5) && !textOperand)) {
    const double left = ComparisonNumber(call.Value(), call.ValueType());
    const double right = call.HasArg(0) ? ComparisonNumber(call.Arg(0), call.ArgType(0)) : 0;
    result = NumericComparison(kind, left, right);
  } else {
    QString left;
    QString right;
    TryValueText(call.Value(), left);
    if (call.HasArg(0)) TryValueText(call.Arg(0), right);
    const QLocale locale;
    const QString leftUpper = locale.toUpper(left);
    const QString rightUpper = locale.toUpper(right);
    // An empty argument begins and ends no text, so both negated kinds, 11 and 13, are true for
    // it.
    const bool begins = !rightUpper.isEmpty() && leftUpper.startsWith(rightUpper);
    // The end of the text, not the first occurrence, decides.
    const bool ends = !rightUpper.isEmpty() && leftUpper.endsWith(rightUpper);
    bool valid = true;
    switch (kind) {
      case 4:
        result = leftUpper == rightUpper;
        break;
      case 5:
        result = leftUpper != rightUpper;
        break;
      case 6:
        result = TextContains(call, left, right, valid);
        break;
      case 7:
        result = !TextContains(call, left, right, valid) && valid;
        break;
      case 8:
        result = begins;
        break;
      case 9:
        result = IsBlankText(left);
        break;
      case 10:
        result = !IsBlankText(left);
        break;
      case 11:
        result = !begins;
        break;
      case 12:
        result = ends;
        break;
      case 13:
        result = !ends;
        break;
      default:
        break;
    }
  }
  call.SetResult(result, ptBoolean);
}

void EvalOr(TFunctionCall& call) {
  bool operand = false;
  bool value = false;
  // Both sides have to be readable: a true operand does not make up for a value without a truth
  // reading.
  const bool ok = call.HasArg(0) && TryTruthOfValue(call.Arg(0), call.ArgType(0), operand) &&
                  TryTruthOfValue(call.Value(), call.ValueType(), value);
  call.SetResult(ok && (operand || value), ptBoolean);
}

void EvalAnd(TFunctionCall& call) {
  bool operand = false;
  bool value = false;
  const bool ok = call.HasArg(0) && TryTruthOfValue(call.Arg(0), call.ArgType(0), operand) &&
                  TryTruthOfValue(call.Value(), call.ValueType(), value);
  call.SetResult(ok && operand && value, ptBoolean);
}

void EvalNot(TFunctionCall& call) {
  bool value = false;
  const bool ok = TryTruthOfValue(call.Value(), call.ValueType(), value);
  // An unreadable value gives false here too, not the negation of false.
  call.SetResult(ok && !value, ptBoolean);
}

void EvalIf(TFunctionCall& call) {
  bool condition = false;
  if (!call.HasArg(0) || !TryTruthOfValue(call.Arg(0), call.ArgType(0), condition)) return;
  // Argument 1 serves a true condition and argument 2 a false one. Only the chosen branch is
  // evaluated here, and when it is absent or fails the result stays as it was.
  const size_t branch = condition ? 1 : 2;
  if (branch >= call.node.Args.size()) return;
  TFormula& chosen = *call.node.Args[branch];
  if (!call.EvaluateArg(chosen)) return;
  call.SetResult(chosen.ResultValue, chosen.ResultValueType);
}

}  // namespace kp
