// The undo history of the formula editor: the canonical texts of the formula's states.
#pragma once

#include "scripting/formula/Formula.h"

#include <QStringList>

#include <memory>

namespace kp {

class TFormulaUndo {
 public:
  // The history starts with the formula's state.
  explicit TFormulaUndo(const TFormula* formula);

  // Drops the states after the current one and appends the formula's state; nothing for none.
  void Add(const TFormula* formula);
  bool CanUndo() const { return Position > 1; }
  bool CanRedo() const { return Position < Texts.size(); }
  // Replace the formula by one parsed from the previous or the next state.
  void Undo(std::unique_ptr<TFormula>& formula);
  void Redo(std::unique_ptr<TFormula>& formula);

  QStringList Texts;  // oldest first
  int Position = 0;   // states up to and including the current one

 private:
  std::unique_ptr<TFormula> ParseState(int index) const;
};

}  // namespace kp
