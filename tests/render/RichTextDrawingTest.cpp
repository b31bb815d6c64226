/*
 * Draws rich text and HTML elements into images and judges them by the ink they leave, with direct
 * checks of the helpers that choose font sizes, page sizes and the target resolution.
 * FormattedElement puts the text and its format on a label, Draw renders the label, and Lines,
 * Count and InkBounds turn the image into rectangles and pixel counts. Failed text is reported in
 * the element's ErrorsInfo and as a red mark in the image, so tests of good text check that
 * ErrorsInfo is empty as well as the ink. Tolerances are in image pixels and allow for rounding
 * and antialiasing.
 */
#include "RenderTestSupport.h"

#include "foundation/SystemUtils.h"
#include "render/GraphicsHelpers.h"
#include "render/RichTextDrawing.h"
#include "support/InkLines.h"

#include <QRegularExpression>

#include <limits>
#include <vector>

namespace kp {
namespace {

constexpr TColor kWhite = 0xFFFFFF;

// Two paragraphs of the same letters, the first in red and the second in blue, so that colour
// alone tells which run a line of ink came from. RTF counts font sizes in half points: fs20 is 10
// points.
const QString kRunsRtf = QStringLiteral(
    "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Liberation Sans;}}"
    "{\\colortbl ;\\red255\\green0\\blue0;\\red0\\green0\\blue255;}"
    "\\f0\\fs20\\cf1 HHHH\\par\\cf2 HHHH\\par}");

class RichTextDrawingTest : public RenderTest {
 protected:
  void SetUp() override {
    // The base fixture is set up first; the drawers of the two formats are then registered before
    // a test draws such an element.
    RenderTest::SetUp();
    RegisterRichTextDrawers();
  }

  // A text element of the format on a 100 × 60 mm label drawn as for a printer.
  static TVisualLabelElement* FormattedElement(TVisualLabel& label, TElementTextFormat format,
                                               const QString& text, float width = 60,
                                               float height = 40) {
    // A preview takes the screen's resolution as its target, as WorkingScales checks, and the
    // result would then vary with the machine.
    label.IsPreview = false;
    TVisualLabelElement* e = AddElement(label, eltPolygon, 5, 5, width, height);
    e->Source()->SetTextFormat(format);
    e->Source()->SetText(text);
    return e;
  }

  // Not near white, as RenderTest::InkBounds counts it.
  static bool IsInk(const QColor& c) { return c.red() < 195 || c.green() < 195 || c.blue() < 195; }
  static int Count(const QImage& image, const QRect& area, const test::TPixelTest& is) {
    return test::CountPixels(image, area, is);
  }
  // The tests read the result as one rectangle for each line of ink, the top line first.
  static std::vector<QRect> Lines(const QImage& image) { return test::InkLines(image, IsInk); }
};

// The scaling works on the text of the RTF alone. A size is the control word fs followed directly
// by digits, so fswiss passes unchanged: at 96 dpi, fs24 becomes 24 × 3.125 = 75 and fs8 becomes
// 25 while the family word beside them stays. A number too long for an int stops at 2147483647
// instead of wrapping round.
TEST_F(RichTextDrawingTest, FontSizesGrowForTheWorkingScale) {
  struct Case {
    int screenDpi;
    const char* rtf;
    const char* expected;
  };
  // Sizes are × 300 ÷ the screen resolution, rounded to whole half points, every digit read.
  const Case cases[] = {
      {96, "{\\rtf1\\fs20 a}", "{\\rtf1\\fs63 a}"},  // 62.5
      {96, "{\\fonttbl\\fswiss\\fs24 x\n\\fs8}", "{\\fonttbl\\fswiss\\fs75 x\n\\fs25}"},
      {120, "\\fs20", "\\fs50"},
      {200, "\\fs20", "\\fs30"},
      {300, "\\fs20", "\\fs20"},
      {400, "\\fs20", "\\fs15"},
      {600, "\\fs24\\fs1", "\\fs12\\fs1"},  // 0.5 rounds away from zero
      {96, "\\fs12345", "\\fs38578"},
      {300, "\\fs99999999999999999999999", "\\fs2147483647"},
      {96, "{\\rtf1 no sizes}", "{\\rtf1 no sizes}"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ScaleRichTextFontSizes(QString::fromLatin1(c.rtf), c.screenDpi),
              QString::fromLatin1(c.expected))
        << c.screenDpi << " " << c.rtf;
  }
}

TEST_F(RichTextDrawingTest, WorkingScales) {
  // 2 inches at 600 dpi: HTML is laid out 192 pixels wide, rich text 600.
  EXPECT_EQ(HtmlPageSize(QSizeF(1200, 600), 600), QSize(192, 96));
  EXPECT_EQ(RichTextPageSize(QSizeF(1200, 600), 600), QSize(600, 300));
  // A fraction of a pixel is rounded up, 100.2 to 101, so the page is not narrower than its
  // element.
  EXPECT_EQ(RichTextPageSize(QSizeF(100.2, 50), 300), QSize(101, 50));
  // A resolution of zero gives the invalid size QSize() in place of a division by zero.
  EXPECT_EQ(HtmlPageSize(QSizeF(100, 50), 0), QSize());

  struct Case {
    bool preview;
    float printerDpi;
    bool imagesAsGdi;
    double expected;  // 0: the screen's
  };
  // A preview uses the screen's resolution. A printed label uses it when the printer has 72 dpi
  // and images are drawn as GDI; the last two rows change one of these conditions each and get 600
  // again.
  const Case cases[] = {{true, 203, false, 0},
                        {false, 203, false, 600},
                        {false, 72, true, 0},
                        {false, 72, false, 600},
                        {false, 203, true, 600}};
  for (const Case& c : cases) {
    auto label = MakeLabel();
    TVisualLabelElement* e = AddElement(*label, eltPolygon, 0, 0, 10, 10);
    label->IsPreview = c.preview;
    label->PrinterDPI = c.printerDpi;
    label->IsDrawImagesAsGDI = c.imagesAsGdi;
    // The image has 600 dpi, so an expected 600 is the resolution of the surface painted on, not
    // the printer's 203 or 72.
    QImage image = NewImage(QSize(10, 10), 600);
    QPainter painter(&image);
    EXPECT_EQ(RichTextTargetDpi(*e, painter), c.expected == 0 ? GetScreenDPI() : c.expected)
        << c.preview << c.printerDpi << c.imagesAsGdi;
  }
}

TEST_F(RichTextDrawingTest, RichTextDrawsItsRunsScaledIntoTheElement) {
  const double dpi = 300;
  auto label = MakeLabel(100, 60);
  TVisualLabelElement* e = FormattedElement(*label, etfRTF, kRunsRtf);
  const QImage image = Draw(*label, dpi);
  // A failed text would still leave ink, that of the error mark, so the ink alone does not prove
  // that the text was drawn.
  EXPECT_TRUE(e->ErrorsInfo.isEmpty());
  const std::vector<QRect> lines = Lines(image);
  // The test stops here on another number of lines, since the checks below index both.
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_GT(Count(image, lines[0], test::IsReddish), 500);
  // No blue in the red line, and no red in the blue one, shows that a colour change ends with its
  // run and that the lines do not overlap.
  EXPECT_EQ(Count(image, lines[0], test::IsBluish), 0);
  EXPECT_GT(Count(image, lines[1], test::IsBluish), 500);
  EXPECT_EQ(Count(image, lines[1], test::IsReddish), 0);
  const QRectF inner = e->InnerRect();
  EXPECT_NEAR(lines[0].left(), inner.left(), 6);
  EXPECT_GE(lines[0].top(), inner.top());

  // 10 points are written as 300 ÷ the screen's dpi times 10 against the screen's reference
  // of a 300 dpi page: the text comes out as a plain text of 10 points.
  auto plainLabel = MakeLabel(100, 60);
  TVisualLabelElement* plain = AddElement(*plainLabel, eltPolygon, 5, 5, 60, 40);
  plain->Source()->SetText(QStringLiteral("HHHH"));
  plain->Source()->SetFontSize(10);
  plain->Source()->SetTextVerticalAlignment(taAlignTop);
  const QRect plainInk = InkBounds(Draw(*plainLabel, dpi));
  EXPECT_NEAR(lines[0].height(), plainInk.height(), 1);
  EXPECT_NEAR(lines[0].width(), plainInk.width(), 2);

  // The same element at twice the resolution: the same layout, twice as large.
  const std::vector<QRect> fine = Lines(Draw(*label, 2 * dpi));
  ASSERT_EQ(fine.size(), 2u);
  EXPECT_NEAR(fine[0].width(), 2 * lines[0].width(), 3);
  // The distance between the two lines is compared, not their positions, so the inset of the text
  // within the element cancels out.
  EXPECT_NEAR(fine[1].top() - fine[0].top(), 2 * (lines[1].top() - lines[0].top()), 3);
}

TEST_F(RichTextDrawingTest, RichTextWrapsWithinTheElement) {
  const double dpi = 300;
  auto label = MakeLabel(100, 60);
  TVisualLabelElement* e = FormattedElement(
      *label, etfRTF,
      QStringLiteral("{\\rtf1{\\fonttbl{\\f0 Liberation Sans;}}\\f0\\fs24 one two three four "
                     "five six seven eight nine ten}"),
      30, 40);
  // 30 mm are about 354 pixels at 300 dpi and 12 points are 50, so the ten words cannot fit on one
  // or two lines.
  const QImage image = Draw(*label, dpi);
  EXPECT_GE(Lines(image).size(), 3u);
  const QRect ink = InkBounds(image);
  const QRectF inner = e->InnerRect();
  EXPECT_GE(ink.left(), inner.left() - 1);
  EXPECT_LE(ink.right(), inner.right() + 1);
  // Text without a size of its own stays at 8 points.
  e->Source()->SetText(QStringLiteral("{\\rtf1{\\fonttbl{\\f0 Liberation Sans;}}\\f0 HHHH}"));
  // The text to draw is kept in OutputText apart from the source text. It is emptied after SetText
  // so that the next Draw takes the new text and not the one already drawn.
  e->OutputText.clear();
  auto plainLabel = MakeLabel(100, 60);
  TVisualLabelElement* plain = AddElement(*plainLabel, eltPolygon, 5, 5, 60, 40);
  plain->Source()->SetText(QStringLiteral("HHHH"));
  plain->Source()->SetFontSize(8);
  EXPECT_NEAR(InkBounds(Draw(*label, dpi)).height(), InkBounds(Draw(*plainLabel, dpi)).height(), 1);
}

TEST_F(RichTextDrawingTest, AnUnreadableRichTextShowsTheErrorMark) {
  // 100,000 groups are opened and none is closed. The reader has to give up with an error, where
  // following each group by recursion could exhaust the stack. The other text, plain words, fails
  // for lack of an RTF header.
  const QString deep = QStringLiteral("{\\rtf1 ") + QString(100000, u'{') + QStringLiteral("x");
  for (const QString& text : {QStringLiteral("plain words"), deep}) {
    auto label = MakeLabel(100, 60);
    TVisualLabelElement* e = FormattedElement(*label, etfRTF, text, 40, 20);
    const QImage image = Draw(*label, 300);
    EXPECT_TRUE(e->ErrorsInfo.startsWith(QStringLiteral("RTF: "))) << e->ErrorsInfo.toStdString();
    // The mark is sampled three pixels in from the inner corner, clear of any rounding at its
    // edge.
    const QRectF inner = e->InnerRect();
    // The red box of the error mark.
    EXPECT_TRUE(IsColor(image, qRound(inner.left() + 3), qRound(inner.top() + 3),
                        QColor(0xC5, 0x2A, 0x1B)));
  }
}

TEST_F(RichTextDrawingTest, HtmlIsLaidOutAt96DpiAndStretchedOverTheElement) {
  const double dpi = 600;
  auto label = MakeLabel(100, 60);
  // Two inches wide.
  TVisualLabelElement* e =
      FormattedElement(*label, etfHTML,
                       QStringLiteral("<table width=\"100%\" cellspacing=\"0\" cellpadding=\"0\" "
                                      "bgcolor=\"#0000ff\"><tr><td>&nbsp;</td></tr></table><p>HHHH "
                                      "<font color=\"#00ff00\">HH</font></p>"),
                       50.8f, 20);
  e->Source()->SetFontName(kTestFont);
  e->Source()->SetFontSize(12.7f);
  e->Source()->SetFontColor1(kRed);
  const QImage image = Draw(*label, dpi);
  const QRectF inner = e->InnerRect();
  // The figures below depend on this width: 50.8 mm are 2 inches, 1,200 pixels at 600 dpi. The
  // page is 192 pixels wide, so one pixel of the layout covers 6.25 pixels of the image.
  ASSERT_NEAR(inner.width(), 1200, 1);
  EXPECT_EQ(HtmlPageSize(inner.size(), dpi).width(), 192);
  const std::vector<QRect> lines = Lines(image);
  ASSERT_EQ(lines.size(), 2u);
  // The full-width table spans the 1,200 pixels.
  EXPECT_NEAR(lines[0].left(), inner.left(), 1);
  // Seven pixels allow for one pixel of the layout, 6.25 of the image, at the right edge.
  EXPECT_NEAR(lines[0].right(), inner.right(), 7);
  EXPECT_GT(Count(image, lines[0], test::IsBluish), 1000);
  // Text of the element's font colour and size (12 points: the size's integer part), and of
  // its own colour where the HTML gives one.
  EXPECT_GT(Count(image, lines[1], test::IsReddish), 1000);
  // Green needs low red and low blue too. White has high green as well, and pixels blended towards
  // it at the edges of letters gain red and blue, so neither is counted by mistake.
  EXPECT_GT(
      Count(image, lines[1],
            [](const QColor& c) { return c.green() > 150 && c.red() < 110 && c.blue() < 110; }),
      200);
  auto plainLabel = MakeLabel(100, 60);
  TVisualLabelElement* plain = AddElement(*plainLabel, eltPolygon, 5, 5, 60, 40);
  plain->Source()->SetText(QStringLiteral("H"));
  plain->Source()->SetFontSize(12);
  EXPECT_NEAR(lines[1].height(), InkBounds(Draw(*plainLabel, dpi)).height(), 4);
}

TEST_F(RichTextDrawingTest, HtmlPageBackgroundFollowsTheBrush) {
  for (const bool solid : {true, false}) {
    auto label = MakeLabel(40, 20);
    TVisualLabelElement* e = FormattedElement(*label, etfHTML, QStringLiteral("<p>x</p>"), 30, 10);
    if (solid) SolidFill(*e, kWhite);
    // DrawHTMLText is called directly here, so the element has to be prepared first; Draw would
    // bring an image of its own.
    Prepare(*label, 300);
    QImage image = NewImage(label->Bounds().size().toSize(), 300);
    // Green stands for whatever lies under the element: where the page is not filled, it shows
    // through.
    image.fill(Qt::green);
    QPainter painter(&image);
    DrawHTMLText(*e, painter);
    // Painting ends before the pixels are read.
    painter.end();
    const QRectF inner = e->InnerRect();
    // The point lies near the bottom right corner, away from the letter at the start of the page,
    // so it shows background alone.
    EXPECT_EQ(image.pixelColor(qRound(inner.right() - 5), qRound(inner.bottom() - 5)),
              solid ? QColor(Qt::white) : QColor(Qt::green))
        << solid;
  }
}

// The depth is the largest number of elements open at once. A closing tag with nothing open does
// not take it below zero, so two stray ones before a span still give 1. Tags inside a comment do
// not count, a quoted > does not end its tag, and a < followed by a space or a digit opens
// nothing.
TEST_F(RichTextDrawingTest, HtmlNestedTooDeeplyShowsTheErrorMark) {
  struct Case {
    const char* html;
    int depth;
  };
  // Void elements and those the next of their kind closes add no level.
  const Case cases[] = {
      {"<div><div>a</div><div>b</div></div>", 2},
      {"<p>a<p>b<li>c<br><img src='a>b'><hr/>", 0},
      {"<b><i><!-- <div><div><div> -->x</i></b>", 2},
      {"</div></div><span>x</span>", 1},
      {"a < b and <3 <table><tr><td><td>x</table>", 1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(HtmlNestingDepth(QString::fromLatin1(c.html)), c.depth) << c.html;

  const auto nested = [](int levels) {
    QString html = QStringLiteral("<div>").repeated(levels);
    // The text sits in the innermost element, so its ink shows that the layout reached the last
    // level.
    html += QStringLiteral("HHHH");
    html += QStringLiteral("</div>").repeated(levels);
    return html;
  };
  // The limit itself is still drawn; 50,000 levels lie beyond it and must end in the error mark
  // without being laid out.
  for (const int levels : {kMaxHtmlNesting, 50000}) {
    auto label = MakeLabel(100, 60);
    TVisualLabelElement* e = FormattedElement(*label, etfHTML, nested(levels), 40, 20);
    const QImage image = Draw(*label, 300);
    const QRectF inner = e->InnerRect();
    if (levels <= kMaxHtmlNesting) {
      EXPECT_TRUE(e->ErrorsInfo.isEmpty()) << e->ErrorsInfo.toStdString();
      EXPECT_FALSE(InkBounds(image, inner.toRect()).isNull());
      continue;
    }
    EXPECT_EQ(
        e->ErrorsInfo,
        QStringLiteral("HTML: The elements nest deeper than %1 levels.").arg(kMaxHtmlNesting));
    EXPECT_TRUE(IsColor(image, qRound(inner.left() + 3), qRound(inner.top() + 3),
                        QColor(0xC5, 0x2A, 0x1B)));
  }
}

// Converting a double outside the range of int is undefined in C++, so the helpers stop at the
// ends of the range and turn NaN into 0. Halves round away from zero, 2.5 to 3 and -2.5 to -3.
// 2147483647.7 would round to one more than an int holds and stays at the largest.
TEST_F(RichTextDrawingTest, WorkingPagesBeyondAnyLabelAreNone) {
  const double huge = 1e22;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  constexpr int kLargest = std::numeric_limits<int>::max();
  constexpr int kSmallest = std::numeric_limits<int>::min();
  struct Case {
    double value;
    int rounded;
    int truncated;
  };
  const Case cases[] = {
      {2.5, 3, 2},
      {-2.5, -3, -2},
      {huge, kLargest, kLargest},
      {-huge, kSmallest, kSmallest},
      {nan, 0, 0},
      {2147483647.7, kLargest, kLargest},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ClampedRound(c.value), c.rounded) << c.value;
    EXPECT_EQ(ClampedTrunc(c.value), c.truncated) << c.value;
  }

  // One bad dimension is enough to give no page, whichever it is. NaN needs care of its own,
  // because every ordered comparison with it is false and a simple test for too large lets it
  // pass.
  for (const QSizeF& size : {QSizeF(huge, 100), QSizeF(100, huge), QSizeF(nan, 100)}) {
    EXPECT_EQ(RichTextPageSize(size, 300), QSize()) << size.width() << " " << size.height();
    EXPECT_EQ(HtmlPageSize(size, 300), QSize()) << size.width() << " " << size.height();
  }
  EXPECT_EQ(RichTextPageSize(QSizeF(100, 50), nan), QSize());

  // An element of 1e22 mm draws nothing and fails nothing.
  auto label = MakeLabel(100, 60);
  // 1e22 is well within the range of a float, so the size arrives as a finite number and not as
  // infinity.
  TVisualLabelElement* e = FormattedElement(*label, etfRTF, kRunsRtf, 1e22f, 1e22f);
  const QImage image = Draw(*label, 300);
  EXPECT_TRUE(e->ErrorsInfo.isEmpty()) << e->ErrorsInfo.toStdString();
}

}  // namespace
}  // namespace kp
