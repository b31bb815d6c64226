// A text with formulas embedded in braces: finding and parsing them, rendering the text for a
// record, and rewriting it as one formula.
#pragma once

#include "scripting/formula/Formula.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace kp {

class TTextAndFormulas {
 public:
  TTextAndFormulas() = default;
  TTextAndFormulas(const TTextAndFormulas&) = delete;
  TTextAndFormulas& operator=(const TTextAndFormulas&) = delete;

  const QString& SourceText() const { return fSourceText; }
  // Stores the text without a leading content-type marker; does not parse.
  void SetSourceStr(const QString& text);

  // Finds the formulas; with doNotParse only their texts and positions. An empty pattern is
  // the default "{(.*?)}"; a version other than -1 is given to each formula.
  void Parse(bool doNotParse, bool convertSlashXToSpecChars, const QString& pattern = QString(),
             int version = -1);

  QString GetOutStr(TDataRec* DR, bool OnlyFormatFunc = false,
                    TFormulaFieldList* FieldList = nullptr,
                    TUnboundTemplateVars* UnboundTemplateVars = nullptr,
                    bool ShowTemplateVarNamesInsteadOfRealData = false, bool IsRTF = false);
  void GetAllFields(QStringList* FL, int maxFieldCount) const;
  // The formula whose braces hold the 1-based position; its closing brace belongs to none.
  TFormula* GetFormulaAtPos(int position) const;
  QString ToFormulaStr() const;

  std::vector<std::unique_ptr<TFormula>> Formulas;
  IFormulaCaller* Element = nullptr;  // not owned

 private:
  QString fSourceText;
};

// The text as a single-quoted formula literal.
QString QuoteFormulaString(const QString& text);

}  // namespace kp
