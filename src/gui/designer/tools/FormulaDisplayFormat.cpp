/*
 * Finds the value in a formula that a display format can apply to, gets a call of the catalogue's
 * Format function for it and lets a picker edit that call's arguments. SetFormulaDisplayFormat
 * works on the caller's formula or on one parsed from the text, and returns either the rebuilt
 * formula text or, for argumentsOnly, the given text with the arguments added. A new call joins
 * the formula only after the picker accepts it.
 */
#include "gui/designer/tools/FormulaDisplayFormat.h"

#include "foundation/ContentType.h"
#include "foundation/LangConst.h"
#include "foundation/UserInteraction.h"
#include "model/data/AllFieldsMain.h"
#include "model/data/FieldProps.h"
#include "scripting/content/ContentEvaluation.h"
#include "scripting/formula/Formula.h"
#include "scripting/formula/FormulaFunc.h"
#include "scripting/formula/FormulaFunctionsMain.h"

#include <memory>

namespace kp {

namespace {

bool IsNumberOrDate(TFieldDataType type) {
  return type == ptFloat || type == ptDate || type == ptInteger;
}

bool IsValueToFormat(const TFormula& formula, bool anyField) {
  if (IsNumberOrDate(formula.InitValueType)) return true;
  // A field counts if its data type is known to be a number or a date; anyField drops that test
  // for the second search.
  if (formula.InitValueType != ptParam) return false;
  if (anyField) return true;
  const TAllFieldsMain* fields = AllFieldsMain();
  const TFieldProps* field =
      fields ? fields->GetFieldByTemplateVarName(formula.InitValue.toString()) : nullptr;
  return field && IsNumberOrDate(field->FieldDataType());
}

// Depth first: the formula, else the first argument of each of its calls in order.
TFormula* FindValue(TFormula& formula, bool anyField) {
  if (IsValueToFormat(formula, anyField)) return &formula;
  for (const auto& call : formula.Functions)
    if (!call->Args.empty())
      if (TFormula* found = FindValue(*call->Args.front(), anyField)) return found;
  return nullptr;
}

bool IsFormatCall(const TFormulaFunc& call) {
  const TFormulaFunctionsMain* catalogue = FormulaFunctionsMain();
  // Calls are matched by the identity of their catalogue entry, not by name; a call without a
  // Definition is compared as the entry itself.
  const TFormulaFunc* entry = call.Definition ? call.Definition : &call;
  return catalogue && entry == catalogue->Format;
}

// The plain picker: the format text in one input question.
bool AskFormatText(TFormulaFunc& call, bool dates) {
  // The first argument holds the format text, so it must exist before it is read; a call that
  // still has none counts as not edited.
  call.AddMissingArgs();
  if (call.Args.empty()) return false;
  TFormula& argument = *call.Args.front();
  QString text = argument.InitValueType == ptString ? argument.InitValue.toString()
                 : dates                            ? QStringLiteral("dd.mm.yyyy")
                                                    : QStringLiteral("0.00");
  if (ShowInputQuestion(QString(), text,
                        dates ? QStringLiteral("Date format (d, m, y, h, n, s):")
                              : QStringLiteral("Number format (0, #, point, comma):")) != mrOk ||
      text.isEmpty())
    return false;
  argument.Clear(false);
  argument.InitValueType = ptString;
  argument.InitValue = text;
  return true;
}

}  // namespace

QString SetFormulaDisplayFormat(const QString& formulaText, TFormula* formula, bool argumentsOnly,
                                const TFormatPicker& picker) {
  QString out = formulaText;
  if (formulaText.trimmed().isEmpty() && !formula && !argumentsOnly) return out;
  std::unique_ptr<TFormula> parsed;
  if (!formula) {
    parsed = std::make_unique<TFormula>();
    parsed->SetSourceStr(formulaText.trimmed());
    parsed->Parse(true);
    formula = parsed.get();
  }
  TFormula* target = argumentsOnly ? formula : FindValue(*formula, false);
  // Numbers and dates win over other fields wherever the search meets them; only when none is
  // found does the first data field of any type serve.
  if (!target) target = FindValue(*formula, true);
  if (!target) {
    ShowQuestion(QString(), LangConst("cMsg500"), {}, dbYes, 0, 0, dtAuto);
    return out;
  }
  const TFormulaFunctionsMain* catalogue = FormulaFunctionsMain();
  TFormulaFunc* call = nullptr;
  // A Format call on the value itself comes first, then one that closes the whole formula, so an
  // existing call in either place is edited rather than doubled.
  for (const auto& candidate : target->Functions)
    if (IsFormatCall(*candidate)) {
      call = candidate.get();
      break;
    }
  if (!call && !formula->Functions.empty() && IsFormatCall(*formula->Functions.back()))
    call = formula->Functions.back().get();
  // Owns a new call until the picker accepts; on cancel it is dropped and the formula gets no
  // call.
  std::unique_ptr<TFormulaFunc> added;
  if (!call) {
    if (!catalogue || !catalogue->Format) return out;
    added = std::make_unique<TFormulaFunc>();
    added->Definition = catalogue->Format;
    added->Name = catalogue->Format->Name;
    added->AddMissingArgs();
    added->SetDefaultArgValues();
    call = added.get();
  }
  const bool dates = GetFormulaResultDataType(*target) == ptDate;
  if (!(picker ? picker(*call, dates) : AskFormatText(*call, dates))) return out;
  if (argumentsOnly) {
    QStringList arguments;
    // With the arguments 0.00 and an empty one, only '0.00' is added to the text.
    for (const auto& argument : call->Args)
      if (argument->InitValueType != ptEmpty)
        arguments << u'\'' + argument->InitValue.toString() + u'\'';
    out += arguments.join(QStringLiteral(", "));
    return out;
  }
  if (added) target->Functions.push_back(std::move(added));
  return SetContentTypeMarker(formula->GetFormulaStr().trimmed(), ctFormula, true);
}

}  // namespace kp
