/*
 * Evaluates one call node of a parsed formula. The id of the call's entry decides everything:
 * whether the call runs at all, which arguments are evaluated beforehand and which Eval function
 * gets the frame. EvaluateFormulaFunction fills a TFunctionCall with the argument results, and
 * RunFunction hands that frame on. The piped value and the result share the call's Value, so each
 * early return passes on whatever Value holds at that moment.
 */
#include "scripting/formula/FormulaEvaluator.h"

#include "foundation/Exceptions.h"
#include "foundation/LogSaver.h"
#include "scripting/formula/BarcodeFunctions.h"
#include "scripting/formula/ComparisonFunctions.h"
#include "scripting/formula/ContextFunctions.h"
#include "scripting/formula/DateFunctions.h"
#include "scripting/formula/FormatFunction.h"
#include "scripting/formula/FormulaFunctions.h"
#include "scripting/formula/FormulaValue.h"
#include "scripting/formula/NumberFunctions.h"
#include "scripting/formula/TextFunctions.h"

namespace kp {

namespace {

using Id = TFormulaFuncId;

// The functions tested before the names-instead-of-data check: they still run on field names.
bool RunsOnFieldNames(Id id) {
  // An id missing from this list falls to the default, so a newly added function is skipped in
  // names mode until it is listed here.
  switch (id) {
    case Id::Format:
    case Id::Number:
    case Id::String:
    case Id::Date:
    case Id::NumberToX:
    case Id::XToNumber:
    case Id::MD5:
    case Id::Mod:
    case Id::GetGS1ParsedData:
    case Id::GetGS1HumanReadableInterpretation:
    case Id::Grouping:
    case Id::Add:
      return true;
    default:
      return false;
  }
}

// A bare parenthesis replaces the piped value with the value and type of its first argument.
// Without an argument the piped value stays.
void EvalGrouping(TFunctionCall& call) {
  if (call.HasArg(0)) call.SetResult(call.Arg(0), call.ArgType(0));
}

// The switch has no default on purpose of coverage: with enum warnings on, a compiler can report
// an id that was added without a case.
void RunFunction(Id id, TFunctionCall& call) {
  switch (id) {
    case Id::Format:
      return EvalFormat(call);
    case Id::Number:
      return EvalNumber(call);
    case Id::String:
      return EvalString(call);
    case Id::Date:
      return EvalDate(call);
    case Id::NumberToX:
      return EvalNumberToX(call);
    case Id::XToNumber:
      return EvalXToNumber(call);
    case Id::MD5:
      return EvalMD5(call);
    case Id::Mod:
      return EvalMod(call);
    case Id::Grouping:
      return EvalGrouping(call);
    case Id::Add:
      return EvalAdd(call);
    case Id::Subtract:
      return EvalSubtract(call);
    case Id::Multiply:
      return EvalMultiply(call);
    case Id::Divide:
      return EvalDivide(call);
    case Id::AddPercent:
      return EvalAddPercent(call);
    case Id::Round:
      return EvalRound(call);
    case Id::CalcDiscount:
      return EvalCalcDiscount(call);
    case Id::AddPeriod:
      return EvalAddPeriod(call);
    case Id::Left:
      return EvalLeft(call);
    case Id::Right:
      return EvalRight(call);
    case Id::Copy:
      return EvalCopy(call);
    case Id::Length:
      return EvalLength(call);
    case Id::Replace:
      return EvalReplace(call);
    case Id::Trim:
      return EvalTrim(call);
    case Id::ConvertCase:
      return EvalConvertCase(call);
    case Id::Greater:
    case Id::Less:
    case Id::LessOrEqual:
    case Id::GreaterOrEqual:
    case Id::Equal:
    case Id::NotEqual:
    case Id::Contains:
    case Id::NotContain:
    case Id::BeginsWith:
    case Id::DoesNotBeginWith:
    case Id::EndsWith:
    case Id::DoesNotEndWith:
    case Id::Empty:
    case Id::NotEmpty:
      // These ids share one evaluator, which tells them apart by the kind number: a Contains call
      // passes 6, a NotEmpty call 10.
      return EvalComparison(call, GetComparisonKind(call.node));
    case Id::Or:
      return EvalOr(call);
    case Id::And:
      return EvalAnd(call);
    case Id::Not:
      return EvalNot(call);
    case Id::If:
      return EvalIf(call);
    case Id::Random:
      return EvalRandom(call);
    case Id::Split:
      return EvalSplit(call);
    case Id::Int:
      return EvalInt(call);
    case Id::Fraction:
      return EvalFraction(call);
    case Id::Quotient:
      return EvalQuotient(call);
    case Id::NumberToAlpha:
      return EvalNumberToAlpha(call);
    case Id::Padding:
      return EvalPadding(call);
    case Id::Counter:
      return EvalCounter(call);
    case Id::Barcode:
      return EvalBarcode(call);
    case Id::GetGS1ParsedData:
      return EvalGetGS1ParsedData(call);
    case Id::GetGS1HumanReadableInterpretation:
      return EvalGetGS1HumanReadableInterpretation(call);
    case Id::SetBarcodeType:
      return EvalSetBarcodeType(call);
    case Id::IsEditorMode:
      return EvalIsEditorMode(call);
    case Id::SetError:
      return EvalSetError(call);
    case Id::SetWordWrappingCharacters:
      return EvalSetWordWrappingCharacters(call);
    case Id::SetFieldValue:
      return EvalSetFieldValue(call);
    case Id::GetProperty:
      return EvalGetProperty(call);
    case Id::SetProperty:
      return EvalSetProperty(call);
    case Id::GetGlobalFieldValue:
      return EvalGetGlobalFieldValue(call);
    case Id::AllParams:
      return EvalAllParams(call);
    // A call without an entry does nothing, so its piped value goes through unchanged.
    case Id::None:
      return;
  }
}

}  // namespace

void EvaluateFormulaFunction(TFormulaFunc& call, TDataRec* DR, bool OnlyFormatFunc,
                             int RecursionLevel, IFormulaCaller* LabelElement,
                             TFormulaFieldList* FieldList,
                             TUnboundTemplateVars* UnboundTemplateVars,
                             bool ShowTemplateVarNamesInsteadOfRealData) {
  // The try block also covers building the frame and evaluating the arguments, so an exception
  // from a nested formula ends here too.
  try {
    const Id id = call.Definition ? call.Definition->FuncId : Id::None;
    // This return comes before any argument is evaluated, so skipped calls cause no side effects
    // through their arguments.
    if (OnlyFormatFunc && id != Id::Format) return;
    // The type must be settled before the frame is built and the function runs, since a value may
    // arrive with its type still unknown.
    if (call.ValueType == ptUnknown) call.ValueType = ValueTypeOfVariant(call.Value);

    TFunctionCall frame(call, DR, OnlyFormatFunc, RecursionLevel, LabelElement, FieldList,
                        UnboundTemplateVars, ShowTemplateVarNamesInsteadOfRealData);
    // Arguments are evaluated left to right before the function runs, so Or and And get all their
    // operands evaluated, with no short circuit. For If only argument 0 enters the frame's lists;
    // its branches are still reachable through the call's Args.
    for (size_t i = 0; i < call.Args.size(); ++i) {
      TFormula& argument = *call.Args[i];
      // If evaluates only the branch its condition chooses.
      if (id == Id::If && i > 0) continue;
      // The first argument that fails ends the call: later arguments are not evaluated and the
      // function does not run.
      if (!frame.EvaluateArg(argument)) return;
      // The three lists grow together, so one index means the same argument in each. The formula
      // pointers are borrowed from the call's Args.
      frame.argFormulas.push_back(&argument);
      frame.args.push_back(argument.ResultValue);
      frame.argTypes.push_back(argument.ResultValueType);
    }

    // In names mode a function such as Multiply cannot compute with a field name, so the piped
    // value is passed on as text. If it has no text form, value and type stay as they were. The
    // arguments have already been evaluated by then.
    if (ShowTemplateVarNamesInsteadOfRealData && !RunsOnFieldNames(id)) {
      QString text;
      if (TryValueText(call.Value, text)) frame.SetResult(text, ptString);
      return;
    }
    RunFunction(id, frame);
  } catch (...) {
    // A failing function leaves the value it had reached.
    AddToLog(
        QStringLiteral("Error in the formula function \"%1\": %2")
            .arg(call.Definition ? call.Definition->Name : call.Name, CurrentExceptionMessage()),
        lmtError);
  }
}

}  // namespace kp
