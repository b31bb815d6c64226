/*
 * Turns Pascal source text into a list of tokens in one pass from left to right. Tokenize loops
 * over the text: it first skips blanks and comments, then notes the position and reads one number,
 * word, string or symbol. Characters are consumed through Advance, which keeps row and column in
 * step with the read position, so skipping ahead by changing the position alone would put later
 * error positions wrong. The first error stops the run with a message and a position; a successful
 * run ends with an end-of-file token.
 */
#include "platform/pascal/PascalLexer.h"

#include "foundation/ByteOrderMark.h"

#include <QHash>

#include <cmath>

namespace kp {

namespace {

// Maps lower-case spellings to token kinds; callers must lower the case of a word before the
// look-up. The table is built on first use and then shared.
const QHash<QString, TPascalTok>& Keywords() {
  static const QHash<QString, TPascalTok> keywords = {
      {QStringLiteral("and"), TPascalTok::KwAnd},
      {QStringLiteral("array"), TPascalTok::KwArray},
      {QStringLiteral("as"), TPascalTok::KwAs},
      {QStringLiteral("begin"), TPascalTok::KwBegin},
      {QStringLiteral("case"), TPascalTok::KwCase},
      {QStringLiteral("const"), TPascalTok::KwConst},
      {QStringLiteral("div"), TPascalTok::KwDiv},
      {QStringLiteral("do"), TPascalTok::KwDo},
      {QStringLiteral("downto"), TPascalTok::KwDownto},
      {QStringLiteral("else"), TPascalTok::KwElse},
      {QStringLiteral("end"), TPascalTok::KwEnd},
      {QStringLiteral("except"), TPascalTok::KwExcept},
      {QStringLiteral("finally"), TPascalTok::KwFinally},
      {QStringLiteral("for"), TPascalTok::KwFor},
      {QStringLiteral("function"), TPascalTok::KwFunction},
      {QStringLiteral("goto"), TPascalTok::KwGoto},
      {QStringLiteral("if"), TPascalTok::KwIf},
      {QStringLiteral("in"), TPascalTok::KwIn},
      {QStringLiteral("is"), TPascalTok::KwIs},
      {QStringLiteral("label"), TPascalTok::KwLabel},
      {QStringLiteral("mod"), TPascalTok::KwMod},
      {QStringLiteral("nil"), TPascalTok::KwNil},
      {QStringLiteral("not"), TPascalTok::KwNot},
      {QStringLiteral("of"), TPascalTok::KwOf},
      {QStringLiteral("or"), TPascalTok::KwOr},
      {QStringLiteral("packed"), TPascalTok::KwPacked},
      {QStringLiteral("procedure"), TPascalTok::KwProcedure},
      {QStringLiteral("program"), TPascalTok::KwProgram},
      {QStringLiteral("raise"), TPascalTok::KwRaise},
      {QStringLiteral("record"), TPascalTok::KwRecord},
      {QStringLiteral("repeat"), TPascalTok::KwRepeat},
      {QStringLiteral("set"), TPascalTok::KwSet},
      {QStringLiteral("shl"), TPascalTok::KwShl},
      {QStringLiteral("shr"), TPascalTok::KwShr},
      {QStringLiteral("then"), TPascalTok::KwThen},
      {QStringLiteral("to"), TPascalTok::KwTo},
      {QStringLiteral("try"), TPascalTok::KwTry},
      {QStringLiteral("type"), TPascalTok::KwType},
      {QStringLiteral("until"), TPascalTok::KwUntil},
      {QStringLiteral("uses"), TPascalTok::KwUses},
      {QStringLiteral("var"), TPascalTok::KwVar},
      {QStringLiteral("while"), TPascalTok::KwWhile},
      {QStringLiteral("with"), TPascalTok::KwWith},
      {QStringLiteral("xor"), TPascalTok::KwXor},
  };
  return keywords;
}

// Only ASCII letters and the underscore may start a name. The limit of 128 matters because
// QChar::isLetter also accepts letters of other scripts.
bool IsIdentStart(QChar c) { return c == '_' || (c.unicode() < 128 && c.isLetter()); }
bool IsIdentPart(QChar c) { return IsIdentStart(c) || (c >= '0' && c <= '9'); }
bool IsDigit(QChar c) { return c >= '0' && c <= '9'; }
// The -1 for other characters doubles as the end-of-number test in the loops that read hexadecimal
// digits.
int HexDigit(QChar c) {
  if (c >= '0' && c <= '9') return c.unicode() - '0';
  if (c >= 'a' && c <= 'f') return c.unicode() - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c.unicode() - 'A' + 10;
  return -1;
}

}  // namespace

// Gives the text that names a token kind in messages. Kinds without a case here are looked up
// among the keywords.
QString PascalTokenName(TPascalTok kind) {
  switch (kind) {
    case TPascalTok::Eof:
      return QStringLiteral("end of file");
    case TPascalTok::Ident:
      return QStringLiteral("Identifier");
    case TPascalTok::IntLit:
    case TPascalTok::FloatLit:
      return QStringLiteral("Number");
    case TPascalTok::StrLit:
      return QStringLiteral("String");
    case TPascalTok::Semicolon:
      return QStringLiteral("Semicolon (';')");
    case TPascalTok::Colon:
      return QStringLiteral("Colon (':')");
    case TPascalTok::Comma:
      return QStringLiteral("Comma (',')");
    case TPascalTok::Dot:
      return QStringLiteral("Period ('.')");
    case TPascalTok::Assign:
      return QStringLiteral("Assignment (':=')");
    case TPascalTok::Eq:
      return QStringLiteral("Equal sign ('=')");
    case TPascalTok::LParen:
      return QStringLiteral("Opening parenthesis ('(')");
    case TPascalTok::RParen:
      return QStringLiteral("Closing parenthesis (')')");
    case TPascalTok::LBracket:
      return QStringLiteral("Opening square bracket ('[')");
    case TPascalTok::RBracket:
      return QStringLiteral("Closing square bracket (']')");
    case TPascalTok::DotDot:
      return QStringLiteral("'..'");
    default:
      break;
  }
  // Searches the keyword table backwards, from kind to spelling, so KwBegin gives 'BEGIN' in
  // quotes. Operators such as Plus are not in the table and end up as "Symbol".
  for (auto it = Keywords().cbegin(); it != Keywords().cend(); ++it)
    if (it.value() == kind) return QLatin1Char('\'') + it.key().toUpper() + QLatin1Char('\'');
  return QStringLiteral("Symbol");
}

TPascalLexer::TPascalLexer(const QString& source) : source_(source) {}

// Consumes one character and does nothing at the end of the source. Columns count UTF-16 units
// from 1, and a tab counts as one.
void TPascalLexer::Advance() {
  if (pos_ >= source_.size()) return;
  const QChar c = source_[pos_++];
  if (c == '\n') {
    ++row_;
    col_ = 1;
  } else if (c == '\r') {
    // In a CR LF pair the CR leaves the counting to the LF that follows, so the pair is one line
    // end; a CR on its own ends the line itself.
    if (At(pos_) != '\n') {
      ++row_;
      col_ = 1;
    }
  } else {
    ++col_;
  }
}

// Stops at the first character of a token or at the end of the source. It fails only for a block
// comment that is never closed.
bool TPascalLexer::SkipBlanksAndComments(QString& error, TPascalPos& errorPos) {
  for (;;) {
    const QChar c = At(pos_);
    // A null character can also occur within the source, so the position has to confirm that this
    // is the end.
    if (c.isNull() && pos_ >= source_.size()) return true;
    if (c.isSpace() || IsByteOrderMark(c)) {
      Advance();
    } else if (c == '/' && At(pos_ + 1) == '/') {
      while (pos_ < source_.size() && At(pos_) != '\n' && At(pos_) != '\r') Advance();
    } else if (c == '{') {
      // Kept so that an unterminated comment is reported where it opens and not at the end of the
      // source. Comments do not nest: the first closing brace ends this one, whatever openings
      // came in between.
      const TPascalPos start = Here();
      while (pos_ < source_.size() && At(pos_) != '}') Advance();
      if (pos_ >= source_.size()) {
        error = QStringLiteral("Unterminated comment");
        errorPos = start;
        return false;
      }
      Advance();
    } else if (c == '(' && At(pos_ + 1) == '*') {
      const TPascalPos start = Here();
      // Both opening characters are consumed before the search, so the star in "(*)" cannot also
      // serve as the start of the closing mark.
      Advance();
      Advance();
      while (pos_ < source_.size() && !(At(pos_) == '*' && At(pos_ + 1) == ')')) Advance();
      if (pos_ >= source_.size()) {
        error = QStringLiteral("Unterminated comment");
        errorPos = start;
        return false;
      }
      Advance();
      Advance();
    } else {
      return true;
    }
  }
}

// Empties the list first. On failure it returns false with error and errorPos set, and the tokens
// read up to then stay in the list.
bool TPascalLexer::Tokenize(std::vector<TPascalToken>& tokens, QString& error,
                            TPascalPos& errorPos) {
  tokens.clear();
  for (;;) {
    if (!SkipBlanksAndComments(error, errorPos)) return false;
    TPascalToken t;
    // Taken after the blanks are skipped, so it is the position of the token's first character.
    t.pos = Here();
    if (pos_ >= source_.size()) {
      t.kind = TPascalTok::Eof;
      tokens.push_back(std::move(t));
      return true;
    }
    const QChar c = At(pos_);
    if (IsIdentStart(c)) {
      const qsizetype start = pos_;
      while (IsIdentPart(At(pos_))) Advance();
      // The token keeps the spelling of the source while the look-up ignores case: BEGIN becomes
      // KwBegin with the text "BEGIN".
      t.text = source_.mid(start, pos_ - start);
      t.kind = Keywords().value(t.text.toLower(), TPascalTok::Ident);
    } else if (IsDigit(c) || (c == '$' && HexDigit(At(pos_ + 1)) >= 0)) {
      if (c == '$') {
        Advance();
        quint64 v = 0;
        while (HexDigit(At(pos_)) >= 0) {
          v = (v << 4) | static_cast<quint64>(HexDigit(At(pos_)));
          Advance();
        }
        t.kind = TPascalTok::IntLit;
        // The bits are taken over as they are, so $FFFFFFFFFFFFFFFF becomes -1.
        t.intValue = static_cast<qint64>(v);
      } else {
        const qsizetype start = pos_;
        while (IsDigit(At(pos_))) Advance();
        bool isFloat = false;
        // The dot belongs to the number only if a digit follows. In "1..5" it does not, which
        // gives 1, the range symbol and 5.
        if (At(pos_) == '.' && IsDigit(At(pos_ + 1))) {
          isFloat = true;
          Advance();
          while (IsDigit(At(pos_))) Advance();
        }
        // Looks ahead up to two characters before taking the 'e'. Without digits after it the
        // number ends here, so "1e" gives the number 1 and the name e.
        if ((At(pos_) == 'e' || At(pos_) == 'E') &&
            (IsDigit(At(pos_ + 1)) ||
             ((At(pos_ + 1) == '+' || At(pos_ + 1) == '-') && IsDigit(At(pos_ + 2))))) {
          isFloat = true;
          Advance();
          if (At(pos_) == '+' || At(pos_) == '-') Advance();
          while (IsDigit(At(pos_))) Advance();
        }
        const QString text = source_.mid(start, pos_ - start);
        bool ok = false;
        if (!isFloat) {
          t.intValue = text.toLongLong(&ok);
          t.kind = TPascalTok::IntLit;
        }
        // Reached by numbers with a fraction or exponent, and by whole numbers too large for a
        // qint64: 9223372036854775808 becomes a floating literal.
        if (!ok) {
          t.floatValue = text.toDouble(&ok);
          t.kind = TPascalTok::FloatLit;
        }
      }
    } else if (c == '\'' || c == '#') {
      t.kind = TPascalTok::StrLit;
      // Joins quoted parts and character codes that touch into one literal: 'a'#13'b' is a single
      // string of three characters. A blank between the parts ends the token.
      for (;;) {
        if (At(pos_) == '\'') {
          const TPascalPos start = Here();
          Advance();
          for (;;) {
            // A quoted part must close on its own line; the error points at its opening quote.
            if (pos_ >= source_.size() || At(pos_) == '\n' || At(pos_) == '\r') {
              error = QStringLiteral("Unterminated string");
              errorPos = start;
              return false;
            }
            if (At(pos_) == '\'') {
              // Two quotes in a row stand for one quote in the text, so 'it''s' reads as it's. A
              // single quote closes the part, and the outer loop looks for another one.
              if (At(pos_ + 1) == '\'') {
                t.text += QLatin1Char('\'');
                Advance();
                Advance();
                continue;
              }
              Advance();
              break;
            }
            t.text += At(pos_);
            Advance();
          }
        } else if (At(pos_) == '#') {
          const TPascalPos start = Here();
          Advance();
          quint64 code = 0;
          bool any = false;
          if (At(pos_) == '$') {
            Advance();
            while (HexDigit(At(pos_)) >= 0) {
              code = (code << 4) | static_cast<quint64>(HexDigit(At(pos_)));
              any = true;
              Advance();
              // Stopping at the first value above 0xFFFF keeps a long run of digits from
              // overflowing the sum; the check below then refuses the code.
              if (code > 0xFFFF) break;
            }
          } else {
            while (IsDigit(At(pos_))) {
              code = code * 10 + static_cast<quint64>(At(pos_).unicode() - '0');
              any = true;
              Advance();
              if (code > 0xFFFF) break;
            }
          }
          // A '#' without digits is an error too. A valid code becomes one UTF-16 unit: both #65
          // and #$41 give 'A'.
          if (!any || code > 0xFFFF) {
            error = QStringLiteral("Invalid character code");
            errorPos = start;
            return false;
          }
          t.text += QChar(static_cast<char16_t>(code));
        } else {
          break;
        }
      }
    } else {
      Advance();
      // The character after the one just consumed. Two-character symbols are tried first and
      // consume it as well, so "<=" does not fall apart into '<' and '='.
      const QChar n = At(pos_);
      switch (c.unicode()) {
        case '+':
          t.kind = TPascalTok::Plus;
          break;
        case '-':
          t.kind = TPascalTok::Minus;
          break;
        case '*':
          t.kind = TPascalTok::Star;
          break;
        case '/':
          t.kind = TPascalTok::Slash;
          break;
        case '=':
          t.kind = TPascalTok::Eq;
          break;
        case '<':
          if (n == '>') {
            Advance();
            t.kind = TPascalTok::NotEq;
          } else if (n == '=') {
            Advance();
            t.kind = TPascalTok::LessEq;
          } else {
            t.kind = TPascalTok::Less;
          }
          break;
        case '>':
          if (n == '=') {
            Advance();
            t.kind = TPascalTok::GreaterEq;
          } else {
            t.kind = TPascalTok::Greater;
          }
          break;
        case ':':
          if (n == '=') {
            Advance();
            t.kind = TPascalTok::Assign;
          } else {
            t.kind = TPascalTok::Colon;
          }
          break;
        case ';':
          t.kind = TPascalTok::Semicolon;
          break;
        case ',':
          t.kind = TPascalTok::Comma;
          break;
        case '.':
          if (n == '.') {
            Advance();
            t.kind = TPascalTok::DotDot;
          } else {
            t.kind = TPascalTok::Dot;
          }
          break;
        // A "(*" never gets here because the comment skipper has already taken it; the same holds
        // for '/' and "//".
        case '(':
          t.kind = TPascalTok::LParen;
          break;
        case ')':
          t.kind = TPascalTok::RParen;
          break;
        case '[':
          t.kind = TPascalTok::LBracket;
          break;
        case ']':
          t.kind = TPascalTok::RBracket;
          break;
        case '^':
          t.kind = TPascalTok::Caret;
          break;
        case '@':
          t.kind = TPascalTok::At;
          break;
        // Also catches a closing brace with no comment open. The position is that of the character
        // itself, as Advance has already moved past it.
        default:
          error = QStringLiteral("Unknown character '%1'").arg(c);
          errorPos = t.pos;
          return false;
      }
    }
    tokens.push_back(std::move(t));
  }
}

}  // namespace kp
