/*
 * Splits a text into literal stretches and formulas in braces, then puts it together again, either
 * rendered for a record or as one formula expression. SetSourceStr supplies the text, Parse fills
 * Formulas from it, and the other methods walk that list in text order, copying what lies between
 * the stored positions. The positions belong to the text that was parsed, so after a change of
 * text Parse has to run again before anything is rendered.
 */
#include "scripting/content/TextAndFormulas.h"

#include "foundation/ContentType.h"

#include <QRegularExpression>

namespace kp {

void TTextAndFormulas::SetSourceStr(const QString& text) {
  const QString stripped = StripContentTypeMarker(text);
  if (stripped != fSourceText) fSourceText = stripped;
}

void TTextAndFormulas::Parse(bool doNotParse, bool convertSlashXToSpecChars, const QString& pattern,
                             int version) {
  // This destroys the previous formulas, so a pointer obtained from GetFormulaAtPos ends with the
  // next Parse.
  Formulas.clear();
  if (fSourceText.trimmed().isEmpty()) return;
  // A custom pattern must capture the formula text in group 1; without a group no formula is
  // found.
  const QRegularExpression expression(pattern.isEmpty() ? QStringLiteral("{(.*?)}") : pattern);
  auto matches = expression.globalMatch(fSourceText);
  while (matches.hasNext()) {
    const QRegularExpressionMatch match = matches.next();
    // Empty braces end the search: they and the rest of the text stay literal.
    if (expression.captureCount() < 1 || match.captured(1).isEmpty()) break;
    auto formula = std::make_unique<TFormula>();
    formula->SetSourceStr(match.captured(1));
    // Both positions are 1-based and name the braces: in "ab{x}c" they are 3 and 5. The last one
    // is thereby also the 0-based index of the character after the closing brace, where GetOutStr
    // and ToFormulaStr resume.
    formula->FirstIndexInTheText = static_cast<int>(match.capturedStart()) + 1;
    formula->LastIndexInTheText = static_cast<int>(match.capturedStart() + match.capturedLength());
    if (version != -1) formula->Version = version;
    if (!doNotParse) formula->Parse(convertSlashXToSpecChars);
    Formulas.push_back(std::move(formula));
  }
}

QString TTextAndFormulas::GetOutStr(TDataRec* DR, bool OnlyFormatFunc, TFormulaFieldList* FieldList,
                                    TUnboundTemplateVars* UnboundTemplateVars,
                                    bool ShowTemplateVarNamesInsteadOfRealData, bool IsRTF) {
  if (Formulas.empty()) return fSourceText;
  QString result;
  int next = 0;  // 0-based start of the literal text after the previous formula
  for (const auto& formula : Formulas) {
    result += fSourceText.mid(next, formula->FirstIndexInTheText - 1 - next);
    // Handed over at rendering and not in Parse, so Element may be set or changed after parsing.
    formula->LabelElement = Element;
    result += formula->GetOutStr(DR, OnlyFormatFunc, FieldList, UnboundTemplateVars,
                                 ShowTemplateVarNamesInsteadOfRealData, IsRTF);
    next = formula->LastIndexInTheText;
  }
  return result + fSourceText.mid(next);
}

void TTextAndFormulas::GetAllFields(QStringList* FL, int maxFieldCount) const {
  if (!FL) return;
  FL->clear();
  for (const auto& formula : Formulas) {
    QStringList names;
    formula->GetAllFields(&names, maxFieldCount);
    for (const QString& name : names)
      if (!FL->contains(name)) FL->append(name);
  }
}

TFormula* TTextAndFormulas::GetFormulaAtPos(int position) const {
  for (const auto& formula : Formulas)
    if (formula->FirstIndexInTheText <= position && formula->LastIndexInTheText > position)
      return formula.get();
  return nullptr;
}

QString TTextAndFormulas::ToFormulaStr() const {
  if (Formulas.empty()) return QuoteFormulaString(fSourceText);
  QString result;
  int next = 0;
  for (const auto& formula : Formulas) {
    const QString literal = fSourceText.mid(next, formula->FirstIndexInTheText - 1 - next);
    // "ab{x}c" becomes 'ab' +(x) + 'c'; the parentheses keep the formula's own operators together.
    if (!literal.isEmpty()) {
      if (!result.isEmpty()) result += QStringLiteral(" + ");
      result += QuoteFormulaString(literal);
    }
    result += QStringLiteral(" +(") + formula->SourceStr() + u')';
    next = formula->LastIndexInTheText;
  }
  const QString rest = fSourceText.mid(next);
  if (!rest.isEmpty()) result += QStringLiteral(" + ") + QuoteFormulaString(rest);
  return result;
}

QString QuoteFormulaString(const QString& text) {
  QString quoted = TFormula::ReplaceSpecCharsWithSlashX(text);
  quoted.replace(u'\'', QStringLiteral("\\'"));
  return u'\'' + quoted + u'\'';
}

}  // namespace kp
