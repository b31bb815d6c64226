// The formula-language highlighter: the tokens of a table of lines, comments across lines, and
// the styles the tokens are drawn with in a document.
#include "gui/formula/SynQXSyn.h"

#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include <gtest/gtest.h>

namespace kp {
namespace {

// "text:kind" per token, the null token left out.
QStringList Tokens(const TSynQXSyn& highlighter, const QString& line,
                   TRangeState range = rsUnKnown) {
  // The range is a by-value copy, so the state ScanLine leaves behind is lost here; tests that
  // need it call ScanLine directly. "If(" gives two entries, "If" with the number of tkKey and "("
  // with that of tkUnknown.
  QStringList tokens;
  for (const TQXToken& token : highlighter.ScanLine(line, range))
    if (token.Kind != tkNull)
      tokens << line.mid(token.Start, token.Length) + u':' + QString::number(token.Kind);
  return tokens;
}

QString T(const char* text, TtkTokenKind kind) {
  return QString::fromUtf8(text) + u':' + QString::number(kind);
}

TEST(SynQXSynTest, ScansTheTokensOfALine) {
  TSynQXSyn highlighter;
  const struct {
    const char* line;
    QStringList tokens;
  } cases[] = {
      {"[ProductName]", {T("[ProductName]", tkKey)}},
      {"[PRODUCTNAME]", {T("[PRODUCTNAME]", tkKey)}},
      {"[productName]", {T("[productName]", tkKey)}},
      {"[Product Name]", {T("[Product", tkIdentifier), T(" ", tkSpace), T("Name]", tkIdentifier)}},
      {"[ProductParam1] abc1",
       {T("[ProductParam1]", tkKey), T(" ", tkSpace), T("abc1", tkIdentifier)}},
      {"1234", {T("1", tkUnknown), T("2", tkUnknown), T("3", tkUnknown), T("4", tkUnknown)}},
      {"SynEdit synEDIT", {T("SynEdit", tkTest), T(" ", tkSpace), T("synEDIT", tkTest)}},
      {"If(", {T("If", tkKey), T("(", tkUnknown)}},
      {"a < b > c",
       {T("a", tkIdentifier), T(" ", tkSpace), T("< b >", tkFormula), T(" ", tkSpace),
        T("c", tkIdentifier)}},
      {"a < b", {T("a", tkIdentifier), T(" ", tkSpace), T("< b", tkFormula)}},
      {"a/b", {T("a", tkIdentifier), T("/", tkIdentifier), T("b", tkIdentifier)}},
      {"\"\"", {T("\"\"", tkString)}},
      {"'a\"b' x", {T("'a\"b'", tkDate), T(" ", tkSpace), T("x", tkIdentifier)}},
      {"\tx", {T("\t", tkSpace), T("x", tkIdentifier)}},
      {"Copy([Name], 1, 3) /* first */ Trim()",
       {T("Copy", tkKey), T("(", tkUnknown), T("[Name]", tkIdentifier), T(",", tkUnknown),
        T(" ", tkSpace), T("1", tkUnknown), T(",", tkUnknown), T(" ", tkSpace), T("3", tkUnknown),
        T(")", tkUnknown), T(" ", tkSpace), T("/*", tkComment), T(" first */", tkComment),
        T(" ", tkSpace), T("Trim", tkKey), T("(", tkUnknown), T(")", tkUnknown)}},
      {"\u00e9", {T("\u00e9", tkUnknown)}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Tokens(highlighter, QString::fromUtf8(c.line)), c.tokens) << c.line;
  // The field the published list names is a reserved word too.
  EXPECT_EQ(Tokens(highlighter, QStringLiteral("[templatefilename]")),
            QStringList{T("[templatefilename]", tkKey)});
}

TEST(SynQXSynTest, AnEmptyLineIsTheNullTokenAlone) {
  TSynQXSyn highlighter;
  TRangeState range = rsUnKnown;
  const auto tokens = highlighter.ScanLine(QString(), range);
  // ScanLine is called directly because Tokens drops the null token and would return an empty list
  // here.
  ASSERT_EQ(tokens.size(), 1u);
  EXPECT_EQ(tokens[0].Kind, tkNull);
  // The null token has no attribute, so code that looks one up must expect a null pointer.
  EXPECT_EQ(highlighter.TokenAttribute(tkNull), nullptr);
}

TEST(SynQXSynTest, CommentsRunOverLinesWhileStringsEndWithTheirLine) {
  TSynQXSyn highlighter;
  TRangeState range = rsUnKnown;
  // The range goes in as the state at the start of the line and comes back as the state at its
  // end, which is how a comment reaches the next line.
  highlighter.ScanLine(QStringLiteral("x /* open"), range);
  EXPECT_EQ(range, rsCStyleComment);
  EXPECT_EQ(Tokens(highlighter, QStringLiteral("still"), rsCStyleComment),
            QStringList{T("still", tkComment)});
  EXPECT_EQ(Tokens(highlighter, QStringLiteral("end */ If"), rsCStyleComment),
            (QStringList{T("end */", tkComment), T(" ", tkSpace), T("If", tkKey)}));
  range = rsCStyleComment;
  highlighter.ScanLine(QStringLiteral("end */"), range);
  EXPECT_EQ(range, rsUnKnown);
  highlighter.ScanLine(QStringLiteral("'open"), range);
  // An unclosed quote does leave its own state behind, but the scan of the following line ignores
  // it, unlike rsCStyleComment.
  EXPECT_EQ(range, rsDate);
  // The next line starts afresh.
  EXPECT_EQ(Tokens(highlighter, QStringLiteral("If"), rsDate), QStringList{T("If", tkKey)});
}

TEST(SynQXSynTest, DrawsTheTokensWithTheirAttributes) {
  QPlainTextEdit editor;
  auto* highlighter = new TSynQXSyn(editor.document());
  editor.setPlainText(QStringLiteral("Format('0.00') /* a\nb */ SynEdit"));
  // Highlighting is kept in the block's layout, not in the document's character formats, so it is
  // read from there. A range covers start up to but not including start + length; a position
  // outside the ranges gives a default format.
  const auto formatAt = [&](int blockNumber, int position) {
    const QTextBlock block = editor.document()->findBlockByNumber(blockNumber);
    for (const QTextLayout::FormatRange& range : block.layout()->formats())
      if (position >= range.start && position < range.start + range.length) return range.format;
    return QTextCharFormat();
  };
  EXPECT_EQ(formatAt(0, 0).fontWeight(), QFont::Bold);
  EXPECT_EQ(formatAt(0, 8).foreground().color(), QColor(0x00, 0x00, 0xFF));
  EXPECT_TRUE(formatAt(0, 17).fontItalic());
  EXPECT_EQ(formatAt(1, 0).foreground().color(), QColor(0x80, 0x80, 0x80));
  EXPECT_EQ(formatAt(1, 6).background().color(), QColor(0xC0, 0xC0, 0xC0));
  EXPECT_TRUE(formatAt(1, 6).fontUnderline());
  highlighter->SetEnabled(false);
  EXPECT_EQ(formatAt(0, 0).fontWeight(), QTextCharFormat().fontWeight());
}

TEST(SynQXSynTest, PublishesItsKeywordsAndSample) {
  // split keeps empty parts, so a doubled or trailing comma in the list would change the count as
  // well.
  EXPECT_EQ(TSynQXSyn::GetKeyWords().split(u',').size(), 140);
  EXPECT_EQ(TSynQXSyn::SampleSource().size(), 97);
  TSynQXSyn highlighter;
  QStringList names;
  for (const TQXAttribute& attribute : highlighter.Attributes()) names << attribute.StorageName;
  // The order counts as well as the names. The extra parentheses keep the commas in the braces
  // from being taken as separators of macro arguments.
  EXPECT_EQ(names, (QStringList{"Comment", "Date", "Formula", "Identifier", "ReservedWord", "Space",
                                "String", "Test"}));
}

}  // namespace
}  // namespace kp
