// What the formula designer edits, without widgets: the formula as a list of tree nodes in
// pre-order (initial values, calls, arguments), the tree operations and the undo history.
#pragma once

#include "scripting/formula/Formula.h"
#include "scripting/formula/FormulaUndo.h"

#include <QString>

#include <memory>
#include <vector>

namespace kp {

class IFormulaCaller;

enum TFormulaNodeKind { fnkInitValue = 0, fnkFunction = 1, fnkArgument = 2 };

struct TFormulaNode {
  int Key = -1;
  int ParentKey = -1;  // the function node it is shown under; -1 at the top
  TFormulaNodeKind Kind = fnkInitValue;
  TFormula* Formula = nullptr;   // initial value, argument: the formula it stands for
  TFormula* Owner = nullptr;     // function, argument: the formula that owns the call
  TFormulaFunc* Call = nullptr;  // function, argument: the call
  int CallIndex = -1;
  int ArgIndex = -1;
  bool IsNestedFormula = false;  // an argument holding a formula with calls
  QString Element;
  QString Role;
  QString Description;
  QString ValueType;
  int ValueTypeTag = 0;
};

class TFormulaTree {
 public:
  explicit TFormulaTree(std::unique_ptr<TFormula> formula);

  TFormula& Formula() { return *formula_; }
  std::unique_ptr<TFormula> TakeFormula() { return std::move(formula_); }
  void SetLabelElement(IFormulaCaller* element) { labelElement_ = element; }
  IFormulaCaller* LabelElement() const { return labelElement_; }

  // Builds the nodes anew; selects the first node, or the node with CurrentID; adds an undo
  // state when asked (the first state starts the history).
  void Show(bool selectFirst, bool recordUndo);
  const std::vector<TFormulaNode>& Nodes() const { return nodes_; }
  const TFormulaNode* Node(int key) const;
  const TFormulaNode* Current() const { return Node(CurrentID); }
  // The key of the node that stands for the call; -1 when none.
  int KeyOfCall(const TFormulaFunc* call) const;

  // The display text of a value, as the tree's first column shows it.
  static QString ValueText(const TFormula& value);

  bool CanAddFunction() const;
  bool IsFunctionNode() const;
  // A new call of the definition with its missing arguments and defaults.
  static std::unique_ptr<TFormulaFunc> NewCall(const TFormulaFunc* definition);
  // The formula a new call is appended to for the focused node; none without a node.
  TFormula* AddTarget() const;
  // Appends the call to the focused node's formula, shows it (undo state) and selects it.
  bool AddFunction(std::unique_ptr<TFormulaFunc> call);
  bool DeleteFunction();
  bool MoveFunctionUp();
  bool MoveFunctionDown();
  // The focused call takes the definition: its arguments start again.
  bool ChangeFunction(const TFormulaFunc* definition);
  // Takes a formula parsed from the text; false with the parse's error text.
  bool ApplyText(const QString& text, QString& error);

  bool CanUndo() const { return undo_ && undo_->CanUndo(); }
  bool CanRedo() const { return undo_ && undo_->CanRedo(); }
  void Undo();
  void Redo();
  const TFormulaUndo* History() const { return undo_.get(); }

  int CurrentID = -1;

 private:
  void AddFormulaNodes(TFormula& formula, int parentKey);
  void ReplaceFormula(std::unique_ptr<TFormula> formula);

  std::unique_ptr<TFormula> formula_;
  std::unique_ptr<TFormulaUndo> undo_;
  IFormulaCaller* labelElement_ = nullptr;
  std::vector<TFormulaNode> nodes_;
};

// A formula parsed from the text (a content-type marker dropped), for the element.
std::unique_ptr<TFormula> ParseFormulaText(const QString& text, IFormulaCaller* element);

}  // namespace kp

namespace kp {

// A copy of the call: the same definition and one argument per argument of the call with its
// value, type, sign and name (nested calls are not copied).
std::unique_ptr<TFormulaFunc> CopyCallValues(const TFormulaFunc& call);

}  // namespace kp
