/*
 * Checks how RTF becomes a QTextDocument: character and paragraph formats, code pages, skipped
 * destinations, pictures and damaged input. Each test passes a text to Read, which returns an
 * empty string on success or an error message, and then inspects the document's blocks and runs.
 * The reader is new for each call, but the host and the document belong to the fixture and last
 * for the whole test. The host supplies the default formats and keeps the ones a text changes, so
 * an earlier Read can influence a later one.
 */
#include "platform/rtf/DrawRTFTextHost.h"
#include "platform/rtf/RtfReader.h"
#include "platform/rtf/TextHostImpl.h"

#include <QBuffer>
#include <QImage>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextImageFormat>

#include <gtest/gtest.h>

#include <vector>

namespace kp {
namespace {

// A stretch of text with one format, held by value, so it stays valid when the document is read
// into again.
struct TRun {
  QString text;
  QTextCharFormat format;
};

// Reads with lengths in twips (1440 document units per inch).
class RtfReaderTest : public ::testing::Test {
 protected:
  // At 1440 units per inch one twip is one document unit, so the tests can compare margins and tab
  // stops directly with the numbers in the RTF.
  QString Read(const QString& rtf) { return TRtfReader(host, 1440).Read(rtf, document); }
  // Takes the bytes as they are, so the reader itself has to decode those above 127; the QString
  // form hands over characters already decoded.
  QString ReadBytes(const QByteArray& rtf) { return TRtfReader(host, 1440).Read(rtf, document); }

  // Goes through the blocks and, within each, its fragments. Qt joins neighbouring text of equal
  // format into one fragment, so a run can span several RTF groups or control words, but never two
  // paragraphs.
  std::vector<TRun> Runs() const {
    std::vector<TRun> runs;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
      for (auto it = block.begin(); !it.atEnd(); ++it)
        runs.push_back({it.fragment().text(), it.fragment().charFormat()});
    return runs;
  }
  // Finds the first run with this text, ignoring spaces at its ends, because the blanks between
  // words belong to one run or the other. The result points into a static list that the next call
  // replaces, so use it before calling again. Gives null when no run matches.
  const TRun* RunOf(const QString& text) const {
    static thread_local std::vector<TRun> runs;
    runs = Runs();
    for (const TRun& run : runs)
      if (run.text.trimmed() == text) return &run;
    return nullptr;
  }
  QTextBlockFormat Block(int index) const {
    return document.findBlockByNumber(index).blockFormat();
  }

  TDrawRTFTextHost host{QRect(0, 0, 100, 100), true, true};
  QTextDocument document;
};

TEST_F(RtfReaderTest, ReadsFontsSizesStylesAndColours) {
  ASSERT_EQ(
      Read(QStringLiteral("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss\\fcharset0 Liberation Sans;}"
                          "{\\f1\\fmodern Liberation Mono;}}"
                          "{\\colortbl ;\\red255\\green0\\blue0;\\red0\\green0\\blue255;}"
                          "\\fs24 plain {\\b bold} {\\i italic} {\\ul under} {\\strike struck} "
                          "\\cf1 red\\cf2  blue\\cf0  auto {\\f1\\fs40 mono}\\b\\b0  after\\par}")),
      QString());
  struct Case {
    const char* text;
    const char* family;
    double points;
    bool bold, italic, underline, strike;
    QColor color;
  };
  // RTF counts font sizes in half points: \fs24 is 12 points and \fs40 is 20. "auto" uses colour
  // 0, the empty first entry of the table, and comes out black. "after" shows that closing the
  // group of "mono" brings back the first font and 12 points, and that \b followed by \b0 leaves
  // no bold.
  const Case cases[] = {
      {"plain", "Liberation Sans", 12, false, false, false, false, Qt::black},
      {"bold", "Liberation Sans", 12, true, false, false, false, Qt::black},
      {"italic", "Liberation Sans", 12, false, true, false, false, Qt::black},
      {"under", "Liberation Sans", 12, false, false, true, false, Qt::black},
      {"struck", "Liberation Sans", 12, false, false, false, true, Qt::black},
      {"red", "Liberation Sans", 12, false, false, false, false, QColor(255, 0, 0)},
      {"blue", "Liberation Sans", 12, false, false, false, false, QColor(0, 0, 255)},
      {"auto", "Liberation Sans", 12, false, false, false, false, Qt::black},
      {"mono", "Liberation Mono", 20, false, false, false, false, Qt::black},
      {"after", "Liberation Sans", 12, false, false, false, false, Qt::black},
  };
  for (const Case& c : cases) {
    const TRun* run = RunOf(QString::fromLatin1(c.text));
    ASSERT_NE(run, nullptr) << c.text;
    const QTextCharFormat& f = run->format;
    // value(0) gives an empty string when a run has no family, so the check fails instead of
    // reading past the list.
    EXPECT_EQ(f.fontFamilies().toStringList().value(0), QString::fromLatin1(c.family)) << c.text;
    EXPECT_DOUBLE_EQ(f.fontPointSize(), c.points) << c.text;
    EXPECT_EQ(f.fontWeight() == QFont::Bold, c.bold) << c.text;
    EXPECT_EQ(f.fontItalic(), c.italic) << c.text;
    EXPECT_EQ(f.fontUnderline(), c.underline) << c.text;
    EXPECT_EQ(f.fontStrikeOut(), c.strike) << c.text;
    EXPECT_EQ(f.foreground().color(), c.color) << c.text;
  }
}

TEST_F(RtfReaderTest, DecodesEscapesAndCodePages) {
  struct Case {
    const char* rtf;
    QString text;
  };
  const Case cases[] = {
      {"{\\rtf1 a\\u1044?b}", QStringLiteral("a\u0414b")},
      {"{\\rtf1 \\u-3913?}", QString(QChar(0xF0B7))},
      {"{\\rtf1\\uc2 \\u1044\\'3f\\'3fb}", QStringLiteral("\u0414b")},
      {"{\\rtf1\\uc0 \\u1044 b}", QStringLiteral("\u0414b")},
      {"{\\rtf1 {\\uc2 \\u1044??}\\u1044?b}", QStringLiteral("\u0414\u0414b")},
      {"{\\rtf1\\ansi \\'e4\\'fc}", QStringLiteral("\u00E4\u00FC")},
      {"{\\rtf1\\ansi\\ansicpg1251 \\'e4}", QStringLiteral("\u0434")},
      {"{\\rtf1\\ansi{\\fonttbl{\\f0\\fcharset204 A;}{\\f1\\fcharset161 B;}}\\f0\\'e4\\f1\\'e4}",
       QStringLiteral("\u0434\u03B4")},
      {"{\\rtf1\\ansi\\ansicpg932 \\'82\\'a0}", QStringLiteral("\u3042")},
      {"{\\rtf1\\ansi\\ansicpg932 \\'83e}", QStringLiteral("\u30C6")},
      {"{\\rtf1 a\\~b\\-c\\_d\\{\\}\\\\}", QStringLiteral("a\u00A0b\u00ADc\u2011d{}\\")},
      {"{\\rtf1 \\emdash\\endash\\bullet\\lquote\\rquote\\ldblquote\\rdblquote}",
       QStringLiteral("\u2014\u2013\u2022\u2018\u2019\u201C\u201D")},
      {"{\\rtf1 a\\tab b\\line c}", QStringLiteral("a\tb\u2028c")},
      // Characters of the text itself are taken as they are.
      {"{\\rtf1 \u00E9\u0416}", QStringLiteral("\u00E9\u0416")},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(Read(QString::fromUtf8(c.rtf)), QString()) << c.rtf;
    // The raw text is compared because toPlainText would turn the no-break space into a blank and
    // the line separator into a newline, hiding the difference these cases look for.
    EXPECT_EQ(document.toRawText(), c.text) << c.rtf;
  }
  // As bytes, those above 127 are characters of the document's code page.
  ASSERT_EQ(ReadBytes(QByteArray("{\\rtf1\\ansi\\ansicpg1251 \xe4\xe0}")), QString());
  EXPECT_EQ(document.toPlainText(), QStringLiteral("\u0434\u0430"));
}

// The list number in \pntext and the field result are shown. The style sheet, info, header, field
// instruction, hidden text and unknown \* groups are not. The blank before the \v group stays,
// which gives "link end".
TEST_F(RtfReaderTest, ShowsTextDestinationsAndSkipsTheOthers) {
  ASSERT_EQ(Read(QStringLiteral(
                "{\\rtf1{\\stylesheet{\\s0 Normal;}}{\\info{\\title T}{\\author A}}"
                "{\\*\\generator Writer;}{\\*\\unknown hidden}{\\header head}"
                "{\\pntext 1.\\tab}one {\\field{\\*\\fldinst HYPERLINK \"x\"}{\\fldrslt link}}"
                " {\\v hidden}{\\*\\bkmkstart b}end}")),
            QString());
  EXPECT_EQ(document.toPlainText(), QStringLiteral("1.\tone link end"));
}

TEST_F(RtfReaderTest, ReadsParagraphFormats) {
  ASSERT_EQ(Read(QStringLiteral("{\\rtf1\\pard\\qc centred\\par"
                                "\\pard\\qr\\li720\\ri360\\fi-240\\sb120\\sa60 right\\par"
                                "\\pard\\qj\\sl360\\slmult1\\tx1440\\tqr\\tx2880 justified\\par"
                                "\\pard\\sl-300 exact\\par"
                                "\\pard\\sl300 atleast\\par"
                                "\\pard default\\par}")),
            QString());
  // Six \par marks make six paragraphs, since the last one opens no seventh.
  ASSERT_EQ(document.blockCount(), 6);
  EXPECT_EQ(Block(0).alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
  const QTextBlockFormat right = Block(1);
  EXPECT_TRUE(right.alignment() & Qt::AlignRight);
  EXPECT_DOUBLE_EQ(right.leftMargin(), 720);
  EXPECT_DOUBLE_EQ(right.rightMargin(), 360);
  // The negative \fi is kept as a negative first-line indent, measured from the left margin of
  // 720.
  EXPECT_DOUBLE_EQ(right.textIndent(), -240);
  EXPECT_DOUBLE_EQ(right.topMargin(), 120);
  EXPECT_DOUBLE_EQ(right.bottomMargin(), 60);
  const QTextBlockFormat justified = Block(2);
  EXPECT_EQ(justified.alignment() & Qt::AlignHorizontal_Mask, Qt::AlignJustify);
  EXPECT_EQ(justified.lineHeightType(), QTextBlockFormat::ProportionalHeight);
  // With \slmult1 the value counts in 240ths of a line: 360 / 240 = 1.5, so 150 percent. Without
  // it, a negative \sl is an exact height and a positive one a minimum, as the next two paragraphs
  // show.
  EXPECT_DOUBLE_EQ(justified.lineHeight(), 150);
  ASSERT_EQ(justified.tabPositions().size(), 2);
  EXPECT_DOUBLE_EQ(justified.tabPositions()[0].position, 1440);
  EXPECT_EQ(justified.tabPositions()[0].type, QTextOption::LeftTab);
  // \tqr applies only to the \tx that follows it, so the first stop remains a left tab.
  EXPECT_EQ(justified.tabPositions()[1].type, QTextOption::RightTab);
  EXPECT_EQ(Block(3).lineHeightType(), QTextBlockFormat::FixedHeight);
  EXPECT_DOUBLE_EQ(Block(3).lineHeight(), 300);
  EXPECT_EQ(Block(4).lineHeightType(), QTextBlockFormat::MinimumHeight);
  EXPECT_TRUE(Block(5).alignment() & Qt::AlignLeft);
  // \pard resets the paragraph, so nothing of the earlier \li720 is left.
  EXPECT_DOUBLE_EQ(Block(5).leftMargin(), 0);
  // Tab stops every half inch where the text sets none.
  EXPECT_DOUBLE_EQ(document.defaultTextOption().tabStopDistance(), 720);
}

TEST_F(RtfReaderTest, TheLastParagraphMarkStartsNoEmptyParagraph) {
  struct Case {
    const char* rtf;
    int blocks;
    QString text;
  };
  // Only the final mark is dropped. In "one\par\par" the first mark ends "one" and the second ends
  // an empty paragraph, which counts, so two blocks remain.
  const Case cases[] = {
      {"{\\rtf1 one\\par}", 1, QStringLiteral("one")},
      {"{\\rtf1 one\\par two}", 2, QStringLiteral("one\ntwo")},
      {"{\\rtf1 one\\par\\par}", 2, QStringLiteral("one\n")},
      {"{\\rtf1 one\\par\\par two\\par}", 3, QStringLiteral("one\n\ntwo")},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(Read(QString::fromLatin1(c.rtf)), QString()) << c.rtf;
    EXPECT_EQ(document.blockCount(), c.blocks) << c.rtf;
    EXPECT_EQ(document.toPlainText(), c.text) << c.rtf;
  }
  // The remaining paragraph keeps its own format.
  ASSERT_EQ(Read(QStringLiteral("{\\rtf1\\qc one\\par}")), QString());
  EXPECT_EQ(Block(0).alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
}

TEST_F(RtfReaderTest, TheHostGivesDefaultsAndHearsOfTheirChanges) {
  ASSERT_EQ(Read(QStringLiteral("{\\rtf1 plain}")), QString());
  const TRun* plain = RunOf(QStringLiteral("plain"));
  ASSERT_NE(plain, nullptr);
  // The text names no font, so family and size come from the host: Tahoma at 8 points.
  EXPECT_EQ(plain->format.fontFamilies().toStringList().value(0), QStringLiteral("Tahoma"));
  EXPECT_DOUBLE_EQ(plain->format.fontPointSize(), 8);
  EXPECT_EQ(plain->format.foreground().color(), QColor(Qt::black));
  EXPECT_EQ(host.TxGetParaFormat().tabStopsTwips, std::vector<int>{720});

  // The document's default font and tab distance replace the host's copy, and later
  // questions get the new formats.
  ASSERT_EQ(Read(QStringLiteral("{\\rtf1\\deff1\\deftab360{\\fonttbl{\\f0 Liberation Serif;}"
                                "{\\f1\\fcharset204 Liberation Mono;}}text}")),
            QString());
  EXPECT_EQ(host.TxGetCharFormat().faceName, QStringLiteral("Liberation Mono"));
  EXPECT_EQ(host.TxGetCharFormat().charSet, 204);
  // Still 8 points times 20 twips: the font table changes the face and the charset but carries no
  // size.
  EXPECT_EQ(host.TxGetCharFormat().heightTwips, 160);
  EXPECT_EQ(host.TxGetParaFormat().tabStopsTwips, std::vector<int>{360});
  EXPECT_DOUBLE_EQ(document.defaultTextOption().tabStopDistance(), 360);
  // This text has no \deff and lists only Liberation Sans, yet \plain yields Liberation Mono,
  // because the host still holds the default from the text before. Reordering these reads would
  // change the result.
  ASSERT_EQ(Read(QStringLiteral("{\\rtf1{\\fonttbl{\\f0 Liberation Sans;}}\\plain again}")),
            QString());
  const TRun* again = RunOf(QStringLiteral("again"));
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->format.fontFamilies().toStringList().value(0),
            QStringLiteral("Liberation Mono"));
}

TEST_F(RtfReaderTest, ReadsPngPicturesAtTheirGoalSize) {
  QImage image(4, 2, QImage::Format_RGB32);
  image.fill(Qt::red);
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  // The goal width of 1440 at \picscalex50 becomes 720, while the goal height of 720 has no scale
  // and stays. The \nonshppict copy is skipped, and the two bytes given as an enhanced metafile
  // make no picture, so "b" and "c" end up side by side.
  ASSERT_EQ(Read(QStringLiteral("{\\rtf1 a{\\*\\shppict{\\pict\\pngblip\\picw4\\pich2"
                                "\\picwgoal1440\\pichgoal720\\picscalex50 ") +
                 QString::fromLatin1(png.toHex()) +
                 QStringLiteral("}}{\\nonshppict{\\pict\\wmetafile8 0102}}b"
                                "{\\pict\\emfblip 0102}c}")),
            QString());
  EXPECT_EQ(document.toPlainText(), QStringLiteral("a\uFFFCbc"));
  const TRun* picture = nullptr;
  // A local copy of the runs, so that the pointer to the picture's run stays valid for the checks
  // below.
  const std::vector<TRun> runs = Runs();
  for (const TRun& run : runs)
    if (run.format.isImageFormat()) picture = &run;
  ASSERT_NE(picture, nullptr);
  const QTextImageFormat format = picture->format.toImageFormat();
  EXPECT_DOUBLE_EQ(format.width(), 720);
  EXPECT_DOUBLE_EQ(format.height(), 720);
  const QImage stored =
      document.resource(QTextDocument::ImageResource, QUrl(format.name())).value<QImage>();
  // The stored image keeps its own 4 x 2 pixels; only the format carries the size at which it is
  // shown.
  EXPECT_EQ(stored.size(), QSize(4, 2));
}

TEST_F(RtfReaderTest, HostileAndBrokenTextsReadSafely) {
  struct Case {
    const char* what;
    QString rtf;
    bool readable;
    QString text;
  };
  // One brace more than the depth limit, even before the group that opens the document is counted.
  const QString deep = QString(TRtfReader::kMaxGroupDepth + 1, u'{');
  const Case cases[] = {
      {"not RTF", QStringLiteral("Hello"), false, {}},
      {"empty", QString(), false, {}},
      {"deep nesting", QStringLiteral("{\\rtf1 ") + deep + QStringLiteral("x"), false, {}},
      {"nesting within the limit",
       QStringLiteral("{\\rtf1") + QString(TRtfReader::kMaxGroupDepth - 2, u'{') +
           QStringLiteral("x") + QString(TRtfReader::kMaxGroupDepth - 2, u'}') +
           QStringLiteral("}"),
       true, QStringLiteral("x")},
      {"truncated hex", QStringLiteral("{\\rtf1 a\\'4"), true, QStringLiteral("a")},
      {"hex at the end", QStringLiteral("{\\rtf1 a\\'"), true, QStringLiteral("a")},
      {"bad hex", QStringLiteral("{\\rtf1 a\\'zzb}"), true, QStringLiteral("azzb")},
      {"backslash at the end", QStringLiteral("{\\rtf1 a\\"), true, QStringLiteral("a")},
      {"\\u without number", QStringLiteral("{\\rtf1 a\\u b}"), true, QStringLiteral("ab")},
      {"\\u out of range", QStringLiteral("{\\rtf1 a\\u99999999999?b}"), true,
       QStringLiteral("ab")},
      {"huge size", QStringLiteral("{\\rtf1\\fs999999999999999999999 a}"), true,
       QStringLiteral("a")},
      {"huge indent and colour index",
       QStringLiteral("{\\rtf1\\li-99999999999\\cf99999999\\f-5 a}"), true, QStringLiteral("a")},
      {"huge \\uc", QStringLiteral("{\\rtf1\\uc999999999 \\u65 abc}b}"), true, QStringLiteral("A")},
      {"huge \\bin", QStringLiteral("{\\rtf1 a{\\pict\\bin99999999999 xyz}}"), true,
       QStringLiteral("a")},
      {"long control word",
       QStringLiteral("{\\rtf1 \\") + QString(5000, u'b') + QStringLiteral(" a}"), true,
       QStringLiteral("a")},
      {"unclosed groups", QStringLiteral("{\\rtf1 {\\b a"), true, QStringLiteral("a")},
      {"text after the end", QStringLiteral("{\\rtf1 a}b}c"), true, QStringLiteral("a")},
      {"unterminated tables", QStringLiteral("{\\rtf1{\\fonttbl{\\f0 A}{\\colortbl\\red9 x"), true,
       QString()},
  };
  for (const Case& c : cases) {
    const QString error = Read(c.rtf);
    // An error is expected just for the unreadable cases, and their document has to be empty too:
    // the x behind the deep nesting must not appear.
    EXPECT_EQ(error.isEmpty(), c.readable) << c.what << ": " << error.toStdString();
    EXPECT_EQ(document.toPlainText(), c.text) << c.what;
  }
  const TRun* huge = nullptr;
  ASSERT_TRUE(Read(QStringLiteral("{\\rtf1\\fs999999999999 a}")).isEmpty());
  huge = RunOf(QStringLiteral("a"));
  ASSERT_NE(huge, nullptr);
  // A size far beyond the integer range is held at 1638 points instead of wrapping round to a
  // small or negative one.
  EXPECT_DOUBLE_EQ(huge->format.fontPointSize(), 1638);
}

TEST_F(RtfReaderTest, AParagraphOfManyRunsIsReadWhole) {
  // 20,000 runs of alternating weight with line breaks, in one paragraph.
  QString rtf = QStringLiteral("{\\rtf1 ");
  QString expected;
  // Each round gives bold "a", plain "b", break and "c", then bold "d", which joins the next
  // round's "a". That makes 5000 plain runs and 5001 bold ones, together 10001, with bold at the
  // even indexes.
  for (int i = 0; i < 5000; ++i) {
    rtf += QStringLiteral("\\b a\\b0 b\\line c\\b d\\b0 ");
    expected += QStringLiteral("ab\u2028cd");
  }
  rtf += u'}';
  // Qt reworks the document after each change; the text is one change, not one per run.
  int changes = 0;
  QObject::connect(&document, &QTextDocument::contentsChanged, [&changes] { ++changes; });
  ASSERT_EQ(Read(rtf), QString());
  // The limit is far below the number of runs, so inserting them one by one would fail here.
  EXPECT_LE(changes, 2);
  EXPECT_EQ(document.blockCount(), 1);
  EXPECT_EQ(document.firstBlock().text(), expected);
  const std::vector<TRun> runs = Runs();
  // Bold "a", plain "b", line break and "c", bold "d" with the next "a", and so on.
  ASSERT_EQ(runs.size(), 10001u);
  // ASSERT stops at the first wrong run, where EXPECT could print thousands of failures.
  for (std::size_t i = 0; i < runs.size(); ++i)
    ASSERT_EQ(runs[i].format.fontWeight() == QFont::Bold, i % 2 == 0) << i;
}

}  // namespace
}  // namespace kp
