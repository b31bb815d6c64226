/*
 * Stores formula states as text and rebuilds them by parsing, so Undo and Redo replace the
 * caller's formula with a new object and pointers into the old one dangle.
 */
#include "scripting/formula/FormulaUndo.h"

namespace kp {

TFormulaUndo::TFormulaUndo(const TFormula* formula) { Add(formula); }

void TFormulaUndo::Add(const TFormula* formula) {
  if (!formula) return;
  while (Texts.size() > Position) Texts.removeLast();
  Texts.append(formula->GetFormulaStr());
  ++Position;
}

void TFormulaUndo::Undo(std::unique_ptr<TFormula>& formula) {
  if (!CanUndo()) return;
  --Position;
  // Position counts states, so the current one is at Position - 1: from Position 3, Undo parses
  // index 1.
  formula = ParseState(Position - 1);
}

void TFormulaUndo::Redo(std::unique_ptr<TFormula>& formula) {
  if (!CanRedo()) return;
  formula = ParseState(Position);
  ++Position;
}

std::unique_ptr<TFormula> TFormulaUndo::ParseState(int index) const {
  auto formula = std::make_unique<TFormula>();
  formula->SetSourceStr(Texts.at(index));
  // The states are canonical texts, which read back with the escapes converted.
  formula->Parse(true);
  return formula;
}

}  // namespace kp
