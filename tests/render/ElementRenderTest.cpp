/*
 * Draws small labels into white in-memory images and judges the result by single pixels or by the
 * rectangle around all ink. Positions go in as millimetres and are checked as pixels, which is why
 * 254 dpi is used so often: there 1 mm is exactly 10 pixels. Many tests use Draw, which prepares
 * the label and renders its elements in one go. Those that need a larger image, several renderings
 * of one preparation or a look at the painter afterwards call Prepare and then Render themselves,
 * in that order, because Prepare sets the resolution, the label bounds and the content Render
 * works with.
 */
#include "RenderTestSupport.h"

#include "foundation/Exceptions.h"
#include "render/ContentTable.h"
#include "render/GraphicsHelpers.h"

namespace kp {
namespace {

constexpr TColor kBlack = 0x000000;

class ElementRenderTest : public RenderTest {
 protected:
  // Pixels of a length at a resolution.
  static int Px(double mm, double dpi) { return qRound(MmToPixels(mm, dpi)); }
  // A pixel counts as ink when at least one channel is more than 60 away from white, so faint
  // antialiased edges read as blank. The point has to lie inside the image: outside it Qt returns
  // an invalid colour with zero channels, which would pass for ink.
  static bool Inked(const QImage& image, double x, double y) {
    return !IsColor(image, qRound(x), qRound(y), Qt::white, 60);
  }
  // Walks the size of the first image, so the second must be at least as large. The tolerance of
  // 60 per channel keeps small antialiasing differences out of the count.
  static int DifferingPixels(const QImage& a, const QImage& b) {
    int count = 0;
    for (int y = 0; y < a.height(); ++y)
      for (int x = 0; x < a.width(); ++x)
        if (!IsColor(a, x, y, b.pixelColor(x, y), 60)) ++count;
    return count;
  }
};

TEST_F(ElementRenderTest, ARectangleCoversItsBoundsAtEveryResolution) {
  for (const double dpi : {96.0, 203.0, 300.0, 600.0}) {
    auto label = MakeLabel(40, 30);
    SolidFill(*AddElement(*label, eltPolygon, 5, 4, 20, 10), kBlue);
    const QImage image = Draw(*label, dpi);
    const QRect ink = InkBounds(image);
    // The edges rarely fall on whole pixels, hence the tolerance of one: 5 mm at 96 dpi is 18.9
    // pixels.
    EXPECT_NEAR(ink.left(), MmToPixels(5, dpi), 1) << dpi;
    EXPECT_NEAR(ink.top(), MmToPixels(4, dpi), 1) << dpi;
    // QRect::right() is the last column inside the rectangle, so 1 is added to get the outer edge.
    // The box runs from 5 to 5 + 20 = 25 mm across and from 4 to 14 mm down.
    EXPECT_NEAR(ink.right() + 1, MmToPixels(25, dpi), 1) << dpi;
    EXPECT_NEAR(ink.bottom() + 1, MmToPixels(14, dpi), 1) << dpi;
    EXPECT_TRUE(IsColor(image, ink.center().x(), ink.center().y(), Qt::blue)) << dpi;
  }
}

TEST_F(ElementRenderTest, ShapesFillTheirOutlinesOnly) {
  const double dpi = 254;  // 10 pixels per millimetre
  auto label = MakeLabel(100, 30);
  TVisualLabelElement* rounded = AddElement(*label, eltRoundRectangle, 0, 0, 20, 10);
  rounded->Source()->SetRoundingPercent(20);
  TVisualLabelElement* ellipse = AddElement(*label, eltEllipse, 25, 0, 20, 10);
  TVisualLabelElement* triangle = AddElement(*label, eltPolygon, 50, 0, 20, 10);
  triangle->Source()->SetPolygonType(posTri);
  TVisualLabelElement* star = AddElement(*label, eltPolygon, 75, 0, 20, 20);
  star->Source()->SetPolygonType(posStar);
  TVisualLabelElement* pie = AddElement(*label, eltPie, 0, 12, 16, 16);
  // Angle 0 points to the right and a positive sweep runs clockwise on the image. With the pie's
  // box at 0..160 by 120..280 pixels and its centre at (80, 200), a sweep of 0 to 90 fills the
  // lower right quarter, so (110, 230) is ink while (110, 170) and (50, 230) stay blank.
  pie->Source()->SetStartAngle(0);
  pie->Source()->SetSweepAngle(90);
  for (TVisualLabelElement* e : {rounded, ellipse, triangle, star, pie}) SolidFill(*e, kRed);
  const QImage image = Draw(*label, dpi);
  // Points are in image pixels, ten times the millimetres above: the ellipse placed at 25 mm and
  // 20 mm wide has its centre at x = 350. The corner probes tell a real outline from a filled
  // bounding box.
  struct Probe {
    const char* what;
    double x, y;
    bool inked;
  };
  const Probe probes[] = {
      {"rounded centre", 100, 50, true},       {"rounded corner", 3, 3, false},
      {"rounded edge", 100, 2, true},          {"ellipse centre", 350, 50, true},
      {"ellipse corner", 255, 5, false},       {"ellipse left", 253, 50, true},
      {"triangle apex", 600, 5, true},         {"triangle top-left", 505, 5, false},
      {"triangle bottom-left", 505, 95, true}, {"star centre", 850, 100, true},
      {"star corner", 760, 15, false},         {"pie lower right", 110, 230, true},
      {"pie upper right", 110, 170, false},    {"pie lower left", 50, 230, false},
  };
  for (const Probe& p : probes) EXPECT_EQ(Inked(image, p.x, p.y), p.inked) << p.what;
}

TEST_F(ElementRenderTest, TurnAndMirrorAboutTheElementCentre) {
  const double dpi = 254;
  // A right triangle filling the lower left half of its box.
  const auto draw = [&](int flip, float angle) {
    // A new label for each call, so no flip or angle carries over from one case to the next.
    auto label = MakeLabel(40, 40);
    TVisualLabelElement* e = AddElement(*label, eltPolygon, 10, 10, 20, 20);
    e->Source()->SetPolygonType(posUser);
    TLabelElementPoints& points = e->Source()->Points();
    TLabelElementSides& sides = e->Source()->Sides();
    // The element's present outline is emptied first, leaving just the three corners added below.
    points.Clear();
    sides.Clear();
    // Corners are fractions of the element's box, not millimetres: (0, 0) is its top left and (1,
    // 1) its bottom right. Each point gets a side of its own, so the last side closes the
    // triangle.
    for (const QPointF p : {QPointF(0, 0), QPointF(0, 1), QPointF(1, 1)}) {
      points.Add(std::make_unique<TLabelElementPoint>(e->Source(), p.x(), p.y()));
      sides.AddNew();
    }
    e->Source()->SetFlipType(flip);
    e->Source()->SetAngle(angle);
    SolidFill(*e, kBlue);
    return Draw(*label, dpi);
  };
  struct Case {
    int flip;
    bool left, right, top, bottom;
  };
  // Probes near the middle of each side of the box (100..300 pixels).
  const Case cases[] = {{0, true, false, false, true},
                        {4, false, true, false, true},
                        {6, true, false, true, false},
                        {2, false, true, true, false}};
  for (const Case& c : cases) {
    const QImage image = draw(c.flip, 0);
    EXPECT_EQ(Inked(image, 110, 200), c.left) << c.flip;
    EXPECT_EQ(Inked(image, 290, 200), c.right) << c.flip;
    EXPECT_EQ(Inked(image, 200, 110), c.top) << c.flip;
    EXPECT_EQ(Inked(image, 200, 290), c.bottom) << c.flip;
  }
  // Mirrored and turned by 30 degrees is the mirror image of the element turned by -30.
  const QImage mirroredTurned = draw(4, 30);
  // Holds only if the element is mirrored first and turned afterwards; in the other order the
  // angle would change its sign. The box is centred in the 40 × 40 mm label, so mirroring the
  // whole image maps the box onto itself. Up to 400 of the 160000 pixels may differ, which leaves
  // room for rounding along the slanted edges.
  const QImage turnedBack = draw(0, -30).mirrored(true, false);
  EXPECT_LT(DifferingPixels(mirroredTurned, turnedBack), 400);
  // Mirrored both ways and turned by 30 is the element turned by 210.
  EXPECT_LT(DifferingPixels(draw(2, 30), draw(0, 210)), 400);
  // A quarter turn of a wide box makes it tall about the same centre.
  auto label = MakeLabel(40, 40);
  // The bar's centre is at 10 + 20 / 2 = 20 mm across and 18 + 4 / 2 = 20 mm down, so the quarter
  // turn leaves it at pixel (200, 200) and swaps 200 × 40 pixels for 40 × 200.
  TVisualLabelElement* bar = AddElement(*label, eltPolygon, 10, 18, 20, 4);
  bar->Source()->SetAngle(90);
  SolidFill(*bar, kBlue);
  const QRect ink = InkBounds(Draw(*label, dpi));
  EXPECT_NEAR(ink.width(), 40, 2);
  EXPECT_NEAR(ink.height(), 200, 2);
  EXPECT_NEAR(ink.center().x(), 200, 2);
}

TEST_F(ElementRenderTest, ElementsAreClippedToTheRoundedLabelWithItsBleed) {
  const double dpi = 254;
  auto label = MakeLabel(40, 30);
  label->Designs().First()->ActualPrintSettings().SetHorizontalRadius(5);
  label->Designs().First()->ActualPrintSettings().SetVerticalRadius(5);
  // Bleed widens the clip on the left by 2 mm, or 20 pixels. With the start point at 50 the
  // visible range becomes 30..450, so x = 40 is drawn and x = 20 is not.
  label->PrintSettingsForPrint().BleedOffset.Left = 2;
  label->StartPoint = QPointF(50, 50);
  // The element reaches past the label on both sides, from -4 to 44 mm or pixels 10 to 490. At x =
  // 20 and x = 460 it is therefore the clip, not the element's own edge, that keeps the image
  // white.
  SolidFill(*AddElement(*label, eltPolygon, -4, 0, 48, 30), kBlue);
  Prepare(*label, dpi);
  // Draw would make an image of just the label's 400 × 300 pixels; this one is larger so that the
  // area around the shifted label can be probed too.
  QImage image = NewImage(QSize(500, 400), dpi);
  QPainter painter(&image);
  for (TVisualLabelElement* e : *label->GetDesign()->VisualElements)
    e->Render(painter, label->StartPoint, label->ElementsOffset, {});
  painter.end();
  EXPECT_TRUE(Inked(image, 250, 200));   // inside the label
  EXPECT_TRUE(Inked(image, 40, 200));    // in the left bleed
  EXPECT_FALSE(Inked(image, 20, 200));   // beyond the bleed
  EXPECT_FALSE(Inked(image, 452, 52));   // the rounded top-right corner
  EXPECT_TRUE(Inked(image, 440, 200));   // the right edge
  EXPECT_FALSE(Inked(image, 460, 200));  // right of the label (no right bleed)
}

TEST_F(ElementRenderTest, BordersLieInsideTheOutline) {
  const double dpi = 300;  // 1 mm is 11.8 pixels
  for (const TElementType type : {eltPolygon, eltEllipse, eltRoundRectangle}) {
    auto label = MakeLabel(40, 40);
    TVisualLabelElement* e = AddElement(*label, type, 10, 10, 20, 20);
    e->Source()->SetBorderType(ebtSolid);
    e->Source()->SetBorderColor1(kBlack);
    e->Source()->SetBorderWidth(1);
    const QImage image = Draw(*label, dpi);
    // The left edge is at 118.1 pixels, so a border inside the outline covers about 118 to 130:
    // 119 and 128 are black, 116 and 132 are blank. A pen centred on the edge would cover 112 to
    // 124 and fail at both 116 and 128.
    const int left = Px(10, dpi);
    // On the middle row all three shapes touch the left side of their box, so the same probes fit
    // the ellipse and the rounded rectangle as well.
    const int middle = Px(20, dpi);
    EXPECT_FALSE(Inked(image, left - 2, middle)) << type;
    EXPECT_TRUE(IsColor(image, left + 1, middle, Qt::black)) << type;
    EXPECT_TRUE(IsColor(image, left + 10, middle, Qt::black)) << type;
    EXPECT_FALSE(Inked(image, left + 14, middle)) << type;
  }
}

TEST_F(ElementRenderTest, DashedBorderDashesFollowTheLabelSize) {
  // 1 pixel per millimetre: a label of 400 × 200 pixels, dash unit (400 + 200) × 0.01 / 2 = 3.
  auto label = MakeLabel(400, 200);
  TVisualLabelElement* e = AddElement(*label, eltPolygon, 50, 50, 300, 100);
  e->Source()->SetBorderType(ebtHatch);
  e->Source()->SetBorderDashStyle(DashStyleDash);
  e->Source()->SetBorderDotWidth(0.01f);
  e->Source()->SetBorderWidth(2);
  e->Source()->SetBorderColor1(kBlack);
  const QImage image = Draw(*label, 25.4);
  // Each entry holds whether the run is ink and how many pixels long it is. Row 51 is inside the
  // border, which covers rows 50 and 51, and the range 60..339 stays clear of the corners at 50
  // and 350.
  std::vector<std::pair<bool, int>> runs;  // along the top edge, inside the border
  for (int x = 60; x < 340; ++x) {
    const bool ink = IsColor(image, x, 51, Qt::black, 100);
    if (runs.empty() || runs.back().first != ink) runs.push_back({ink, 0});
    ++runs.back().second;
  }
  // Without this a solid or absent border would give a single run, and the loop below would pass
  // having checked nothing.
  ASSERT_GT(runs.size(), 10u);
  // The first and last runs are cut off by the scanned range and are left out. In between, a dash
  // is three units and a gap one: 9 and 3 pixels.
  for (std::size_t i = 1; i + 1 < runs.size(); ++i)
    EXPECT_NEAR(runs[i].second, runs[i].first ? 9 : 3, 1) << i;
}

TEST_F(ElementRenderTest, HiddenElementsDrawOnlyWithAWarningOrAnError) {
  auto label = MakeLabel(40, 20);
  TVisualLabelElement* e = AddElement(*label, eltPolygon, 0, 0, 40, 20);
  SolidFill(*e, kBlue);
  e->Source()->SetText("x");
  label->IsPreview = true;
  const double dpi = 96;
  Prepare(*label, dpi);
  // Cleared after the set-up, so that the check further down tells whether drawing itself marks
  // the label as changed.
  label->SetModified(false);
  // Renders again from the one preparation above, on a fresh white image each time, so a state set
  // between two calls shows up without traces of the earlier drawing.
  const auto render = [&] {
    QImage image = NewImage(label->Bounds().size().toSize(), dpi);
    QPainter painter(&image);
    e->Render(painter, label->StartPoint, label->ElementsOffset, {});
    return image;
  };
  e->Visible = false;
  EXPECT_TRUE(InkBounds(render()).isNull());
  label->SetShowHiddenElements(true);
  EXPECT_TRUE(IsColor(render(), 75, 10, Qt::blue));
  label->SetShowHiddenElements(false);
  // The element is still invisible and hidden elements are switched off again, so the warning
  // alone brings it back, in its own blue.
  e->WarningsInfo = "<NoDataToDisplayInElement>";
  EXPECT_TRUE(IsColor(render(), 75, 10, Qt::blue));

  // An error: the red box over the outline with the text in white, outside edit mode only.
  e->WarningsInfo.clear();
  e->ErrorsInfo = "Wrong data for this element";
  const QImage marked = render();
  EXPECT_TRUE(IsColor(marked, 2, 2, QColor(0xC5, 0x2A, 0x1B), 10));
  EXPECT_FALSE(InkBounds(marked).isNull());
  // The element spans the whole label, so white pixels here come from the error text rather than
  // from bare paper.
  int white = 0;
  for (int y = 0; y < marked.height(); ++y)
    for (int x = 0; x < marked.width(); ++x)
      if (IsColor(marked, x, y, Qt::white, 30)) ++white;
  EXPECT_GT(white, 50);
  // The text of the error box gets a calculated size between 4 and 100, with 1% of slack at the
  // lower end, while the element's own font size stays as it was.
  EXPECT_GE(e->FontSizeCalculated(), 4 * 0.99);
  EXPECT_LE(e->FontSizeCalculated(), 100);
  EXPECT_EQ(e->Source()->BrushColor1(), kBlue);  // the element's own look is back
  EXPECT_EQ(e->Source()->FontSize(), 8);
  EXPECT_FALSE(label->Modified());
  // The error is still set, yet in edit mode the corner shows the element's own fill instead of
  // the red box.
  label->EditMode = true;
  EXPECT_TRUE(IsColor(render(), 2, 2, Qt::blue));
}

TEST_F(ElementRenderTest, AFailingElementLeavesThePainterAsItWas) {
  // Stands in for an element whose content cannot be drawn: Render has to cope with the exception
  // thrown from inside it.
  RegisterElementContentDrawer(eltCounter, [](TVisualLabelElement&, QPainter&) {
    throw TException(QStringLiteral("drawing failed"));
  });
  auto label = MakeLabel(40, 20);
  TVisualLabelElement* failing = AddElement(*label, eltCounter, 0, 0, 10, 10);
  // The angle gives Render a rotation to undo. An unturned element could leave the transform
  // untouched and the identity check below would prove little.
  failing->Source()->SetAngle(45);
  TVisualLabelElement* next = AddElement(*label, eltPolygon, 20, 5, 10, 10);
  SolidFill(*next, kBlue);
  const double dpi = 254;
  Prepare(*label, dpi);
  QImage image = NewImage(label->Bounds().size().toSize(), dpi);
  QPainter painter(&image);
  // The exception does not reach the caller, and the returned text is empty.
  EXPECT_EQ(failing->Render(painter, QPointF(), QPointF(), {}), QString());
  EXPECT_TRUE(painter.worldTransform().isIdentity());
  EXPECT_FALSE(painter.hasClipping());
  // Drawn with the same painter. A leftover rotation or clip would move or cut this square, which
  // must land at (200, 50) and be 100 pixels wide.
  next->Render(painter, QPointF(), QPointF(), {});
  painter.end();
  // The drawer is registered through a free function, not on the label, so the throwing one is
  // replaced here before other tests draw. The checks above are EXPECTs, which let the test run on
  // to this line after a failure.
  RegisterElementContentDrawer(eltCounter, nullptr);
  const QRect ink = InkBounds(image);
  EXPECT_NEAR(ink.left(), 200, 1);
  EXPECT_NEAR(ink.top(), 50, 1);
  EXPECT_NEAR(ink.width(), 100, 2);
}

TEST_F(ElementRenderTest, AHalfTurnedLabelLeavesTheTransformAsItWas) {
  const double dpi = 254;
  auto label = MakeLabel(40, 20);
  SolidFill(*AddElement(*label, eltPolygon, 0, 0, 10, 5), kBlue);
  Prepare(*label, dpi);
  QImage image = NewImage(label->Bounds().size().toSize(), dpi);
  QPainter painter(&image);
  TLabelRotateData turn;
  turn.IsRotate = true;
  turn.Angle = -180;
  // A half turn about the origin sends (x, y) to (-x, -y), outside the image, and the shift by the
  // label's size brings it back. The element at 0..100 by 0..50 pixels ends up at 300..400 by
  // 150..200.
  turn.ShiftX = static_cast<float>(label->Bounds().width());
  turn.ShiftY = static_cast<float>(label->Bounds().height());
  const QTransform before = painter.worldTransform();
  label->GetDesign()->VisualElements->First()->Render(painter, QPointF(), QPointF(), turn);
  // Compared with a tolerance, as undoing a rotation may leave tiny rounding errors in the matrix.
  EXPECT_TRUE(qFuzzyCompare(painter.worldTransform(), before));
  painter.end();
  const QRect ink = InkBounds(image);  // the top-left element lands bottom-right
  EXPECT_NEAR(ink.right() + 1, 400, 1);
  EXPECT_NEAR(ink.bottom() + 1, 200, 1);
  EXPECT_NEAR(ink.width(), 100, 2);
}

TEST_F(ElementRenderTest, ALineIsNotClippedToItsOwnRectangle) {
  const double dpi = 254;
  auto label = MakeLabel(40, 20);
  TVisualLabelElement* line = AddElement(*label, eltLine, 5, 10, 30, 1);
  line->Source()->SetBorderType(ebtSolid);
  // The 2 mm pen is 20 pixels thick around y = 100 and covers 90 to 110, while the element's box
  // starts at 100. Clipping to that box would cut off the upper half of the line.
  line->Source()->SetBorderWidth(2);
  const QRect ink = InkBounds(Draw(*label, dpi));
  EXPECT_NEAR(ink.top(), 90, 1);  // the pen is centred on the top edge
  EXPECT_NEAR(ink.bottom() + 1, 110, 1);
  EXPECT_NEAR(ink.left(), 50, 1);
  EXPECT_NEAR(ink.right() + 1, 350, 1);
}

}  // namespace
}  // namespace kp

namespace kp {
namespace {

class ElementBackgroundTest : public RenderTest {};

TEST_F(ElementBackgroundTest, FillColoursAndOpacity) {
  // Half of 255 is 127.5, and the fraction is dropped rather than rounded up.
  EXPECT_EQ(OpacityToAlpha(50), 127);
  EXPECT_EQ(OpacityToAlpha(100), 255);
  auto label = MakeLabel(40, 20);
  TVisualLabelElement* e = AddElement(*label, eltPolygon, 0, 0, 20, 20);
  e->Source()->SetBrushType(ebtHatch);
  e->Source()->SetBrushHatchStyle(HatchStyleHorizontal);
  e->Source()->SetBrushColor1(kBlue);
  e->Source()->SetBrushColor2(kRed);
  e->BackgroundColor = 0x00FF00;  // a colour set by the content replaces the first colour only
  Prepare(*label, 96);
  QImage image = NewImage(label->Bounds().size().toSize(), 96);
  QPainter painter(&image);
  e->Render(painter, QPointF(), QPointF(), {});
  painter.end();
  int green = 0;
  int red = 0;
  // Eight rows in sequence hold exactly one period of the pattern wherever it starts, so one row
  // shows the line colour and seven the ground.
  for (int y = 10; y < 18; ++y) {
    if (IsColor(image, 20, y, Qt::green, 20)) ++green;
    if (IsColor(image, 20, y, Qt::red, 20)) ++red;
  }
  EXPECT_EQ(green, 1);  // one line of the 8 × 8 pattern
  EXPECT_EQ(red, 7);
}

TEST_F(ElementBackgroundTest, PicturesAndTheirPlaceholder) {
  const double dpi = 25.4;  // 1 pixel per millimetre
  auto label = MakeLabel(120, 120);
  TVisualLabelElement* e = AddElement(*label, eltPolygon, 10, 10, 100, 100);
  QImage picture(50, 50, QImage::Format_ARGB32);
  picture.fill(Qt::blue);
  e->Source()->BackgroundImage_StaticBinary().SetGPImage(picture);
  e->Source()->SetBackgroundImageFillType(bftFit);
  // The margins are percentages. Left and top take 10% of 100 pixels, so the picture starts at 20;
  // right and bottom take 10% of the 90 that remain, so it ends at 110 - 9 = 101.
  e->Source()->SetBackgroundImageMargins(TRectF{10, 10, 10, 10});
  const QRect ink = InkBounds(Draw(*label, dpi));
  EXPECT_NEAR(ink.left(), 20, 1);  // margins of the remaining width for right and bottom
  EXPECT_NEAR(ink.top(), 20, 1);
  EXPECT_NEAR(ink.right() + 1, 101, 1);
  EXPECT_NEAR(ink.bottom() + 1, 101, 1);

  // A picture loaded when printing that did not come: the silver cross hatch.
  e->Source()->BackgroundImage_StaticBinary().Clear();
  e->Source()->SetBackgroundImage_LoadDynamicImage(true);
  // Outside a preview the hatch stands alone, which the zero count of other colours below relies
  // on.
  label->IsPreview = false;
  const QImage missing = Draw(*label, dpi);
  int silver = 0;
  int other = 0;
  // Keeps to the inner 80 × 80 pixels of the element, where anything that is neither silver nor
  // white counts as a stray colour.
  for (int y = 20; y < 100; ++y)
    for (int x = 20; x < 100; ++x) {
      if (IsColor(missing, x, y, QColor(0xC0, 0xC0, 0xC0), 10))
        ++silver;
      else if (!IsColor(missing, x, y, Qt::white, 10))
        ++other;
    }
  EXPECT_GT(silver, 1000);
  EXPECT_EQ(other, 0);
  label->IsPreview = true;  // a preview adds the orange crossed-out picture
  const QImage preview = Draw(*label, dpi);
  int orange = 0;
  for (int y = 10; y < 110; ++y)
    for (int x = 10; x < 110; ++x)
      if (IsColor(preview, x, y, QColor(0xFB, 0x8C, 0x00), 30)) ++orange;
  EXPECT_GT(orange, 100);
}

}  // namespace
}  // namespace kp
