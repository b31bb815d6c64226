#include "scripting/formula/FormulaFunc.h"

#include "scripting/formula/Formula.h"

#include <QDateTime>

namespace kp {

namespace {

bool IsEmptyArgument(const TFormula& argument) {
  return argument.InitValueType == ptEmpty && argument.Functions.empty();
}

// An argument written with parentheses around it when it stands as an operator's operand. One
// that begins with a bare parenthesis or a symbol operator is among them: written after the
// operator it would read back as the operator's argument list or as part of its name. A sign
// counts only as written: -0 is written 0, and a text's sign not at all.
bool IsCompound(const TFormula& argument) {
  const size_t calls = argument.Functions.size();
  if (argument.InitValueType == ptEmpty && calls >= 1) {
    const TFormulaFunc* first = argument.Functions.front()->Definition;
    if (first && (first->Name.isEmpty() || !first->Name.at(0).isLetter())) return true;
  }
  return calls >= 2 || (argument.InitValueType != ptEmpty && calls == 1) ||
         argument.IsWrittenNegative();
}

}  // namespace

TFormulaFunc::TFormulaFunc() = default;

TFormulaFunc::~TFormulaFunc() = default;

void TFormulaFunc::ClearArgs() { Args.clear(); }

QString TFormulaFunc::ParseArgs(const QString& argsText, bool wrapAsCall,
                                bool convertSlashXToSpecChars) {
  TFormula temporary;
  const QString name = Definition ? Definition->Name : Name;
  temporary.SetSourceStr(wrapAsCall ? name + u'(' + argsText + u')' : argsText);
  temporary.Parse(convertSlashXToSpecChars, this);
  return temporary.InitValueType == ptError ? temporary.InitValue.toString() : QString();
}

const TFormulaFuncParam* TFormulaFunc::ParamAt(int index) const {
  const TFormulaFunc* entry = Definition ? Definition : this;
  if (index < 0 || index >= static_cast<int>(entry->Params.size())) return nullptr;
  return &entry->Params[static_cast<size_t>(index)];
}

void TFormulaFunc::AddMissingArgs() {
  const TFormulaFunc* entry = Definition ? Definition : this;
  while (Args.size() < entry->Params.size()) {
    auto argument = std::make_unique<TFormula>();
    argument->ParentFunction = this;
    Args.push_back(std::move(argument));
  }
}

void TFormulaFunc::SetDefaultArgValues() {
  const TFormulaFunc* entry = Definition ? Definition : this;
  for (size_t i = 0; i < entry->Params.size() && i < Args.size(); ++i) {
    const TFormulaFuncParam& param = entry->Params[i];
    TFormula& argument = *Args[i];
    const int required = entry->RequiredArgCount;
    argument.Clear(false);
    if ((required > 0 && static_cast<int>(i) >= required) || param.IsOptional()) continue;
    if (param.Allows(ptParam)) {
      argument.InitValueType = ptParam;
      argument.InitValue = QString();
    } else if (param.Allows(ptFloat) || param.Allows(ptInteger)) {
      argument.InitValueType = ptFloat;
      argument.InitValue = 0.0;
    } else if (param.Allows(ptDate)) {
      argument.InitValueType = ptDate;
      argument.InitValue = QDateTime::currentDateTime();
    } else if (param.Allows(ptString)) {
      argument.InitValueType = ptString;
      argument.InitValue =
          param.PredefinedValues.isEmpty() ? QString() : param.PredefinedValues.first().toString();
    }
  }
}

QString TFormulaFunc::GetFuncStr(bool beforeGrouping) const {
  const TFormulaFunc* entry = Definition ? Definition : this;
  QString text = entry->Name;
  bool parentheses = entry->RequiredArgCount == 0 || entry->AlwaysInParentheses;
  // An operand left out is written as "()": bare, the next call would become the operand.
  if (Args.empty() || IsEmptyArgument(*Args.front())) parentheses = true;
  for (const auto& argument : Args)
    if (!parentheses && (IsCompound(*argument) || (beforeGrouping && !argument->Functions.empty())))
      parentheses = true;
  if (parentheses)
    text += entry->IsOperator ? QStringLiteral(" (") : QStringLiteral("(");
  else
    text += u' ';

  // Writing stops at the first argument left out; before it, trailing optional arguments left
  // empty are not written.
  size_t end = 0;
  while (end < Args.size() && !IsEmptyArgument(*Args[end])) ++end;
  while (end > 0) {
    const TFormula& argument = *Args[end - 1];
    const TFormulaFuncParam* param = ParamAt(static_cast<int>(end - 1));
    const bool emptyText =
        argument.InitValueType == ptEmpty || (argument.InitValue.typeId() == QMetaType::QString &&
                                              argument.InitValue.toString().isEmpty());
    if (!argument.Functions.empty() || !param || !param->IsOptional() || !emptyText) break;
    --end;
  }
  for (size_t i = 0; i < end; ++i) {
    const TFormula& argument = *Args[i];
    if (i > 0) text += QStringLiteral(", ");
    // Names are read with the escapes converted, like texts.
    if (!argument.NamedParam.isEmpty())
      text += QString(argument.NamedParam).replace(u'\\', QLatin1String("\\\\")) + u'=';
    text += argument.GetFormulaStr();
  }
  if (parentheses) text += u')';
  return text;
}

}  // namespace kp
