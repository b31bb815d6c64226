// A formula function: a catalogue entry (name, parameters, help texts) or a call node inside
// a parsed formula (the entry it calls, its argument formulas and the value piped through it).
#pragma once

#include "model/data/FieldTypes.h"
#include "scripting/formula/FormulaFuncParam.h"

#include <QString>
#include <QVariant>

#include <cstdint>
#include <memory>
#include <vector>

namespace kp {

class TFormula;

// The built-in entries in registration order; the evaluator selects a function by it.
enum class TFormulaFuncId : std::uint8_t {
  None,
  Format,
  Add,
  Subtract,
  Multiply,
  Divide,
  AddPercent,
  Round,
  CalcDiscount,
  AddPeriod,
  Barcode,
  Left,
  Right,
  Copy,
  Replace,
  Trim,
  Length,
  ConvertCase,
  If,
  Number,
  String,
  Date,
  NumberToX,
  XToNumber,
  MD5,
  Mod,
  GetGS1ParsedData,
  GetGS1HumanReadableInterpretation,
  Greater,
  Less,
  LessOrEqual,
  GreaterOrEqual,
  Equal,
  NotEqual,
  Contains,
  NotContain,
  BeginsWith,
  DoesNotBeginWith,
  EndsWith,
  DoesNotEndWith,
  Empty,
  NotEmpty,
  Or,
  And,
  Not,
  Random,
  SetBarcodeType,
  Split,
  IsEditorMode,
  SetError,
  SetWordWrappingCharacters,
  Grouping,
  SetFieldValue,
  GetProperty,
  SetProperty,
  GetGlobalFieldValue,
  Int,
  Fraction,
  Quotient,
  NumberToAlpha,
  Padding,
  Counter,
  AllParams,
};

class TFormulaFunc {
 public:
  TFormulaFunc();
  ~TFormulaFunc();
  TFormulaFunc(const TFormulaFunc&) = delete;
  TFormulaFunc& operator=(const TFormulaFunc&) = delete;

  // Frees and removes every argument.
  void ClearArgs();

  // Parses argument text into this node: with wrapAsCall the text is read as the node's entry
  // name followed by the text in parentheses. The arguments (and the entry) of the first call
  // of the outermost part land in this node. A parse error is returned as its text (with the
  // column), empty on success.
  QString ParseArgs(const QString& argsText, bool wrapAsCall, bool convertSlashXToSpecChars);

  // Appends empty arguments until there is one per parameter of the entry.
  void AddMissingArgs();
  // Gives the arguments of a new call the defaults of their parameters.
  void SetDefaultArgValues();

  // The canonical text of the call. beforeGrouping tells that a grouping call "(...)" follows
  // it in the chain: an operand that ends in a call is then written in parentheses, as read
  // bare it would take the grouping in.
  QString GetFuncStr(bool beforeGrouping = false) const;

  // The parameter of the entry at an argument position; none beyond the parameter list.
  const TFormulaFuncParam* ParamAt(int index) const;

  const TFormulaFunc* Definition = nullptr;  // call node: the entry it calls
  QString Name;
  QString Description;
  QString Example;
  std::vector<std::unique_ptr<TFormula>> Args;  // call node: argument formulas, in order
  std::vector<TFormulaFuncParam> Params;        // catalogue entry: parameter definitions
  int RequiredArgCount = 0;
  bool IsVariadic = false;
  bool AlwaysInParentheses = true;
  bool IsOperator = false;
  int OperatorGroup = 0;
  QVariant Value;  // call node: the piped value before evaluation, the result after it
  TFieldDataType ValueType = ptUnknown;
  int DesignerID = -1;
  TFormulaFuncId FuncId = TFormulaFuncId::None;  // catalogue entry: which built-in it is
};

}  // namespace kp
