// Splits a Pascal script into tokens with their positions (identifiers case-insensitive,
// strings with '' and #nn parts joined, comments and compiler directives skipped).
#pragma once

#include "platform/pascal/PascalError.h"

#include <QString>

#include <vector>

namespace kp {

enum class TPascalTok : quint8 {
  Eof,
  Ident,
  IntLit,
  FloatLit,
  StrLit,
  Plus,
  Minus,
  Star,
  Slash,
  Eq,
  NotEq,
  Less,
  Greater,
  LessEq,
  GreaterEq,
  Assign,
  Colon,
  Semicolon,
  Comma,
  Dot,
  DotDot,
  LParen,
  RParen,
  LBracket,
  RBracket,
  Caret,
  At,
  // keywords
  KwAnd,
  KwArray,
  KwAs,
  KwBegin,
  KwCase,
  KwConst,
  KwDiv,
  KwDo,
  KwDownto,
  KwElse,
  KwEnd,
  KwExcept,
  KwFinally,
  KwFor,
  KwFunction,
  KwGoto,
  KwIf,
  KwIn,
  KwIs,
  KwLabel,
  KwMod,
  KwNil,
  KwNot,
  KwOf,
  KwOr,
  KwPacked,
  KwProcedure,
  KwProgram,
  KwRaise,
  KwRecord,
  KwRepeat,
  KwSet,
  KwShl,
  KwShr,
  KwThen,
  KwTo,
  KwTry,
  KwType,
  KwUntil,
  KwUses,
  KwVar,
  KwWhile,
  KwWith,
  KwXor,
};

struct TPascalToken {
  TPascalTok kind = TPascalTok::Eof;
  TPascalPos pos;
  QString text;  // identifier as written, or the value of a string literal
  qint64 intValue = 0;
  double floatValue = 0;
};

class TPascalLexer {
 public:
  explicit TPascalLexer(const QString& source);
  // All tokens up to and including Eof; false with `error` and `errorPos` on a bad token.
  bool Tokenize(std::vector<TPascalToken>& tokens, QString& error, TPascalPos& errorPos);

 private:
  QChar At(qsizetype i) const { return i < source_.size() ? source_[i] : QChar(); }
  void Advance();
  bool SkipBlanksAndComments(QString& error, TPascalPos& errorPos);
  TPascalPos Here() const { return {row_, col_}; }

  const QString& source_;
  qsizetype pos_ = 0;
  int row_ = 1;
  int col_ = 1;
};

// Spelling of a token kind in messages ("'BEGIN'", "Semicolon (';')").
QString PascalTokenName(TPascalTok kind);

}  // namespace kp
