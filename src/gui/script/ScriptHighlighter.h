// Syntax highlighting of Pascal Script and JavaScript in the script designer: comments,
// reserved words, numbers and strings in the designer's colours.
#pragma once

#include <QSet>
#include <QString>
#include <QSyntaxHighlighter>
#include <QTextCharFormat>

class QTextDocument;

namespace kp {

enum class TScriptLanguage { Pascal, JavaScript };

class TScriptHighlighter : public QSyntaxHighlighter {
 public:
  TScriptHighlighter(TScriptLanguage language, QTextDocument* document);
  TScriptLanguage Language() const { return language_; }

  // The formats, for tests and the editor's legend.
  const QTextCharFormat& CommentFormat() const { return comment_; }
  const QTextCharFormat& KeywordFormat() const { return keyword_; }
  const QTextCharFormat& NumberFormat() const { return number_; }
  const QTextCharFormat& StringFormat() const { return string_; }

 protected:
  void highlightBlock(const QString& text) override;

 private:
  // Block states: inside a comment that goes on in the next line.
  enum { kNone = 0, kBraceComment = 1, kStarParenComment = 2, kCStyleComment = 3 };
  // Scans a comment from `start` to its end (or the line end); the position after it.
  int Comment(const QString& text, int start, int kind);

  TScriptLanguage language_;
  QSet<QString> keywords_;  // lower case for Pascal
  QTextCharFormat comment_;
  QTextCharFormat keyword_;
  QTextCharFormat number_;
  QTextCharFormat string_;
  QTextCharFormat special_;  // Pascal floats, hex numbers and characters
};

}  // namespace kp
