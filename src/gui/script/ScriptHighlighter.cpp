// The script highlighter.
#include "gui/script/ScriptHighlighter.h"

#include <QColor>

#include <algorithm>

namespace kp {

namespace {

// Entries must be lower case, because highlightBlock lowers a Pascal word before it looks it up;
// "Begin" here would match nothing.
const char* const kPascalWords[] = {"and",         "array",     "as",
                                    "begin",       "break",     "case",
                                    "chr",         "class",     "const",
                                    "constructor", "continue",  "destructor",
                                    "div",         "do",        "downto",
                                    "else",        "end",       "except",
                                    "exit",        "external",  "finally",
                                    "for",         "forward",   "function",
                                    "goto",        "if",        "implementation",
                                    "in",          "inherited", "interface",
                                    "is",          "label",     "mod",
                                    "nil",         "not",       "object",
                                    "of",          "or",        "out",
                                    "private",     "procedure", "program",
                                    "property",    "protected", "public",
                                    "published",   "raise",     "record",
                                    "repeat",      "set",       "shl",
                                    "shr",         "string",    "then",
                                    "to",          "try",       "type",
                                    "unit",        "until",     "uses",
                                    "var",         "while",     "with",
                                    "xor"};

// The reserved words and the other keywords of JavaScript.
const char* const kJavaScriptWords[] = {
    "abstract",   "arguments", "async",     "await",   "boolean",    "break",        "byte",
    "case",       "catch",     "char",      "class",   "const",      "continue",     "debugger",
    "default",    "delete",    "do",        "double",  "else",       "enum",         "eval",
    "export",     "extends",   "false",     "final",   "finally",    "float",        "for",
    "function",   "get",       "goto",      "if",      "implements", "import",       "in",
    "instanceof", "int",       "interface", "let",     "long",       "native",       "new",
    "null",       "of",        "package",   "private", "protected",  "public",       "return",
    "set",        "short",     "static",    "super",   "switch",     "synchronized", "this",
    "throw",      "throws",    "transient", "true",    "try",        "typeof",       "undefined",
    "var",        "void",      "volatile",  "while",   "with",       "yield"};

// The dollar sign counts as a letter, so a JavaScript name such as $item is one word. In Pascal a
// dollar at the start of a token is taken by an earlier branch of highlightBlock.
bool IsIdentStart(QChar c) { return c.isLetter() || c == u'_' || c == u'$'; }
bool IsIdentChar(QChar c) { return c.isLetterOrNumber() || c == u'_' || c == u'$'; }
bool IsHexLetter(QChar c) { return (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F'); }

}  // namespace

TScriptHighlighter::TScriptHighlighter(TScriptLanguage language, QTextDocument* document)
    : QSyntaxHighlighter(document), language_(language) {
  comment_.setForeground(QColor(0x00, 0x74, 0x00));
  keyword_.setForeground(QColor(0xAA, 0x0D, 0x91));
  number_.setForeground(QColor(0x1C, 0x00, 0xCF));
  string_.setForeground(QColor(0xC4, 0x1A, 0x16));
  special_.setForeground(QColor(0x00, 0x00, 0xFF));
  if (language == TScriptLanguage::Pascal)
    for (const char* word : kPascalWords) keywords_.insert(QString::fromLatin1(word));
  else
    for (const char* word : kJavaScriptWords) keywords_.insert(QString::fromLatin1(word));
}

// Colours one comment from start on. If its closing mark is in this line, the position behind the
// mark is returned: in "{ab} x" the mark is at 3, four characters are coloured and scanning goes
// on at 4. Otherwise the rest of the line is coloured and kind becomes the block state, so the
// next line starts inside the same comment.
int TScriptHighlighter::Comment(const QString& text, int start, int kind) {
  int end = -1;
  int closeLength = 0;
  if (kind == kBraceComment) {
    end = int(text.indexOf(u'}', start));
    closeLength = 1;
  } else if (kind == kStarParenComment) {
    end = int(text.indexOf(QLatin1String("*)"), start));
    closeLength = 2;
  } else {
    end = int(text.indexOf(QLatin1String("*/"), start));
    closeLength = 2;
  }
  if (end < 0) {
    setFormat(start, int(text.size()) - start, comment_);
    setCurrentBlockState(kind);
    return int(text.size());
  }
  setFormat(start, end + closeLength - start, comment_);
  return end + closeLength;
}

// Scans one line from left to right. A branch colours its token and moves i behind it, so the
// order of the branches decides which one gets a character: comments come before strings, numbers
// and words.
void TScriptHighlighter::highlightBlock(const QString& text) {
  // The state is cleared first and set again only by a comment left open; otherwise a state from
  // an earlier pass would keep colouring the lines below.
  setCurrentBlockState(kNone);
  const bool pascal = language_ == TScriptLanguage::Pascal;
  int i = 0;
  // Qt gives -1 as the state before the first line, so the test is for greater than kNone.
  if (previousBlockState() > kNone) i = Comment(text, 0, previousBlockState());
  const int n = int(text.size());
  while (i < n) {
    const QChar c = text[i];
    const QChar next = i + 1 < n ? text[i + 1] : QChar();
    if (c == u'/' && next == u'/') {
      setFormat(i, n - i, comment_);
      return;
    }
    if (pascal && c == u'{') {
      i = Comment(text, i, kBraceComment);
      continue;
    }
    if (pascal && c == u'(' && next == u'*') {
      i = Comment(text, i, kStarParenComment);
      continue;
    }
    if (!pascal && c == u'/' && next == u'*') {
      i = Comment(text, i, kCStyleComment);
      continue;
    }
    if (c == u'\'' || (!pascal && (c == u'"' || c == u'`'))) {
      // A JavaScript backslash skips the character after it, so an escaped quote does not end the
      // string. A Pascal 'it''s' is read as two strings side by side, coloured without a gap.
      int j = i + 1;
      while (j < n && text[j] != c) j += (!pascal && text[j] == u'\\') ? 2 : 1;
      // The limit keeps the token inside the line when the closing quote is missing or the line
      // ends in a backslash.
      j = std::min(j + 1, n);
      setFormat(i, j - i, string_);
      i = j;
      continue;
    }
    if (pascal && (c == u'#' || c == u'$')) {
      // After $ digits and hex letters are taken, after # digits alone: $1F is coloured whole, #13
      // ends at its last digit.
      int j = i + 1;
      while (j < n && (text[j].isDigit() || (c == u'$' && IsHexLetter(text[j])))) ++j;
      setFormat(i, j - i, special_);
      i = j;
      continue;
    }
    if (c.isDigit()) {
      int j = i;
      bool isFloat = false;
      while (j < n && (text[j].isLetterOrNumber() || text[j] == u'.')) {
        if (text[j] == u'.') {
          // For 1..10 the scan stops at the first dot, so 1 keeps the colour of a whole number;
          // 1.5 goes on and becomes a float.
          if (j + 1 < n && text[j + 1] == u'.') break;  // a Pascal range
          isFloat = true;
        }
        ++j;
      }
      setFormat(i, j - i, pascal && isFloat ? special_ : number_);
      i = j;
      continue;
    }
    if (IsIdentStart(c)) {
      int j = i + 1;
      while (j < n && IsIdentChar(text[j])) ++j;
      const QString word = text.mid(i, j - i);
      // JavaScript words are compared as written, so BEGIN is a keyword in Pascal but Var is none
      // in JavaScript.
      if (keywords_.contains(pascal ? word.toLower() : word)) setFormat(i, j - i, keyword_);
      i = j;
      continue;
    }
    ++i;
  }
}

}  // namespace kp
