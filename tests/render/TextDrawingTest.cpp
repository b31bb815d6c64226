/*
 * Checks plain, styled and arc text in two ways: by measuring the prepared display text on a
 * surface without a label image, and by drawing a label and looking at where its ink falls.
 * TextElement makes the element, Prepare or Draw settles its display text and calculated font
 * size, and Measure then asks the drawing method for the size needed. A text changed after that
 * has to be passed on to OutputText and prepared again before it is measured. Further tests cover
 * the fonts kept by each thread and their use from several threads at once.
 */
#include "RenderTestSupport.h"

#include "render/TextDrawing.h"

#include <thread>

namespace kp {
namespace {

class TextDrawingTest : public RenderTest {
 protected:
  // A text element of the given size on a 100 × 60 mm label.
  TVisualLabelElement* TextElement(TVisualLabel& label, const QString& text, float width,
                                   float height, float fontSize = 10) {
    TVisualLabelElement* e = AddElement(label, eltPolygon, 5, 5, width, height);
    e->Source()->SetText(text);
    e->Source()->SetFontSize(fontSize);
    return e;
  }
  // The size the element's display text needs when measured at the element's font size.
  static QPointF Measure(TVisualLabelElement& e, double dpi = 96) {
    // The element has to be prepared beforehand: its display text is measured, not its source
    // text. The size returned is in pixels of this surface, so results compare only at the same
    // resolution.
    TMeasureSurface surface(qRound(dpi));
    // Large enough that the short texts of these tests do not wrap; the width measured is that of
    // the whole line.
    QRectF rect(0, 0, 1000, 1000);
    QPointF real;
    // Tags are understood by the styled method alone; the plain one would measure them as letters.
    if (e.Source()->TextFormat() == etfPlainWithTags)
      e.DrawTextGDIPlus_Styled(surface.Painter(), &e.DisplayText(), rect, real, true,
                               e.Source()->FontSize(), QString(), taLeftJustify, taAlignTop);
    else
      e.DrawTextGDIPlus(surface.Painter(), &e.DisplayText(), rect, real, true,
                        e.Source()->FontSize(), QString(), taLeftJustify, taAlignTop);
    return real;
  }
};

TEST_F(TextDrawingTest, AutosizeFitsALongTextInsideItsBox) {
  const double dpi = 300;
  auto label = MakeLabel(100, 60);
  TVisualLabelElement* e = TextElement(
      *label, "Keep refrigerated below five degrees and use within three days of opening", 40, 15);
  e->Source()->SetFontAutoSize(true);
  e->Source()->SetFontAutoSizeType(1);
  e->Source()->SetFontAutoSize_MinSize(4);
  e->Source()->SetFontAutoSize_MaxSize(100);
  const QImage image = Draw(*label, dpi);
  // The size found lies well inside the limits of 4 and 100, so it comes from the search for a fit
  // and not from a limit.
  EXPECT_GT(e->FontSizeCalculated(), 4);
  EXPECT_LT(e->FontSizeCalculated(), 30);
  const QRect ink = InkBounds(image);
  const QRectF box = e->Bounds();
  EXPECT_GE(ink.left(), box.left() - 1);
  EXPECT_GE(ink.top(), box.top() - 1);
  EXPECT_LE(ink.right(), box.right() + 1);
  EXPECT_LE(ink.bottom(), box.bottom() + 1);
  // The text fills most of the box: it wraps into lines that use its height.
  EXPECT_GT(ink.height(), box.height() * 0.6);
  EXPECT_LE(e->Text_Calculated_Height(), box.height() + 1);
}

TEST_F(TextDrawingTest, AutosizeBounds) {
  struct Case {
    const char* text;
    int type;
    float fontSize;
    int minSize, maxSize;
    double expected;  // negative: just below the font size, found by the search
  };
  // The box is 8 × 6 mm. When nothing fits, the result is 1 % below the minimum, not the minimum
  // itself: 6 gives 5.94. An unknown type gives the same kind of result without regard to the
  // text, 5 to 4.95, although "Hi" fits at 10.
  const Case cases[] = {
      {"Hi", 0, 10, 4, 100, 10},                           // fits already: kept exactly
      {"Incomprehensibilities", 1, 10, 6, 100, 6 * 0.99},  // never fits: the minimum less 1 %
      {"Hi", 7, 10, 5, 100, 5 * 0.99},                     // unknown type: the minimum
  };
  for (const Case& c : cases) {
    auto label = MakeLabel(100, 60);
    TVisualLabelElement* e = TextElement(*label, c.text, 8, 6, c.fontSize);
    e->Source()->SetFontAutoSize(true);
    e->Source()->SetFontAutoSizeType(c.type);
    e->Source()->SetFontAutoSize_MinSize(c.minSize);
    e->Source()->SetFontAutoSize_MaxSize(c.maxSize);
    // Preparing the label is enough to calculate the size; nothing has to be painted.
    Prepare(*label, 300);
    // The tolerance is far smaller than the 1 % taken off, so 5.94 and 6 cannot be confused.
    EXPECT_NEAR(e->FontSizeCalculated(), c.expected, 1e-4) << c.text << " " << c.type;
  }
}

TEST_F(TextDrawingTest, LineSpacingStretchesAllButTheLastLine) {
  auto label = MakeLabel(100, 60);
  TVisualLabelElement* e = TextElement(*label, "one\r\ntwo\r\nthree", 80, 40);
  Prepare(*label, 96);
  // The height at normal spacing is taken before the spacing changes, as the figure to compare
  // with.
  const double single = Measure(*e).y();
  e->Source()->SetTextLineSpacing(2);
  // Three paragraphs of one line each: each advances by the plain height.
  EXPECT_NEAR(Measure(*e).y(), single, 0.01);
  e->Source()->SetText("one two three");
  // SetText alone does not reach the display text: the new text goes to OutputText and
  // PrepareForRender makes the display text from it, in this order.
  e->OutputText = "one two three";
  e->PrepareForRender();
  // Back to normal spacing, so that a third of the height measured next is the plain height h of
  // one line.
  e->Source()->SetTextLineSpacing(1);
  TMeasureSurface surface(96);
  QRectF narrow(0, 0, 1, 1000);  // one word per line
  QPointF real;
  e->DrawTextGDIPlus(surface.Painter(), &e->DisplayText(), narrow, real, true, 10, {},
                     taLeftJustify, taAlignTop);
  const double h = real.y() / 3;
  e->Source()->SetTextLineSpacing(2);
  // The rectangle is passed as a variable, so it is set again to give both calls the same start.
  narrow = QRectF(0, 0, 1, 1000);
  // Three lines in one paragraph need 5h at double spacing, against 3h at normal spacing.
  e->DrawTextGDIPlus(surface.Painter(), &e->DisplayText(), narrow, real, true, 10, {},
                     taLeftJustify, taAlignTop);
  // Each line but the last advances by twice the plain height.
  EXPECT_NEAR(real.y(), 2 * h + 2 * h + h, 0.01);
}

TEST_F(TextDrawingTest, AlignmentAndJustification) {
  const double dpi = 200;
  struct Case {
    TAlignment alignment;
    bool justify;
    const char* text;
    bool reachesLeft, reachesRight;
  };
  // The flags tell which edges of the text rectangle the ink reaches. Centred text reaches
  // neither, and justified text reaches both because the gap between its two words is widened.
  const Case cases[] = {
      {taLeftJustify, false, "aa bb", true, false},
      {taRightJustify, false, "aa bb", false, true},
      {taCenter, false, "aa bb", false, false},
      {taLeftJustify, true, "aa bb", true, true},  // a paragraph of one line is stretched
  };
  for (const Case& c : cases) {
    auto label = MakeLabel(100, 60);
    TVisualLabelElement* e = TextElement(*label, c.text, 60, 10);
    e->Source()->SetTextAlignment(c.alignment);
    e->Source()->SetIsTextAlignmentJustify(c.justify);
    // The size stays at 10 points, so a short text cannot grow until it reaches an edge by itself.
    e->Source()->SetFontAutoSize(false);
    const QImage image = Draw(*label, dpi);
    const QRect ink = InkBounds(image);
    const QRectF rect = e->TextRect();
    // An empty rectangle has edges too, and comparing them would say nothing about the alignment.
    ASSERT_FALSE(ink.isNull());
    // Eight pixels are about 1 mm at 200 dpi, room for the side bearing of a letter, while the box
    // is some 472 pixels wide.
    EXPECT_EQ(std::abs(ink.left() - rect.left()) < 8, c.reachesLeft) << c.alignment << c.justify;
    EXPECT_EQ(std::abs(ink.right() - rect.right()) < 8, c.reachesRight) << c.alignment << c.justify;
  }
  // The last line of a longer justified paragraph is not stretched.
  auto label = MakeLabel(100, 60);
  TVisualLabelElement* e = TextElement(*label, "aaaa bbbb cccc dddd eeee ffff gg hh", 25, 30);
  e->Source()->SetTextAlignment(taLeftJustify);
  e->Source()->SetIsTextAlignmentJustify(true);
  e->Source()->SetTextVerticalAlignment(taAlignTop);
  const QImage image = Draw(*label, dpi);
  const QRectF rect = e->TextRect();
  // A line of 10 points is about 28 pixels high at 200 dpi, so a band of 20 pixels at the top
  // holds ink of the first line alone.
  const QRect first = InkBounds(image, QRect(0, rect.top(), image.width(), 20));
  const QRect lastLines = InkBounds(image, QRect(0, rect.bottom() - 25, image.width(), 25));
  EXPECT_NEAR(first.right(), rect.right(), 8);
  EXPECT_LT(lastLines.right(), rect.right() - 20);
}

TEST_F(TextDrawingTest, UnderlineRunsUnderTheGlyphs) {
  const double dpi = 300;
  auto label = MakeLabel(100, 60);
  // The letters have no descenders, so ink well below the plain text can only be the underline.
  TVisualLabelElement* e = TextElement(*label, "ooo", 60, 20, 20);
  e->Source()->SetFontStyle(fsUnderline);
  e->Source()->SetTextVerticalAlignment(taAlignTop);
  const QImage image = Draw(*label, dpi);
  const QRect ink = InkBounds(image);
  // The same element is drawn again without the style, which gives the extent of the glyphs alone.
  e->Source()->SetFontStyle({});
  const QRect plain = InkBounds(Draw(*label, dpi));
  EXPECT_GT(ink.bottom(), plain.bottom() + 2);
  // The line under the glyphs is one solid run across them.
  int row = ink.bottom() - 1;
  // Counts the black pixels of one row, taken one above the lowest ink because the outermost row
  // may be blended with the background.
  int run = 0;
  for (int x = ink.left(); x <= ink.right(); ++x)
    if (IsColor(image, x, row, Qt::black, 100)) ++run;
  // A tenth of the width is left for blended ends and for an underline that starts or stops a
  // little inside the glyphs.
  EXPECT_GT(run, plain.width() * 0.9);
}

// Every painting thread keeps fonts of its own: labels drawn on eight threads at once, and again
// with the fonts kept, are drawn as on one thread.
TEST_F(TextDrawingTest, LabelsDrawnOnEightThreadsAtOnceAreDrawnAsOnOne) {
  const double dpi = 300;
  // The three elements take different paths: plain text, bold text aligned right with Greek and
  // accented letters, and a text whose size is searched for, which needs many font sizes.
  const auto makeLabel = [this] {
    auto label = MakeLabel(100, 60);
    TextElement(*label, "Kestrelpad prints labels on every core", 60, 20, 14);
    TVisualLabelElement* right = TextElement(*label, "Price 3.99 Grüße Ωμέγα", 80, 10, 9);
    right->Source()->SetTextAlignment(taRightJustify);
    right->Source()->SetFontStyle(fsBold);
    TVisualLabelElement* fitted = TextElement(*label, "Fits its box by its size", 30, 8);
    fitted->Source()->SetFontAutoSize(true);
    fitted->Source()->SetFontAutoSizeType(1);
    fitted->Source()->SetFontAutoSize_MinSize(4);
    fitted->Source()->SetFontAutoSize_MaxSize(60);
    return label;
  };
  auto single = makeLabel();
  const QImage expected = Draw(*single, dpi);
  constexpr int kThreads = 8;
  std::vector<std::unique_ptr<TVisualLabel>> labels;
  // The labels are built here, before the threads start, so the threads do nothing but draw and no
  // label is shared between two of them.
  for (int k = 0; k < kThreads; ++k) labels.push_back(makeLabel());
  // Both vectors have their full size before a thread starts. Each thread writes its own element,
  // which needs no lock as long as the vectors do not grow.
  std::vector<QImage> first(kThreads);
  std::vector<QImage> again(kThreads);
  std::vector<std::thread> threads;
  // k is captured by value, because the loop changes it while the threads run; the rest is
  // captured by reference and outlives them through the join below.
  for (int k = 0; k < kThreads; ++k)
    threads.emplace_back([&, k] {
      first[k] = Draw(*labels[k], dpi);
      // The second drawing finds the fonts this thread kept from the first, so a kept font that
      // had been altered in use would show here.
      again[k] = Draw(*labels[k], dpi);
    });
  // The images are read only after every thread has ended.
  for (std::thread& thread : threads) thread.join();
  for (int k = 0; k < kThreads; ++k) {
    EXPECT_TRUE(first[k] == expected) << "thread " << k;
    EXPECT_TRUE(again[k] == expected) << "thread " << k;
  }
}

// A thread's kept font is made again when the font choice changes: a missing family follows the
// new default family.
TEST_F(TextDrawingTest, KeptFontsFollowTheDefaultFamily) {
  const QString missing = QStringLiteral("No Such Family Kp");
  const std::shared_ptr<const TTextFont> before = ThreadTextFont(missing, {}, 10, nullptr);
  ASSERT_TRUE(before);
  EXPECT_EQ(before->Font().family(), kTestFont);
  SetDefaultFontFamily(QStringLiteral("DejaVu Sans Mono"));
  // The arguments and the thread are the same as before, so only the new default can lead to
  // another font.
  const std::shared_ptr<const TTextFont> after = ThreadTextFont(missing, {}, 10, nullptr);
  ASSERT_TRUE(after);
  EXPECT_EQ(after->Font().family(), QStringLiteral("DejaVu Sans Mono"));
  // Widths are those of the new font: a fixed pitch makes "ii" as wide as "WW".
  EXPECT_DOUBLE_EQ(after->Width(QStringLiteral("ii")), after->Width(QStringLiteral("WW")));
  // The first font is still held by its pointer and keeps its own widths after the change.
  EXPECT_LT(before->Width(QStringLiteral("ii")), before->Width(QStringLiteral("WW")));
}

TEST_F(TextDrawingTest, LetterSpacingWidensTheLine) {
  auto label = MakeLabel(100, 60);
  TVisualLabelElement* e = TextElement(*label, "abcdef", 80, 20);
  Prepare(*label, 96);
  const double plain = Measure(*e).x();
  e->Source()->SetTextCharSpacing(4);
  // Six letters have five gaps, so a spacing of 4 adds 20. A gap after the last letter as well
  // would add 24 and fall outside the tolerance.
  EXPECT_NEAR(Measure(*e).x() - plain, 4 * 5, 2);
}

TEST_F(TextDrawingTest, ArcTextStaysInsideItsBox) {
  const double dpi = 200;
  auto label = MakeLabel(100, 60);
  TVisualLabelElement* e = TextElement(*label, "ARC TEXT", 40, 20, 10);
  // 180 degrees bend the line into a half circle, which makes the difference in height between
  // ends and middle large enough to measure.
  e->Source()->SetTextArcAngle(180);
  const QImage image = Draw(*label, dpi);
  const QRect ink = InkBounds(image);
  ASSERT_FALSE(ink.isNull());
  const QRectF box = e->Bounds();
  EXPECT_GE(ink.left(), box.left() - 1);
  EXPECT_LE(ink.right(), box.right() + 1);
  EXPECT_GE(ink.top(), box.top() - 1);
  // The ends of the arc stand lower than its middle.
  const QRect leftEnd = InkBounds(image, QRect(ink.left(), ink.top(), 10, ink.height()));
  const QRect middle = InkBounds(image, QRect(ink.center().x() - 10, ink.top(), 20, ink.height()));
  // y grows downwards, so the larger top is the lower one. Narrow strips are compared, since the
  // bounds of the whole text would hide the curve.
  EXPECT_GT(leftEnd.top(), middle.top() + 10);
}

TEST_F(TextDrawingTest, StyledRunsUseTheirFontsAndColours) {
  auto label = MakeLabel(100, 60);
  TVisualLabelElement* e = TextElement(*label, "ab cd", 80, 20);
  // The text without tags is measured as styled text too, so both widths come from the same method
  // and differ by the bold run alone.
  e->Source()->SetTextFormat(etfPlainWithTags);
  Prepare(*label, 96);
  const double plain = Measure(*e).x();
  e->Source()->SetText("ab <b>cd</b>");
  e->OutputText = e->Source()->Text();
  e->PrepareForRender();
  const double withBold = Measure(*e).x();
  TMeasureSurface surface(96);
  // The metrics are taken for the surface's device, so they are in the same pixels as the measured
  // widths.
  const QFontMetricsF regular(*MakeTextFont(kTestFont, {}, 10), surface.Painter().device());
  const QFontMetricsF bold(*MakeTextFont(kTestFont, fsBold, 10), surface.Painter().device());
  // "ab " is the same in both texts and cancels out; what remains is the difference between bold
  // and regular "cd".
  EXPECT_NEAR(withBold - plain, bold.horizontalAdvance("cd") - regular.horizontalAdvance("cd"),
              0.5);
  EXPECT_GT(withBold, plain);

  // A coloured run and a run in the element's colour; a gradient text brush does not apply.
  auto coloured = MakeLabel(100, 60);
  TVisualLabelElement* c = TextElement(*coloured, "<font color=red>MMM</font> MMM", 80, 20, 20);
  c->Source()->SetTextFormat(etfPlainWithTags);
  c->Source()->SetFontColor1(kBlue);
  c->Source()->SetTextBrushType(ebtGradientLinear);
  // Green is in neither run, so any green pixel would come from the gradient.
  c->Source()->SetFontColor2(0x00FF00);
  c->Source()->SetTextAlignment(taLeftJustify);
  const QImage image = Draw(*coloured, 200);
  const QRect ink = InkBounds(image);
  // The two runs have the same letters, so the centre of the ink falls in the space between them.
  const int middle = ink.center().x();
  int red = 0;
  int blue = 0;
  int other = 0;
  for (int y = ink.top(); y <= ink.bottom(); ++y)
    for (int x = ink.left(); x <= ink.right(); ++x) {
      // A pixel on the wrong side takes off 1,000, so runs with their colours exchanged end far
      // below zero instead of passing on their number of pixels.
      if (IsColor(image, x, y, Qt::red, 30))
        red += x < middle ? 1 : -1000;
      else if (IsColor(image, x, y, Qt::blue, 30))
        blue += x > middle ? 1 : -1000;
      else if (IsColor(image, x, y, Qt::green, 60))
        ++other;
    }
  EXPECT_GT(red, 100);
  EXPECT_GT(blue, 100);
  EXPECT_EQ(other, 0);
}

TEST_F(TextDrawingTest, StyledTextSitsOnTheBottomOfItsRectangle) {
  // The box is about 236 pixels high at 200 dpi, so ink within 25 pixels of one edge shows that
  // the alignment was followed. The letters have no descenders, which leaves a gap between their
  // ink and the bottom even when the line sits on it.
  for (const TVerticalAlignment alignment : {taAlignTop, taAlignBottom}) {
    auto label = MakeLabel(100, 60);
    TVisualLabelElement* e = TextElement(*label, "<b>Low</b> text", 60, 30, 12);
    e->Source()->SetTextFormat(etfPlainWithTags);
    e->Source()->SetTextVerticalAlignment(alignment);
    const QImage image = Draw(*label, 200);
    const QRect ink = InkBounds(image);
    const QRectF box = e->Bounds();
    if (alignment == taAlignBottom) {
      EXPECT_GT(ink.bottom(), box.bottom() - 25);
    } else {
      EXPECT_LT(ink.top(), box.top() + 25);
    }
  }
}

}  // namespace
}  // namespace kp
