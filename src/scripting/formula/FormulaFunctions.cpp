/*
 * Looks up catalogue entries, derives the parser's character sets and the required argument counts
 * from them, and holds two helpers for evaluating calls. The derived data is a snapshot: an entry
 * added or altered after FinishEntries has run is not reflected in it.
 */
#include "scripting/formula/FormulaFunctions.h"

#include <QLocale>

namespace kp {

const TFormulaFunc* TFormulaFunctions::GetFuncByName(const QString& name) const {
  for (const auto& entry : Entries)
    if (entry->Name.compare(name, Qt::CaseInsensitive) == 0) return entry.get();
  return nullptr;
}

void TFormulaFunctions::FinishEntries() {
  NameStartChars.reset();
  OperatorChars.reset();
  for (char16_t c = 'A'; c <= 'Z'; ++c) NameStartChars.set(c);
  for (char16_t c = 'a'; c <= 'z'; ++c) NameStartChars.set(c);
  for (const auto& entry : Entries) {
    if (!entry->Name.isEmpty()) {
      const char16_t first = entry->Name.at(0).unicode();
      // The sets hold 256 bits and bitset::set throws beyond that, so names starting with a higher
      // character are left out.
      if (first < 256) {
        NameStartChars.set(first);
        if (entry->IsOperator && entry->Name.size() == 1) OperatorChars.set(first);
      }
    }
    // Counting stops at the first optional parameter: required, optional, required gives 1.
    int required = 0;
    while (required < static_cast<int>(entry->Params.size()) &&
           !entry->Params[static_cast<size_t>(required)].IsOptional())
      ++required;
    entry->RequiredArgCount = required;
  }
}

int GetComparisonKind(const TFormulaFunc& call) {
  if (!call.Definition) return 14;
  switch (call.Definition->FuncId) {
    case TFormulaFuncId::Greater:
      return 0;
    case TFormulaFuncId::Less:
      return 1;
    case TFormulaFuncId::LessOrEqual:
      return 2;
    case TFormulaFuncId::GreaterOrEqual:
      return 3;
    case TFormulaFuncId::Equal:
      return 4;
    case TFormulaFuncId::NotEqual:
      return 5;
    case TFormulaFuncId::Contains:
      return 6;
    case TFormulaFuncId::NotContain:
      return 7;
    case TFormulaFuncId::BeginsWith:
      return 8;
    case TFormulaFuncId::Empty:
      return 9;
    case TFormulaFuncId::NotEmpty:
      return 10;
    case TFormulaFuncId::DoesNotBeginWith:
      return 11;
    case TFormulaFuncId::EndsWith:
      return 12;
    case TFormulaFuncId::DoesNotEndWith:
      return 13;
    default:
      return 14;
  }
}

QString CapitalizeWords(const QString& text, int mode) {
  const QLocale locale;
  QString result;
  result.reserve(text.size());
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text.at(i);
    // Only a blank starts a new word, and other letters keep their case: "new york-city" becomes
    // "New York-city" in mode 2 and "New york-city" in mode 1.
    const bool beginsWord = i == 0 || text.at(i - 1) == u' ';
    if (beginsWord && (mode == 2 || (mode == 1 && i == 0)))
      result += locale.toUpper(QString(c));
    else
      result += c;
  }
  return result;
}

}  // namespace kp
