// SQL highlighting for the query and inline-text editors of the connection page: keywords,
// quoted texts and names, numbers and comments.
#pragma once

#include <QSyntaxHighlighter>
#include <QTextCharFormat>

class QTextDocument;

namespace kp {

class TSqlHighlighter : public QSyntaxHighlighter {
 public:
  explicit TSqlHighlighter(QTextDocument* document);

  // The format a kind of token gets (for tests).
  const QTextCharFormat& KeywordFormat() const { return keyword_; }
  const QTextCharFormat& TextFormat() const { return text_; }
  const QTextCharFormat& NumberFormat() const { return number_; }
  const QTextCharFormat& CommentFormat() const { return comment_; }

 protected:
  void highlightBlock(const QString& text) override;

 private:
  QTextCharFormat keyword_;
  QTextCharFormat text_;
  QTextCharFormat number_;
  QTextCharFormat comment_;
};

}  // namespace kp
