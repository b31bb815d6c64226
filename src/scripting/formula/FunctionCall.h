// The frame of one built-in function call: the call node with the piped value, the evaluated
// arguments, and what evaluating further arguments needs. The function families work on it.
#pragma once

#include "scripting/formula/Formula.h"

#include <QVariant>

#include <vector>

namespace kp {

class TFunctionCall {
 public:
  TFunctionCall(TFormulaFunc& node, TDataRec* DR, bool OnlyFormatFunc, int RecursionLevel,
                IFormulaCaller* LabelElement, TFormulaFieldList* FieldList,
                TUnboundTemplateVars* UnboundTemplateVars,
                bool ShowTemplateVarNamesInsteadOfRealData)
      : node(node),
        DR(DR),
        OnlyFormatFunc(OnlyFormatFunc),
        RecursionLevel(RecursionLevel),
        LabelElement(LabelElement),
        FieldList(FieldList),
        UnboundTemplateVars(UnboundTemplateVars),
        ShowTemplateVarNamesInsteadOfRealData(ShowTemplateVarNamesInsteadOfRealData) {}

  // The piped value and its kind; the function leaves its result here.
  const QVariant& Value() const { return node.Value; }
  TFieldDataType ValueType() const { return node.ValueType; }
  void SetResult(const QVariant& value, TFieldDataType type) {
    node.Value = value;
    node.ValueType = type;
  }
  void SetType(TFieldDataType type) { node.ValueType = type; }

  // The evaluated arguments (0-based); a function that needs a missing one fails.
  int ArgCount() const { return static_cast<int>(args.size()); }
  bool HasArg(int index) const { return index >= 0 && index < ArgCount(); }
  const QVariant& Arg(int index) const { return args[static_cast<size_t>(index)]; }
  TFieldDataType ArgType(int index) const { return argTypes[static_cast<size_t>(index)]; }

  // Evaluates one argument formula the way the frame does. False when it holds or yields an
  // error, which then is the call's result.
  bool EvaluateArg(TFormula& argument);

  TFormulaFunc& node;
  TDataRec* DR;
  bool OnlyFormatFunc;
  int RecursionLevel;
  IFormulaCaller* LabelElement;
  TFormulaFieldList* FieldList;
  TUnboundTemplateVars* UnboundTemplateVars;
  bool ShowTemplateVarNamesInsteadOfRealData;

  std::vector<TFormula*> argFormulas;
  std::vector<QVariant> args;
  std::vector<TFieldDataType> argTypes;
};

}  // namespace kp
