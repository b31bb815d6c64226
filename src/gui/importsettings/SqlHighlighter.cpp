#include "gui/importsettings/SqlHighlighter.h"

#include <QColor>
#include <QFont>
#include <QSet>
#include <QString>

namespace kp {

namespace {

// Block states: inside a /* */ comment that goes on to the next line.
constexpr int kInComment = 1;

const QSet<QString>& SqlKeywords() {
  // Built once, on the first call. The words are stored in upper case, so a lookup must convert
  // its word first.
  static const QSet<QString> words = [] {
    QSet<QString> set;
    for (const char* word :
         {"ADD",    "ALL",   "ALTER", "AND",      "AS",     "ASC",    "BETWEEN", "BY",
          "CASE",   "CAST",  "COUNT", "CREATE",   "CROSS",  "DELETE", "DESC",    "DISTINCT",
          "DROP",   "ELSE",  "END",   "EXISTS",   "FALSE",  "FROM",   "FULL",    "GROUP",
          "HAVING", "IN",    "INNER", "INSERT",   "INTO",   "IS",     "JOIN",    "LEFT",
          "LIKE",   "LIMIT", "MAX",   "MIN",      "NOT",    "NULL",   "OFFSET",  "ON",
          "OR",     "ORDER", "OUTER", "RIGHT",    "SELECT", "SET",    "SUM",     "TABLE",
          "THEN",   "TOP",   "TRUE",  "UNION",    "UPDATE", "VALUES", "VIEW",    "WHEN",
          "WHERE",  "WITH",  "AVG",   "COALESCE", "IIF"})
      set.insert(QString::fromLatin1(word));
    return set;
  }();
  return words;
}

bool IsWordChar(QChar c) { return c.isLetterOrNumber() || c == u'_'; }

}  // namespace

TSqlHighlighter::TSqlHighlighter(QTextDocument* document) : QSyntaxHighlighter(document) {
  keyword_.setForeground(QColor(0x00, 0x00, 0xC0));
  keyword_.setFontWeight(QFont::Bold);
  text_.setForeground(QColor(0xA3, 0x15, 0x15));
  number_.setForeground(QColor(0x09, 0x86, 0x58));
  comment_.setForeground(QColor(0x6A, 0x73, 0x7D));
  comment_.setFontItalic(true);
}

void TSqlHighlighter::highlightBlock(const QString& text) {
  const int n = static_cast<int>(text.size());
  int i = 0;
  // The state is cleared first and set again only where a comment stays open, so a block whose
  // comment has since been closed does not pass the old state on.
  setCurrentBlockState(0);
  if (previousBlockState() == kInComment) {
    const int end = static_cast<int>(text.indexOf(QLatin1String("*/")));
    if (end < 0) {
      setFormat(0, n, comment_);
      setCurrentBlockState(kInComment);
      return;
    }
    setFormat(0, end + 2, comment_);
    i = end + 2;
  }
  while (i < n) {
    const QChar c = text[i];
    if (c == u'-' && i + 1 < n && text[i + 1] == u'-') {
      setFormat(i, n - i, comment_);
      return;
    }
    if (c == u'/' && i + 1 < n && text[i + 1] == u'*') {
      const int end = static_cast<int>(text.indexOf(QLatin1String("*/"), i + 2));
      if (end < 0) {
        setFormat(i, n - i, comment_);
        setCurrentBlockState(kInComment);
        return;
      }
      setFormat(i, end + 2 - i, comment_);
      i = end + 2;
      continue;
    }
    if (c == u'\'' || c == u'"') {
      // A quote doubled inside the text stands for itself.
      int j = i + 1;
      while (j < n) {
        if (text[j] == c) {
          if (j + 1 < n && text[j + 1] == c) {
            j += 2;
            continue;
          }
          break;
        }
        ++j;
      }
      // With a closing quote at j the length includes it; without one the format ends with the
      // block, as no state is kept for quotes. The text 'a' gives j = 2 and length 3.
      const int length = (j < n ? j + 1 : n) - i;
      setFormat(i, length, text_);
      i += length;
      continue;
    }
    if (c.isDigit() && (i == 0 || !IsWordChar(text[i - 1]))) {
      int j = i;
      while (j < n && (text[j].isDigit() || text[j] == u'.')) ++j;
      // Digits that run into a letter stay plain: in "3x" the 3 is passed over without a format,
      // and the scan goes on at the x.
      if (j == n || !IsWordChar(text[j])) setFormat(i, j - i, number_);
      i = j;
      continue;
    }
    if (IsWordChar(c)) {
      int j = i;
      while (j < n && IsWordChar(text[j])) ++j;
      if (SqlKeywords().contains(text.mid(i, j - i).toUpper())) setFormat(i, j - i, keyword_);
      i = j;
      continue;
    }
    ++i;
  }
}

}  // namespace kp
