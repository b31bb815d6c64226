// The catalogue of formula functions and operators: the entries the parser looks names up in,
// with direct references to the built-in ones.
#pragma once

#include "scripting/formula/FormulaFunc.h"

#include <QString>

#include <bitset>
#include <memory>
#include <vector>

namespace kp {

class TFormulaFunctions {
 public:
  TFormulaFunctions() = default;
  virtual ~TFormulaFunctions() = default;
  TFormulaFunctions(const TFormulaFunctions&) = delete;
  TFormulaFunctions& operator=(const TFormulaFunctions&) = delete;

  // The first entry whose name equals the name ignoring letter case; the empty name finds the
  // grouping entry. None when no entry has it.
  const TFormulaFunc* GetFuncByName(const QString& name) const;

  bool IsNameStartChar(QChar c) const {
    return c.unicode() < NameStartChars.size() && NameStartChars.test(c.unicode());
  }
  // The first characters of the one-character operators (+ - * / > < =).
  bool IsOperatorChar(QChar c) const {
    return c.unicode() < OperatorChars.size() && OperatorChars.test(c.unicode());
  }

  std::vector<std::unique_ptr<TFormulaFunc>> Entries;

  // Direct references to the built-in entries (owned by Entries).
  TFormulaFunc* Format = nullptr;
  TFormulaFunc* Add = nullptr;
  TFormulaFunc* Subtract = nullptr;
  TFormulaFunc* Multiply = nullptr;
  TFormulaFunc* Divide = nullptr;
  TFormulaFunc* AddPercent = nullptr;
  TFormulaFunc* Round = nullptr;
  TFormulaFunc* CalcDiscount = nullptr;
  TFormulaFunc* AddPeriod = nullptr;
  TFormulaFunc* Barcode = nullptr;
  TFormulaFunc* Left = nullptr;
  TFormulaFunc* Right = nullptr;
  TFormulaFunc* Copy = nullptr;
  TFormulaFunc* Replace = nullptr;
  TFormulaFunc* Trim = nullptr;
  TFormulaFunc* Length = nullptr;
  TFormulaFunc* ConvertCase = nullptr;
  TFormulaFunc* If = nullptr;
  TFormulaFunc* Number = nullptr;
  TFormulaFunc* String = nullptr;
  TFormulaFunc* Date = nullptr;
  TFormulaFunc* NumberToX = nullptr;
  TFormulaFunc* XToNumber = nullptr;
  TFormulaFunc* MD5 = nullptr;
  TFormulaFunc* Mod = nullptr;
  TFormulaFunc* GetGS1ParsedData = nullptr;
  TFormulaFunc* GetGS1HumanReadableInterpretation = nullptr;
  TFormulaFunc* Greater = nullptr;
  TFormulaFunc* Less = nullptr;
  TFormulaFunc* LessOrEqual = nullptr;
  TFormulaFunc* GreaterOrEqual = nullptr;
  TFormulaFunc* Equal = nullptr;
  TFormulaFunc* NotEqual = nullptr;
  TFormulaFunc* Contains = nullptr;
  TFormulaFunc* NotContain = nullptr;
  TFormulaFunc* BeginsWith = nullptr;
  TFormulaFunc* DoesNotBeginWith = nullptr;
  TFormulaFunc* EndsWith = nullptr;
  TFormulaFunc* DoesNotEndWith = nullptr;
  TFormulaFunc* Empty = nullptr;
  TFormulaFunc* NotEmpty = nullptr;
  TFormulaFunc* Or = nullptr;
  TFormulaFunc* And = nullptr;
  TFormulaFunc* Not = nullptr;
  TFormulaFunc* Random = nullptr;
  TFormulaFunc* SetBarcodeType = nullptr;
  TFormulaFunc* Split = nullptr;
  TFormulaFunc* IsEditorMode = nullptr;
  TFormulaFunc* SetError = nullptr;
  TFormulaFunc* SetWordWrappingCharacters = nullptr;
  TFormulaFunc* Grouping = nullptr;  // the entry with the empty name: a bare parenthesis
  TFormulaFunc* SetFieldValue = nullptr;
  TFormulaFunc* GetProperty = nullptr;
  TFormulaFunc* SetProperty = nullptr;
  TFormulaFunc* GetGlobalFieldValue = nullptr;
  TFormulaFunc* Int = nullptr;
  TFormulaFunc* Fraction = nullptr;
  TFormulaFunc* Quotient = nullptr;
  TFormulaFunc* NumberToAlpha = nullptr;
  TFormulaFunc* Padding = nullptr;
  TFormulaFunc* Counter = nullptr;
  TFormulaFunc* AllParams = nullptr;

  // Characters that may begin a name: A-Z, a-z and the first character of every entry name.
  std::bitset<256> NameStartChars;
  std::bitset<256> OperatorChars;

 protected:
  // Sets NameStartChars, OperatorChars and each entry's RequiredArgCount (the parameters
  // before the first optional one); called once all entries are registered.
  void FinishEntries();
};

// The comparison a comparison call performs (0 for >, ... 13 for DoesNotEndWith); 14 for any
// other call.
int GetComparisonKind(const TFormulaFunc& call);

// Mode 2 upper-cases the first character of every word (words begin at the start and after a
// blank), mode 1 only the first character of the text; other modes change nothing.
QString CapitalizeWords(const QString& text, int mode);

}  // namespace kp
