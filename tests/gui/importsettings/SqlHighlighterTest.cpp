/*
 * Runs the SQL highlighter over short texts and checks how each character is marked. Kinds turns
 * the formats set on a text document into a string with one mark per character and a bar between
 * lines, and the test compares it with the string expected for each text.
 */
#include "gui/importsettings/SqlHighlighter.h"

#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include <gtest/gtest.h>

namespace kp {
namespace {

// The kind of token the character at each position gets: k keyword, t quoted text or name,
// n number, c comment, . none.
QString Kinds(const QString& text) {
  QTextDocument document;
  TSqlHighlighter highlighter(&document);
  document.setPlainText(text);
  highlighter.rehighlight();
  QString kinds;
  for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
    // The length of a block counts its line separator, which gets no mark, hence the minus one.
    QString line(block.length() - 1, u'.');
    for (const QTextLayout::FormatRange& range : block.layout()->formats()) {
      QChar mark = u'?';
      if (range.format == highlighter.KeywordFormat()) mark = u'k';
      if (range.format == highlighter.TextFormat()) mark = u't';
      if (range.format == highlighter.NumberFormat()) mark = u'n';
      if (range.format == highlighter.CommentFormat()) mark = u'c';
      for (int i = range.start; i < range.start + range.length && i < line.size(); ++i)
        line[i] = mark;
    }
    kinds += (kinds.isEmpty() ? QString() : QStringLiteral("|")) + line;
  }
  return kinds;
}

TEST(SqlHighlighterTest, TokensGetTheirKinds) {
  struct Case {
    const char* text;
    const char* kinds;
  };
  // A doubled quote stays inside the text, digits within a name such as id2 are no number, and an
  // open comment goes on into the next line.
  const Case cases[] = {
      {"select a from t", "kkkkkk...kkkk.."},
      {"SELECT \"unit price\" FROM x", "kkkkkk.tttttttttttt.kkkk.."},
      {"where a = 'it''s' -- note", "kkkkk.....ttttttt.ccccccc"},
      {"top 10 id2 x1", "kkk.nn......."},
      {"a /* one\ntwo */ or b", "..cccccc|cccccc.kk.."},
      {"'open", "ttttt"},
      {"{\"name\": 12}", ".tttttt..nn."},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Kinds(QString::fromUtf8(c.text)), QString::fromUtf8(c.kinds)) << c.text;
}

}  // namespace
}  // namespace kp
