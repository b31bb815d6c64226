// Customising the display format of a formula.
#include "gui/formula/FormulaDisplayFormat.h"

#include "foundation/ContentType.h"
#include "foundation/LangConst.h"
#include "foundation/UserInteraction.h"
#include "gui/formula/FormulaTree.h"
#include "gui/formula/FormulaValueSelect.h"
#include "model/data/AllFieldsMain.h"
#include "model/data/FieldProps.h"
#include "scripting/content/ContentEvaluation.h"
#include "scripting/formula/FormulaFunctionsMain.h"

namespace kp {

namespace {

// Finds the part of a formula that a display format can apply to and has the user edit that part's
// Format call. IsFormattable judges one formula by its initial value, and FindPart walks down from
// it through the calls' first arguments. SetFormulaDisplayFormat runs that search strictly, then
// loosely, picks an existing Format call or prepares a new one, and returns the appended arguments
// or the rebuilt text.
bool IsFormattable(const TFormula& formula, bool anyField) {
  switch (formula.InitValueType) {
    case ptFloat:
    case ptDate:
    case ptInteger:
      return true;
    case ptParam: {
      if (anyField) return true;
      const TAllFieldsMain* fields = AllFieldsMain();
      const TFieldProps* field =
          fields ? fields->GetFieldByTemplateVarName(formula.InitValue.toString()) : nullptr;
      // A field that is not found, or a missing field list, fails the strict search; only the
      // anyField search accepts it.
      if (!field) return false;
      const TFieldDataType type = field->FieldDataType();
      return type == ptFloat || type == ptDate || type == ptInteger;
    }
    default:
      return false;
  }
}

TFormula* FindPart(TFormula& formula, bool anyField) {
  if (IsFormattable(formula, anyField)) return &formula;
  // Later arguments are never searched. With a text as initial value and a first call whose first
  // argument is 12.5, that argument is the part found.
  for (auto& call : formula.Functions)
    if (!call->Args.empty())
      if (TFormula* found = FindPart(*call->Args[0], anyField)) return found;
  return nullptr;
}

}  // namespace

QString SetFormulaDisplayFormat(const QString& formulaText, TFormula* formula, bool onlyArguments,
                                QWidget* parent) {
  std::unique_ptr<TFormula> parsed;
  if (!formula) {
    parsed = ParseFormulaText(formulaText, nullptr);
    formula = parsed.get();
  }
  QString result = formulaText;
  TFormula* part = FindPart(*formula, false);
  if (!part) part = FindPart(*formula, true);
  const TFormulaFunctionsMain* catalogue = FormulaFunctionsMain();
  if (!part || !catalogue) {
    ShowQuestion(QStringLiteral("Display format"), LangConst("cMsg500"), {}, dbYes, 0, 0, dtInfo);
    return result;
  }
  TFormulaFunc* call = nullptr;
  // The loop runs on after a match, so the last Format call of the part is the one edited.
  for (auto& candidate : part->Functions)
    if (candidate->Definition == catalogue->Format) call = candidate.get();
  if (!call && !formula->Functions.empty() &&
      formula->Functions.back()->Definition == catalogue->Format)
    call = formula->Functions.back().get();
  std::unique_ptr<TFormulaFunc> created;
  if (!call) {
    created = TFormulaTree::NewCall(catalogue->Format);
    call = created.get();
  }
  if (!TFormulaValueSelect::Execute(nullptr, call, 0, GetFormulaResultDataType(*part), nullptr,
                                    parent))
    return result;
  if (onlyArguments) {
    // Arguments a and b give 'a', 'b' for an empty text, and x, 'a', 'b' for the text x.
    for (const auto& argument : call->Args) {
      if (!result.isEmpty()) result += QStringLiteral(", ");
      result += u'\'' + argument->InitValue.toString() + u'\'';
    }
    return result;
  }
  // Joined only after the dialog is accepted, so cancelling adds no call. A call found in the
  // formula is already in place.
  if (created) part->Functions.push_back(std::move(created));
  return SetContentTypeMarker(formula->GetFormulaStr().trimmed(), ctFormula, true);
}

}  // namespace kp
