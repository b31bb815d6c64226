/*
 * Checks how an element's size in millimetres becomes pixel bounds, corner points and drawing
 * paths, and how anchors and fitting to text then change its place. The tests build a label, set
 * its resolution, prepare the element and read the result, so a resolution set later needs the
 * bounds computed again. Resolutions are mostly multiples of 25.4, which makes a millimetre a
 * whole number of pixels and lets the expected figures be worked out by hand. The last tests cover
 * lookup by name and two text helpers, for counter fields and rich text sizes.
 */
#include "RenderTestSupport.h"

#include "foundation/SystemUtils.h"
#include "model/data/DataRec.h"
#include "render/VisualLabelElements.h"

#include <QRegularExpression>

#include <cmath>

namespace kp {
namespace {

class ElementGeometryTest : public RenderTest {};

// Figures of a path and the points of each, as "x,y" rounded to whole pixels.
std::vector<std::vector<QString>> Figures(const QPainterPath& path) {
  // A new list starts at each move, so the number of lists is the number of separate strokes.
  // Taking the last list is valid for the first point too, because a QPainterPath that has
  // elements begins with a move. An empty path gives an empty list.
  std::vector<std::vector<QString>> figures;
  for (int i = 0; i < path.elementCount(); ++i) {
    const QPainterPath::Element e = path.elementAt(i);
    if (e.isMoveTo()) figures.emplace_back();
    figures.back().push_back(QStringLiteral("%1,%2").arg(qRound(e.x)).arg(qRound(e.y)));
  }
  return figures;
}

TEST_F(ElementGeometryTest, BoundsFollowTheResolutionOfEachAxis) {
  auto label = MakeLabel(100, 100);
  TVisualLabelElement* element = AddElement(*label, eltPolygon, 5, 10, 30, 20);
  struct Case {
    double dpiX, dpiY;
    QRectF expected;
  };
  // 254 dpi is 10 pixels per mm, so 5, 10, 30 and 20 mm become 50, 100, 300 and 200. The other
  // rows use a different scale per axis: 127 dpi halves only the horizontal values, and 25.4 by
  // 50.8 gives 1 and 2 pixels per mm.
  const Case cases[] = {{254, 254, QRectF(50, 100, 300, 200)},
                        {127, 254, QRectF(25, 100, 150, 200)},
                        {25.4, 50.8, QRectF(5, 20, 30, 40)}};
  for (const Case& c : cases) {
    // The resolution comes before the two calls below, since the bounds are computed from it and
    // then stored.
    label->Dpi = TDpi(c.dpiX, c.dpiY);
    element->SetSizeAndPositionFromSourceElement();
    element->SetBounds();
    const QRectF b = element->Bounds();
    EXPECT_NEAR(b.left(), c.expected.left(), 0.01) << c.dpiX;
    EXPECT_NEAR(b.top(), c.expected.top(), 0.01) << c.dpiY;
    EXPECT_NEAR(b.width(), c.expected.width(), 0.01) << c.dpiX;
    EXPECT_NEAR(b.height(), c.expected.height(), 0.01) << c.dpiY;
  }
  // Bounds read offset by the label's start point and elements offset; the stored ones not.
  label->StartPoint = QPointF(7, 3);
  // Bounds are not computed again after this, so the offset is added on reading: 7 + 1 = 8 across
  // and 3 + 1 = 4 down.
  label->ElementsOffset = QPointF(1, 1);
  EXPECT_NEAR(element->Bounds().left(), element->StoredBounds().left() + 8, 0.01);
  EXPECT_NEAR(element->Bounds().top(), element->StoredBounds().top() + 4, 0.01);
}

TEST_F(ElementGeometryTest, VerticesCountNegativeLocationsFromTheFarEdgeAndStayInside) {
  auto label = MakeLabel();
  TVisualLabelElement* element = AddElement(*label, eltPolygon, 0, 0, 10, 10);
  TLabelElementPoints& points = element->Source()->Points();
  // Points the element already has would otherwise come first and spoil both the count and the
  // indexes below.
  points.Clear();
  // Locations are fractions of the rectangle. Across, -0.25 counts back from the right edge: 110 -
  // 25 = 85. Down, 0.5 of 40 is 20.
  points.Add(std::make_unique<TLabelElementPoint>(element->Source(), -0.25f, 0.5f));
  // Across, 1.5 would land at 160, and down, -2 would land at 40 - 80 = -40; both lie outside the
  // rectangle.
  points.Add(std::make_unique<TLabelElementPoint>(element->Source(), 1.5f, -2.0f));
  element->DefineVertices(QRectF(10, 0, 100, 40));
  ASSERT_EQ(element->Vertices().size(), 2u);
  EXPECT_DOUBLE_EQ(element->Vertices()[0].x(), 85);
  EXPECT_DOUBLE_EQ(element->Vertices()[0].y(), 20);
  EXPECT_DOUBLE_EQ(element->Vertices()[1].x(), 110);  // clamped to the right edge
  EXPECT_DOUBLE_EQ(element->Vertices()[1].y(), 0);    // clamped to the top edge
}

TEST_F(ElementGeometryTest, RoundedRectangleRadii) {
  struct Case {
    int percent, ratio;
    double rx, ry;
  };
  // At a ratio of 50 both radii are equal. Above 50 only the horizontal one grows, from 20 to 60,
  // and below 50 only the vertical one, from 20 to 40. Zero percent gives no rounding whatever the
  // ratio.
  const Case cases[] = {{10, 50, 20, 20}, {10, 70, 60, 20}, {10, 30, 20, 40}, {0, 70, 0, 0}};
  for (const Case& c : cases) {
    const QPointF r = TVisualLabelElement::RoundRectRadii(c.percent, c.ratio, 200, 100);
    EXPECT_DOUBLE_EQ(r.x(), c.rx) << c.percent << "/" << c.ratio;
    EXPECT_DOUBLE_EQ(r.y(), c.ry) << c.percent << "/" << c.ratio;
  }
}

TEST_F(ElementGeometryTest, PathsOfTheShapes) {
  auto label = MakeLabel(100, 100);
  label->Dpi = TDpi(254, 254);
  // A line lies along the top edge of its rectangle.
  TVisualLabelElement* line = AddElement(*label, eltLine, 5, 10, 30, 1);
  // The thickness does not move the path: it stays at y = 100, the top of the rectangle at 10 mm,
  // and runs from 50 to 350 across.
  line->Source()->SetBorderWidth(0.5f);
  line->PrepareForRender();
  const std::optional<QPainterPath> linePath = line->GetPath(true);
  ASSERT_TRUE(linePath);
  EXPECT_EQ(Figures(*linePath), (std::vector<std::vector<QString>>{{"50,100", "350,100"}}));

  // A zero radius gives a plain rectangle; an empty rectangle gives no path at all.
  TVisualLabelElement* box = AddElement(*label, eltRoundRectangle, 0, 0, 10, 5);
  box->Source()->SetRoundingPercent(0);
  box->PrepareForRender();
  const std::optional<QPainterPath> boxPath = box->GetPath(true);
  ASSERT_TRUE(boxPath);
  EXPECT_EQ(boxPath->boundingRect().toRect(), QRect(0, 0, 100, 50));
  // A point this close to the corner is inside only if the corner is square.
  EXPECT_TRUE(boxPath->contains(QPointF(0.5, 0.5)));
  // The result is an empty optional here, so callers must test it before use.
  EXPECT_FALSE(box->GetPath(QRectF(0, 0, 0, 40), true));

  // The ellipse is enlarged by a pixel to the right and down.
  TVisualLabelElement* ellipse = AddElement(*label, eltEllipse, 0, 0, 10, 10);
  ellipse->PrepareForRender();
  EXPECT_EQ(ellipse->GetPath(true)->boundingRect().toRect(), QRect(0, 0, 101, 101));
}

TEST_F(ElementGeometryTest, PolygonSidesGiveOpenFigures) {
  auto label = MakeLabel(100, 100);
  label->Dpi = TDpi(25.4, 25.4);
  TVisualLabelElement* rect = AddElement(*label, eltPolygon, 0, 0, 10, 10);
  rect->PrepareForRender();
  TLabelElementSides& sides = rect->Source()->Sides();
  ASSERT_EQ(sides.Count(), 4);
  // Vertices are defined afresh for each reading, and GetPath(false) then builds the path from the
  // visible sides only.
  const auto figures = [&] {
    rect->DefineVertices();
    return Figures(*rect->GetPath(false));
  };
  // All visible: one figure from the last corner round to the first again.
  EXPECT_EQ(figures(),
            (std::vector<std::vector<QString>>{{"0,10", "0,0", "10,0", "10,10", "0,10", "0,0"}}));
  // Side 0 is the left one, from 0,10 up to 0,0, and side 2 the right one. Hiding both leaves the
  // top and the bottom, which do not touch and so become two figures. Hiding side 1 next removes
  // the top.
  sides.Items(0)->SetVisible(false);
  sides.Items(2)->SetVisible(false);
  EXPECT_EQ(figures(), (std::vector<std::vector<QString>>{{"0,0", "10,0"}, {"10,10", "0,10"}}));
  sides.Items(1)->SetVisible(false);
  EXPECT_EQ(figures(), (std::vector<std::vector<QString>>{{"10,10", "0,10"}}));
  // The full outline is one closed figure.
  rect->DefineVertices();
  // Three sides are still hidden here, so the full outline pays no regard to visibility.
  EXPECT_EQ(Figures(*rect->GetPath(true)),
            (std::vector<std::vector<QString>>{{"0,0", "10,0", "10,10", "0,10", "0,0"}}));
}

// Unlike an empty rectangle, this gives a path that exists but has no elements. Code that only
// tests the optional will go on with an empty path.
TEST_F(ElementGeometryTest, APolygonWithTooFewSidesKeepsWhatWasAdded) {
  auto label = MakeLabel(100, 100);
  label->Dpi = TDpi(25.4, 25.4);
  TVisualLabelElement* rect = AddElement(*label, eltPolygon, 0, 0, 10, 10);
  rect->PrepareForRender();
  rect->Source()->Sides().Delete(3);
  rect->DefineVertices();
  const std::optional<QPainterPath> path = rect->GetPath(false);
  ASSERT_TRUE(path);
  EXPECT_EQ(path->elementCount(), 0);
}

TEST_F(ElementGeometryTest, FittingToTheTextKeepsTheAnchoredEdge) {
  enum TKept { kCentre, kLeft, kRight };
  struct Case {
    TObjectAnchorType left, right;
    TKept kept;
  };
  // The element starts at 10 mm and is 40 wide. Without anchors its centre must stay at 30, with a
  // fixed left side its left edge at 10, and with a fixed right side its right edge at 50.
  const Case cases[] = {
      {oatNone, oatNone, kCentre}, {oatFixed, oatNone, kLeft}, {oatNone, oatFixed, kRight}};
  for (const Case& c : cases) {
    auto label = MakeLabel(100, 50);
    TDataRec record;
    label->SetDynamicData(&record);
    TVisualLabelElement* element = AddElement(*label, eltPolygon, 10, 5, 40, 10);
    element->Source()->SetFitToTextSize(true);
    element->Source()->SetAnchorLeftType(c.left);
    element->Source()->SetAnchorRightType(c.right);
    element->OutputText = QStringLiteral("Fit");
    label->Dpi = TDpi(96, 96);
    element->PrepareForRender();
    element->ChangeSizeAndPositionByFitToText();
    // The text's width depends on the fonts of the machine, so the expected value is taken from
    // the element: its measured width in mm plus 1.
    const double width = PixelsToMm(element->Text_Calculated_Real_Width(), 96) + 1;
    // Guards against a text measured as nothing, which would give a width of 1 and still pass the
    // next check.
    EXPECT_GT(width, 2);
    EXPECT_NEAR(element->ActualWidth, width, 0.01);
    if (c.kept == kCentre) {
      EXPECT_NEAR(element->ActualLeft + element->ActualWidth / 2, 30, 0.01);
    }
    if (c.kept == kLeft) {
      EXPECT_FLOAT_EQ(element->ActualLeft, 10);
    }
    if (c.kept == kRight) {
      EXPECT_NEAR(element->ActualLeft + element->ActualWidth, 50, 0.01);
    }
  }
}

TEST_F(ElementGeometryTest, AnchoringFollowsObjectsAndIgnoresCycles) {
  auto label = MakeLabel(100, 50);
  label->Dpi = TDpi(25.4, 25.4);
  TVisualLabelElement* object = AddElement(*label, eltPolygon, 10, 5, 20, 10);
  TVisualLabelElement* follower = AddElement(*label, eltPolygon, 50, 5, 10, 10);
  follower->Source()->SetAnchorLeftType(oatObjectRight);
  follower->Source()->SetAnchorLeftObjectID(static_cast<int>(object->Source()->ID()));
  follower->Source()->SetAnchorMargins(TRectF{2, 0, 0, 0});
  // Both are prepared before any anchoring, as the follower's place is worked out from the
  // object's: 10 + 20 + 2 = 32.
  object->PrepareForRender();
  follower->PrepareForRender();

  follower->ChangeSizeAndPositionByAnchors();
  EXPECT_FLOAT_EQ(follower->ActualLeft, 32);  // right of the object plus the margin
  EXPECT_FLOAT_EQ(follower->ActualWidth, 10);
  object->Visible = false;  // a hidden object collapses to its left edge
  follower->ChangeSizeAndPositionByAnchors();
  EXPECT_FLOAT_EQ(follower->ActualLeft, 12);

  // Anchored both ways: a cycle, and neither moves.
  object->Source()->SetAnchorLeftType(oatObjectLeft);
  object->Source()->SetAnchorLeftObjectID(static_cast<int>(follower->Source()->ID()));
  EXPECT_TRUE(TVisualLabelElement::IsCircularDependency(follower, nullptr));
  // Visible again, the object would pull the follower to 32 if the cycle were not noticed, and the
  // object itself would go to 12. Both staying put shows that the anchors were skipped.
  object->Visible = true;
  follower->ChangeSizeAndPositionByAnchors();
  object->ChangeSizeAndPositionByAnchors();
  EXPECT_FLOAT_EQ(follower->ActualLeft, 12);
  EXPECT_FLOAT_EQ(object->ActualLeft, 10);
}

TEST_F(ElementGeometryTest, ElementByNameFindsTheLastOfTheName) {
  auto label = MakeLabel();
  TVisualLabelElement* first = AddElement(*label, eltPolygon, 0, 0, 5, 5);
  TVisualLabelElement* second = AddElement(*label, eltPolygon, 0, 0, 5, 5);
  first->Source()->SetName("Price");
  second->Source()->SetName("price");
  // Case is ignored, so both elements match and the one added later wins. An unknown name gives
  // null.
  EXPECT_EQ(label->GetDesign()->VisualElements->GetElementByName("PRICE"), second);
  EXPECT_EQ(label->GetDesign()->VisualElements->GetElementByName("none"), nullptr);
}

TEST_F(ElementGeometryTest, CounterValueFieldTexts) {
  struct Case {
    const char* text;
    const char* added;
    const char* removed;
  };
  // Adding trims the text and puts the field right after the marker, but leaves a text that
  // already has the field alone. Removing also takes the blank before the field, and an empty text
  // becomes the bare marker.
  const Case cases[] = {
      {"", "#formula#[Counter Calculated Value]", "#formula#"},
      {" #formula#'A' ", "#formula#[Counter Calculated Value] 'A'", "#formula#'A'"},
      {"#formula#x [Counter Calculated Value]", "#formula#x [Counter Calculated Value]",
       "#formula#x"},
  };
  for (const Case& c : cases) {
    // Both functions start from the original text; the removal is not applied to the result of the
    // addition.
    EXPECT_EQ(TVisualLabelElement::AddCounterValueField(c.text), c.added) << c.text;
    EXPECT_EQ(TVisualLabelElement::RemoveCounterValueField(c.text), c.removed) << c.text;
  }
}

TEST_F(ElementGeometryTest, RichTextFontSizesAreScaledForTheWorkingResolution) {
  // The first group holds everything up to the size and the second its digits. The match ends
  // there, so the " x}" after it is missing from the expected result.
  const QRegularExpression pattern(QStringLiteral("(.*?\\\\fs)([0-9]{1,4})"));
  const QRegularExpressionMatch match = pattern.match(QStringLiteral("{\\rtf1 \\fs20 x}"));
  // The size depends on the screen: at 96 dpi, 6000 / 96 = 62.5, which is rounded to 63.
  EXPECT_EQ(
      TVisualLabelElement::RichTextMatchEvaluator(match),
      QStringLiteral("{\\rtf1 \\fs") + QString::number(std::llround(6000.0 / GetScreenDPI())));
  EXPECT_EQ(TVisualLabelElement::RichTextMatchEvaluator(pattern.match("no size")), QString());
}

}  // namespace
}  // namespace kp
