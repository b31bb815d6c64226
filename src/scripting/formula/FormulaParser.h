// Reads formula text (syntax version 3) into a TFormula in one left-to-right pass: each formula
// and each argument is one part scan on the shared position.
#pragma once

#include "scripting/formula/Formula.h"
#include "scripting/formula/FormulaFunctions.h"

#include <QString>

namespace kp {

class TFormulaParser {
 public:
  // text is the trimmed formula text. With reuseFirstCall, the unary sign of the outermost part
  // is left as written and FirstOutermostCall tells which call was made first in that part.
  TFormulaParser(const TFormulaFunctions& catalogue, const QString& text, bool convertEscapes,
                 TFormula& outermost, bool reuseFirstCall);

  // The error text, empty on success; Position is then where the scan stopped (1-based).
  QString Parse();
  qsizetype Position() const { return pos_; }
  TFormulaFunc* FirstOutermostCall() const { return firstOutermostCall_; }

 private:
  enum class TState {
    BetweenTokens,
    DoubleQuoted,
    SingleQuoted,
    FieldName,
    Number,
    AfterBoolean,
    Name,
    Comment
  };
  enum class TApplyForm { ArgumentList, Operand, NoOperand };

  QChar At(qsizetype position) const { return text_.at(position - 1); }
  bool IsLast() const { return pos_ == text_.size(); }
  bool StartsWithWord(const char* word) const;
  // ',' or ';' until one of them is chosen as the separator of the parse; then that one.
  bool IsSeparator(QChar c);

  QString ParsePart(TFormula& part, bool operandMode, bool outermost);
  QString ApplyPendingName(TFormula& part, const QString& pendingName, TApplyForm form,
                           bool outermost);
  // Reads the character at the position with the escapes of the state; the position is left
  // on the last character read.
  QString ReadEscapedChar(TState state, QString& result);
  void CompletePart(TFormula& part, const QString& token, bool outermost) const;

  const TFormulaFunctions& catalogue_;
  const QString text_;
  const bool convertEscapes_;
  TFormula& outermost_;
  const bool reuseFirstCall_;
  qsizetype pos_ = 1;
  int partCounter_ = 0;
  QChar separator_;  // null until chosen
  TFormulaFunc* firstOutermostCall_ = nullptr;
};

}  // namespace kp
