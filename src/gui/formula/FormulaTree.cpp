// The formula designer's tree of nodes and its operations.
#include "gui/formula/FormulaTree.h"

#include "foundation/LangConst.h"
#include "model/data/AllFieldsMain.h"
#include "model/data/DataPrintHelpers.h"
#include "model/data/FieldProps.h"
#include "scripting/formula/FormulaFunctionsMain.h"

#include <algorithm>
#include <utility>

namespace kp {

// Keeps a formula and a flat list of nodes that mirrors it; edits change the TFormula objects
// themselves, never the nodes. An edit finds its place through the focused node, changes the
// formula, then calls Show, which rebuilds the list and adds an undo state. Node keys are
// positions in that list, so keys and node pointers hold only until the next Show, and a moved
// call is found again by its own pointer. Text enters through the parser, and text that fails to
// parse leaves the formula as it was.
std::unique_ptr<TFormula> ParseFormulaText(const QString& text, IFormulaCaller* element) {
  auto formula = std::make_unique<TFormula>();
  formula->SetSourceStr(text.trimmed());
  formula->LabelElement = element;
  formula->Parse(true);
  return formula;
}

// A null formula becomes an empty one, so Show has a formula to list and a first node to select.
TFormulaTree::TFormulaTree(std::unique_ptr<TFormula> formula)
    : formula_(formula ? std::move(formula) : std::make_unique<TFormula>()) {}

// InitValueSign counts for numbers and data fields only: 2.5 with sign -1 reads "-2.5". A name in
// NamedParam goes in front, as in "name=-2.5".
QString TFormulaTree::ValueText(const TFormula& value) {
  QString text;
  switch (value.InitValueType) {
    case ptString:
      text = u'\'' + value.InitValue.toString() + u'\'';
      break;
    case ptParam: {
      const QString name = value.InitValue.toString();
      const TAllFieldsMain* fields = AllFieldsMain();
      const TFieldProps* field = fields ? fields->GetFieldByTemplateVarName(name) : nullptr;
      // Without a field list, or for a name it does not know, the raw name is shown.
      text = field ? GetFieldCaption(name) : name;
      if (value.InitValueSign < 0) text.prepend(u'-');
      break;
    }
    case ptEmpty:
      text = u'<' + LangConst("cMsgExpressionValueType_Empty") + u'>';
      break;
    case ptFloat:
      text = QString::number(value.InitValue.toDouble() * value.InitValueSign, 'g', 15);
      break;
    default:
      text = value.InitValue.toString();
      break;
  }
  if (!value.NamedParam.isEmpty()) text = value.NamedParam + u'=' + text;
  return text;
}

// Adds the initial value, then each call followed by its arguments, and recurses into an argument
// that has calls. The value 5 with one call of two arguments, the second holding a nested formula
// with one call without arguments, gives keys 0 (value), 1 (call), 2 and 3 (arguments), 4 and 5
// (nested value and call); 2 to 5 have ParentKey 1. A key must be read from nodes_.size() before
// its own push_back, or Node would return another entry.
void TFormulaTree::AddFormulaNodes(TFormula& formula, int parentKey) {
  const TFormulaFunctionsMain* catalogue = FormulaFunctionsMain();
  TFormulaNode init;
  init.Key = static_cast<int>(nodes_.size());
  init.ParentKey = parentKey;
  init.Kind = fnkInitValue;
  init.Formula = &formula;
  init.Element = ValueText(formula);
  init.Role = LangConst("cMsgExpressionType_InitValue");
  init.ValueType = GetDataTypeCaption(formula.InitValueType);
  init.ValueTypeTag = formula.InitValueType;
  formula.IDInDesigner = init.Key;
  nodes_.push_back(init);
  for (std::size_t i = 0; i < formula.Functions.size(); ++i) {
    TFormulaFunc& call = *formula.Functions[i];
    const TFormulaFunc* definition = call.Definition ? call.Definition : &call;
    // Listing a call can lengthen its Args in the formula itself, not just in the nodes.
    call.AddMissingArgs();
    TFormulaNode node;
    node.Key = static_cast<int>(nodes_.size());
    node.ParentKey = parentKey;
    node.Kind = fnkFunction;
    node.Owner = &formula;
    node.Call = &call;
    node.CallIndex = static_cast<int>(i);
    node.Element = definition->Name.isEmpty() ? QStringLiteral("()") : definition->Name;
    node.Role = LangConst("cMsgExpressionType_Function");
    node.Description = definition->Description;
    call.DesignerID = node.Key;
    nodes_.push_back(node);
    const bool isFormat = catalogue && definition == catalogue->Format;
    for (std::size_t j = 0; j < call.Args.size(); ++j) {
      TFormula& argument = *call.Args[j];
      TFormulaNode arg;
      arg.Key = static_cast<int>(nodes_.size());
      arg.ParentKey = node.Key;
      arg.Kind = fnkArgument;
      arg.Formula = &argument;
      arg.Owner = &formula;
      arg.Call = &call;
      arg.CallIndex = static_cast<int>(i);
      arg.ArgIndex = static_cast<int>(j);
      arg.Role = LangConst("cMsgExpressionType_FunctionArgument");
      const TFormulaFuncParam* param = call.ParamAt(static_cast<int>(j));
      if (!param) param = call.ParamAt(0);
      if (param && !(isFormat && !argument.NamedParam.isEmpty()))
        arg.Description = param->Description;
      argument.IDInDesigner = arg.Key;
      if (!argument.Functions.empty()) {
        arg.IsNestedFormula = true;
        arg.Element = u'<' + LangConst("cMsgExpressionValueType_Formula") + u'>';
        arg.ValueTypeTag = ptFormula;
        nodes_.push_back(arg);
        // Nested nodes hang under the call, beside the argument node and not below it.
        // DeleteFunction relies on that argument node coming directly before the nested initial
        // value.
        AddFormulaNodes(argument, node.Key);
      } else {
        arg.Element = ValueText(argument);
        arg.ValueType = GetDataTypeCaption(argument.InitValueType);
        arg.ValueTypeTag = argument.InitValueType;
        nodes_.push_back(arg);
      }
    }
  }
}

// Clears nodes_, so a TFormulaNode pointer taken earlier dangles afterwards. Undo and Redo pass
// recordUndo as false, since stepping through the history must not add to it.
void TFormulaTree::Show(bool selectFirst, bool recordUndo) {
  nodes_.clear();
  formula_->LabelElement = formula_->LabelElement ? formula_->LabelElement : labelElement_;
  AddFormulaNodes(*formula_, -1);
  if (selectFirst || CurrentID < 0 || !Node(CurrentID)) CurrentID = nodes_.empty() ? -1 : 0;
  if (!recordUndo) return;
  if (!undo_)
    undo_ = std::make_unique<TFormulaUndo>(formula_.get());
  else
    undo_->Add(formula_.get());
}

const TFormulaNode* TFormulaTree::Node(int key) const {
  return key >= 0 && key < static_cast<int>(nodes_.size()) ? &nodes_[key] : nullptr;
}

int TFormulaTree::KeyOfCall(const TFormulaFunc* call) const {
  // Argument nodes carry the same Call pointer, so the kind has to be checked too.
  for (const TFormulaNode& node : nodes_)
    if (node.Kind == fnkFunction && node.Call == call) return node.Key;
  return -1;
}

bool TFormulaTree::CanAddFunction() const {
  const TFormulaNode* node = Current();
  return node && !node->IsNestedFormula;
}

bool TFormulaTree::IsFunctionNode() const {
  const TFormulaNode* node = Current();
  return node && node->Kind == fnkFunction;
}

std::unique_ptr<TFormulaFunc> TFormulaTree::NewCall(const TFormulaFunc* definition) {
  auto call = std::make_unique<TFormulaFunc>();
  call->Definition = definition;
  call->AddMissingArgs();
  call->SetDefaultArgValues();
  return call;
}

// With a call focused, a new one goes to the end of the owning formula, not right behind the
// focused call. A nested argument gives no target; its own value and calls, shown beside it, do.
TFormula* TFormulaTree::AddTarget() const {
  const TFormulaNode* node = Current();
  if (!node || node->IsNestedFormula) return nullptr;
  return node->Kind == fnkFunction ? node->Owner : node->Formula;
}

bool TFormulaTree::AddFunction(std::unique_ptr<TFormulaFunc> call) {
  TFormula* target = AddTarget();
  if (!target || !call) return false;
  TFormulaFunc* added = call.get();
  // MoveFunctionUp finds the enclosing call of a nested formula through this pointer.
  for (auto& argument : call->Args) argument->ParentFunction = added;
  target->Functions.push_back(std::move(call));
  Show(true, true);
  CurrentID = KeyOfCall(added);
  return true;
}

bool TFormulaTree::DeleteFunction() {
  const TFormulaNode* node = Current();
  if (!node || node->Kind != fnkFunction) return false;
  TFormula& owner = *node->Owner;
  const int count = static_cast<int>(owner.Functions.size());
  // When a middle call goes, the next one takes over its key, so the focus can stay; for the last
  // call it steps back to the one before.
  int select = node->Key;
  if (count == 1) {
    // Without its only call a nested formula shrinks to a plain argument and loses its initial
    // value node. The argument node one key earlier takes the focus: a value at 4 gives 3. For the
    // whole formula the value is at 0, and -1 is raised to 0.
    for (const TFormulaNode& other : nodes_)
      if (other.Kind == fnkInitValue && other.Formula == &owner) select = other.Key - 1;
    select = std::max(select, 0);
  } else if (node->CallIndex == count - 1) {
    select = KeyOfCall(owner.Functions[node->CallIndex - 1].get());
  }
  owner.Functions.erase(owner.Functions.begin() + node->CallIndex);
  CurrentID = select;
  Show(false, true);
  return true;
}

bool TFormulaTree::MoveFunctionDown() {
  const TFormulaNode* node = Current();
  if (!node || node->Kind != fnkFunction) return false;
  auto& calls = node->Owner->Functions;
  const int index = node->CallIndex;
  if (index + 1 >= static_cast<int>(calls.size())) return false;
  TFormulaFunc* moved = calls[index].get();
  std::swap(calls[index], calls[index + 1]);
  Show(true, true);
  CurrentID = KeyOfCall(moved);
  return true;
}

// A later call swaps with the one before it. The first call becomes the outer one: 5 followed by
// A(1) and B() turns into a new formula with the single call A, whose first argument is 5 followed
// by B(); the old argument 1 is dropped.
bool TFormulaTree::MoveFunctionUp() {
  const TFormulaNode* node = Current();
  if (!node || node->Kind != fnkFunction) return false;
  TFormula* owner = node->Owner;
  auto& calls = owner->Functions;
  const int index = node->CallIndex;
  TFormulaFunc* moved = calls[index].get();
  if (index > 0) {
    std::swap(calls[index], calls[index - 1]);
    Show(true, true);
    CurrentID = KeyOfCall(moved);
    return true;
  }
  // The first call lifts out and takes the rest of its formula as its first argument; a
  // function without parameters has no place for that rest, so the call stays.
  const TFormulaFunc* definition = moved->Definition ? moved->Definition : moved;
  TFormulaFunc* parent = owner->ParentFunction;
  if (definition->Params.empty() || (owner != formula_.get() && !parent)) return false;
  std::unique_ptr<TFormulaFunc> call = std::move(calls[0]);
  calls.erase(calls.begin());
  call->AddMissingArgs();
  auto lifted = std::make_unique<TFormula>();
  lifted->LabelElement = owner->LabelElement ? owner->LabelElement : labelElement_;
  TFormula* target = lifted.get();
  std::unique_ptr<TFormula> old;
  if (owner == formula_.get()) {
    old = std::move(formula_);
    formula_ = std::move(lifted);
  } else {
    const auto found =
        std::find_if(parent->Args.begin(), parent->Args.end(),
                     [owner](const std::unique_ptr<TFormula>& arg) { return arg.get() == owner; });
    if (found == parent->Args.end()) return false;
    old = std::move(*found);
    lifted->ParentFunction = parent;
    // The lifted formula fills the old one's argument slot, so the argument's name has to move
    // with it.
    lifted->NamedParam = old->NamedParam;
    old->NamedParam.clear();
    *found = std::move(lifted);
  }
  old->ParentFunction = call.get();
  call->Args[0] = std::move(old);
  target->Functions.push_back(std::move(call));
  Show(true, true);
  return true;
}

bool TFormulaTree::ChangeFunction(const TFormulaFunc* definition) {
  const TFormulaNode* node = Current();
  if (!node || node->Kind != fnkFunction || !definition) return false;
  TFormulaFunc& call = *node->Call;
  // Choosing the same definition again must not reset the arguments to their defaults.
  if (call.Definition == definition) return false;
  call.ClearArgs();
  call.Definition = definition;
  call.AddMissingArgs();
  call.SetDefaultArgValues();
  // The nodes before the call are unchanged, so CurrentID still points at it after the rebuild.
  Show(false, true);
  return true;
}

void TFormulaTree::ReplaceFormula(std::unique_ptr<TFormula> formula) {
  formula_ = std::move(formula);
  if (!formula_->LabelElement) formula_->LabelElement = labelElement_;
}

bool TFormulaTree::ApplyText(const QString& text, QString& error) {
  auto formula = ParseFormulaText(text, labelElement_);
  // A failed parse is reported in the formula itself: type ptError, with the message as its value.
  // Returning here keeps the current formula and its history.
  if (formula->InitValueType == ptError) {
    error = formula->InitValue.toString();
    return false;
  }
  ReplaceFormula(std::move(formula));
  Show(true, true);
  return true;
}

void TFormulaTree::Undo() {
  if (!CanUndo()) return;
  undo_->Undo(formula_);
  // Hands formula_ through ReplaceFormula and back, so that a restored formula without a
  // LabelElement gets one again.
  ReplaceFormula(std::move(formula_));
  Show(true, false);
}

void TFormulaTree::Redo() {
  if (!CanRedo()) return;
  undo_->Redo(formula_);
  ReplaceFormula(std::move(formula_));
  Show(true, false);
}

}  // namespace kp

namespace kp {

// Arguments keep their count and order, so an argument number of the source call also fits the
// copy; TFormulaValueSelect uses its paramNum that way.
std::unique_ptr<TFormulaFunc> CopyCallValues(const TFormulaFunc& call) {
  auto copy = std::make_unique<TFormulaFunc>();
  copy->Definition = call.Definition;
  for (const auto& argument : call.Args) {
    auto value = std::make_unique<TFormula>();
    value->InitValue = argument->InitValue;
    value->InitValueType = argument->InitValueType;
    value->InitValueSign = argument->InitValueSign;
    value->NamedParam = argument->NamedParam;
    value->ParentFunction = copy.get();
    copy->Args.push_back(std::move(value));
  }
  return copy;
}

}  // namespace kp
