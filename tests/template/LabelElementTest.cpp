/*
 * Exercises elements in memory, without files: the defaults, the rules in the setters, the points
 * and sides built for each kind, the order in the list, and Assign. Setters tell the owning label
 * about a change, and a test that counts these reports calls Record(label) first, after adding its
 * elements, so that the adding is not counted. Points and sides are derived state: changing the
 * kind, the star's tips or its depth rebuilds them, except for a user polygon and for kinds
 * without corners of their own. BeginUpdate and EndUpdate suspend the reports of one element and
 * its parts.
 */
#include "TemplateTestSupport.h"

#include <QImage>

#include <cmath>
#include <limits>

namespace kp {
namespace {

// A plain pair, so that expected corners can be written as brace lists.
struct TXY {
  float x;
  float y;
};

// Keeps the order of the element's list, which the comparisons by index depend on.
std::vector<TXY> PointsOf(const TLabelElement& element) {
  std::vector<TXY> points;
  for (const TLabelElementPoint* p : element.Points())
    points.push_back({p->LocationX(), p->LocationY()});
  return points;
}

// Compares the points by index, so their order is part of the expectation, and also asks for one
// visible side per point. It does not suit an arc, which has one side and no points.
void ExpectPoints(const TLabelElement& element, const std::vector<TXY>& expected,
                  const char* what) {
  const std::vector<TXY> actual = PointsOf(element);
  // Returns from this helper only; the calling test goes on. The loop below needs equal sizes to
  // index both lists.
  ASSERT_EQ(actual.size(), expected.size()) << what;
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_FLOAT_EQ(actual[i].x, expected[i].x) << what << " point " << i;
    EXPECT_FLOAT_EQ(actual[i].y, expected[i].y) << what << " point " << i;
  }
  ASSERT_EQ(element.Sides().Count(), static_cast<int>(expected.size())) << what;
  for (const TLabelElementSide* side : element.Sides()) EXPECT_TRUE(side->Visible()) << what;
}

// Each test gets a new label. design() relies on a fresh label already having one design, and Add
// appends to that design.
class ElementTest : public TemplateTest {
 protected:
  TDesign& design() { return *label.Designs().First(); }
  TLabelElement& Add(TElementType type = eltPolygon) { return *AddElement(design(), type); }

  TLabelTemplate label;
};

TEST_F(ElementTest, NewElementDefaults) {
  // Set before the element is built, because the constructor is what must pick the name up.
  SetDefaultFontName("DejaVu Sans");
  // Built with an owner but not added to the design's list; the owner alone is enough for the
  // points to be built.
  TLabelElement element(&design());
  EXPECT_EQ(element.Owner(), &design());
  EXPECT_EQ(element.ElementType(), eltPolygon);
  EXPECT_EQ(element.PolygonType(), posRect);
  ExpectPoints(element, {{0, 0}, {1, 0}, {1, 1}, {0, 1}}, "rectangle");
  EXPECT_EQ(element.Width(), 1.0f);
  EXPECT_EQ(element.Height(), 1.0f);
  EXPECT_EQ(element.FontName(), "DejaVu Sans");
  EXPECT_EQ(element.FontSize(), 8.0f);
  EXPECT_EQ(element.FontAutoSize_MinSize(), 1);
  EXPECT_EQ(element.FontAutoSize_MaxSize(), 400);
  EXPECT_EQ(element.BorderType(), ebtSolid);
  EXPECT_EQ(element.BorderColor1(), 0u);
  EXPECT_EQ(element.BorderWidth(), 0.5f);
  EXPECT_EQ(element.BorderDashStyle(), DashStyleDash);
  EXPECT_EQ(element.BorderDotWidth(), 0.005f);
  EXPECT_EQ(element.BrushType(), ebtClear);
  EXPECT_EQ(element.BrushColor1(), 0xFFFFFFu);
  EXPECT_EQ(element.TextAlignment(), taCenter);
  EXPECT_EQ(element.TextVerticalAlignment(), taVerticalCenter);
  EXPECT_EQ(element.PaddingAlignment(), taRightJustify);
  EXPECT_EQ(element.TextLineSpacing(), 1.0f);
  EXPECT_EQ(element.TextOpacity(), 100);
  EXPECT_EQ(element.BackgroundImageFillType(), bgftFitProportional);
  // For the barcode options -1 means "not set", which is different from 0, a value an option can
  // really have.
  EXPECT_EQ(element.BarcodeOption1(), -1);
  EXPECT_EQ(element.BarcodeDotSize(), -1.0f);
  EXPECT_EQ(element.BarcodeGS1_AINotation(), 2);
  EXPECT_EQ(element.BarcodeECI(), -1);
  EXPECT_EQ(element.Barcode2DComponentType(), -1);
  // The marker alone is the form of an empty formula.
  EXPECT_EQ(element.Barcode2DComponentData(), "#formula#");
  EXPECT_EQ(element.ConditionalVisibilityFormula(), "#formula#");
  EXPECT_EQ(element.RoundingPercent(), 10);
  EXPECT_EQ(element.RoundingRatioPercent(), 50);
  EXPECT_EQ(element.SweepAngle(), 270);
  EXPECT_EQ(element.StarPoints(), 9);
  EXPECT_EQ(element.StarDepth(), 70);
  EXPECT_EQ(element.ContentType(), ctText);
  EXPECT_FALSE(element.BackgroundImage_StaticBinary().HasImage());
  EXPECT_TRUE(element.FormControlProps().IsButtonCloseForm());
  EXPECT_EQ(element.FormControlProps().ButtonOnClickScript(), "#javascript#");
  EXPECT_EQ(element.RecordDetailsSettings().StartFromRecord(), 1);
  EXPECT_TRUE(element.CounterSettings().IsSettingsDefaults());

  // Without a design an element builds no points and reports nothing.
  TLabelElement loose(nullptr);
  EXPECT_EQ(loose.Points().Count(), 0);
  // Without an owner there is no label to report to, and the setter must cope with that.
  loose.SetWidth(4);
  loose.CheckAndFixPointsAndSides();
  EXPECT_EQ(loose.Points().Count(), 0);
}

// The setters correct what they are given instead of refusing it: sizes have a minimum of 1, a
// blank font name becomes Arial, and a blank script becomes its bare marker.
TEST_F(ElementTest, SettersWithRules) {
  TLabelElement& element = Add();
  // Placed after Add, so that the counts below start at zero.
  Record(label);

  element.SetWidth(0.3f);  // differs from 1, so it reports, and stores the minimum
  EXPECT_EQ(element.Width(), 1.0f);
  EXPECT_EQ(reports.size(), 1u);
  // Equal to the stored value, so nothing is reported. The test for a change looks at the value
  // passed in, which is why 0.3 did report although the width stayed 1.
  element.SetWidth(1);
  EXPECT_EQ(reports.size(), 1u);
  element.SetHeight(-2);
  EXPECT_EQ(element.Height(), 1.0f);
  element.SetHeight(12.5f);
  EXPECT_EQ(element.Height(), 12.5f);

  element.SetFontName("   ");
  EXPECT_EQ(element.FontName(), "Arial");
  element.SetFontName("Courier");
  EXPECT_EQ(element.FontName(), "Courier");

  element.SetAngle(45);
  EXPECT_EQ(element.Angle(), 45.0f);
  element.SetElementType(eltFormControl);
  EXPECT_EQ(element.Angle(), 0.0f);  // whatever is stored
  element.SetAngle(30);
  element.SetElementType(eltPolygon);
  EXPECT_EQ(element.Angle(), 0.0f);  // the form control stored 0

  // The content type is not set by hand; it follows from the marker at the start of the text, and
  // text without a marker is plain.
  element.SetText("#formula#[Price]*2");
  EXPECT_EQ(element.ContentType(), ctFormula);
  // A change of text reports more than the element itself: the fields it uses may have changed
  // too.
  EXPECT_EQ(reports.back(), lctData | lctData_Element | lctData_Element_Fields);
  element.SetText("#textWithFormulas#{[A]}");
  EXPECT_EQ(element.ContentType(), ctTextWithFormulas);
  element.SetText("plain");
  EXPECT_EQ(element.ContentType(), ctText);

  element.FormControlProps().SetButtonOnClickScript("  ");
  EXPECT_EQ(element.FormControlProps().ButtonOnClickScript(), "#javascript#");
  element.FormControlProps().SetButtonOnClickScript("#pascal#begin end;");
  EXPECT_EQ(element.FormControlProps().ButtonOnClickScript(), "#pascal#begin end;");
}

// For a line, Height() gives the border width, so the height of 5 does not show and the minimum of
// 1 does not apply. A negative border width gives 0.
TEST_F(ElementTest, LineHeightIsItsBorderWidth) {
  TLabelElement& line = Add(eltLine);
  line.SetHeight(5);
  line.SetBorderWidth(0.5f);
  EXPECT_EQ(line.Height(), 0.5f);
  line.SetBorderWidth(0);
  EXPECT_EQ(line.Height(), 0.0f);
  line.SetBorderWidth(-1);
  EXPECT_EQ(line.Height(), 0.0f);

  line.SetBorderWidth(0.3f);
  TLabelElement copy(&design());
  copy.Assign(line);
  copy.SetElementType(eltPolygon);  // the stored height shows again
  // 0.3 is below the minimum that SetHeight keeps, so Assign and the change of kind must leave the
  // stored height as it is.
  EXPECT_EQ(copy.Height(), 0.3f);
}

TEST_F(ElementTest, DefaultPointsOfEachKind) {
  struct Case {
    const char* what;
    TPolygonType polygon;
    std::vector<TXY> points;
  };
  // The hexagon stays last on purpose of the checks after the loop, which expect its six points.
  const Case cases[] = {
      {"rectangle", posRect, {{0, 0}, {1, 0}, {1, 1}, {0, 1}}},
      {"triangle", posTri, {{0.5f, 0}, {1, 1}, {0, 1}}},
      {"rhombus", posRhomb, {{0, 0.5f}, {0.5f, 0}, {1, 0.5f}, {0.5f, 1}}},
      {"pentagon", posPent, {{0, 0.5f}, {0.5f, 0}, {1, 0.5f}, {-0.25f, 1}, {0.25f, 1}}},
      {"hexagon", posHex, {{0, 0.5f}, {0.25f, 0}, {-0.25f, 0}, {1, 0.5f}, {-0.25f, 1}, {0.25f, 1}}},
  };
  TLabelElement& element = Add();
  for (const Case& c : cases) {
    // Switches to another kind first, so that each case is a real change. Without it the first
    // case would set the rectangle the element already has and prove nothing about rebuilding.
    element.SetPolygonType(posStar);
    element.SetPolygonType(c.polygon);
    ExpectPoints(element, c.points, c.what);
  }

  // A user polygon keeps the points it has.
  element.Points().Last()->SetLocationX(0.75f);
  element.Sides().First()->SetVisible(false);
  element.SetPolygonType(posUser);
  // Still the six points of the hexagon, including the moved one and the hidden side; a rebuild
  // would have reset both.
  EXPECT_EQ(element.Points().Count(), 6);
  EXPECT_EQ(element.Points().Last()->LocationX(), 0.75f);
  EXPECT_FALSE(element.Sides().First()->Visible());

  TLabelElement& arc = Add(eltArc);
  // An arc is described by its angles, so it has no corner points, only the one side.
  EXPECT_EQ(arc.Points().Count(), 0);
  EXPECT_EQ(arc.Sides().Count(), 1);

  TLabelElement& line = Add();
  // A new element's brush is already clear, so it is made solid first to show that the change to a
  // line clears it.
  line.SetBrushType(ebtSolid);
  line.SetElementType(eltLine);
  EXPECT_EQ(line.BrushType(), ebtClear);
  ExpectPoints(line, {{0, 0}, {1, 0}, {1, 1}, {0, 1}}, "line");

  // Kinds without corners of their own keep what they had.
  TLabelElement& ellipse = Add();
  ellipse.SetPolygonType(posTri);
  ellipse.SetElementType(eltEllipse);
  // Three points left over from the triangle: an ellipse neither builds its own nor removes these.
  EXPECT_EQ(ellipse.Points().Count(), 3);
}

// A star alternates outer and inner points, two for each tip, on two circles around the centre
// (0.5, 0.5). The outer radius is 0.5 and the inner one is the depth in percent of it.
TEST_F(ElementTest, StarPoints) {
  TLabelElement& star = Add();
  star.SetStarPoints(5);
  star.SetStarDepth(200);  // limited to the outer radius
  star.SetPolygonType(posStar);
  const std::vector<TXY> points = PointsOf(star);
  ASSERT_EQ(points.size(), 10u);
  EXPECT_EQ(star.Sides().Count(), 10);
  // With the depth limited to 100 percent both circles coincide, so all ten points lie 0.5 from
  // the centre.
  for (std::size_t i = 0; i < points.size(); ++i)
    EXPECT_NEAR(std::hypot(points[i].x - 0.5f, points[i].y - 0.5f), 0.5, 1e-6) << i;

  // Changing the depth alone rebuilds the points: 40 percent of 0.5 gives an inner radius of 0.2.
  star.SetStarDepth(40);
  const std::vector<TXY> deep = PointsOf(star);
  ASSERT_EQ(deep.size(), 10u);
  EXPECT_FLOAT_EQ(deep[0].x, 1.0f);  // the first tip points along the x axis
  EXPECT_FLOAT_EQ(deep[0].y, 0.5f);
  // Tips are 2 pi / 5 apart, so the inner point between two of them lies pi / 5, or 36 degrees,
  // further on.
  const float b = std::numbers::pi_v<float> / 5;  // half a tip step
  // About 0.5 + 0.2 * 0.809 = 0.662, and 0.618 for y in the next check.
  EXPECT_FLOAT_EQ(deep[1].x, 0.5f + 0.2f * std::cos(b));
  EXPECT_FLOAT_EQ(deep[1].y, 0.5f + 0.2f * std::sin(b));
  // Odd indexes are the inner points.
  EXPECT_NEAR(std::hypot(deep[3].x - 0.5f, deep[3].y - 0.5f), 0.2, 1e-6);

  // No tips is a valid value and gives an empty star, not a default one.
  star.SetStarPoints(0);
  EXPECT_EQ(star.Points().Count(), 0);
  EXPECT_EQ(star.Sides().Count(), 0);
  star.CheckAndFixPointsAndSides();  // rebuilds the same (empty) star
  EXPECT_EQ(star.Points().Count(), 0);

  // A stored count past what a star can show keeps its value; the star has the most tips.
  star.SetStarPoints(TLabelElement::kMaxStarPoints + 1);
  ASSERT_EQ(star.Points().Count(), 2 * TLabelElement::kMaxStarPoints);
  // Twice this count does not fit an int, so the limit must be applied before the points are
  // counted. The property itself keeps the number it was given.
  star.SetStarPoints(std::numeric_limits<int>::max());
  EXPECT_EQ(star.StarPoints(), std::numeric_limits<int>::max());
  EXPECT_EQ(star.Points().Count(), 2 * TLabelElement::kMaxStarPoints);
  EXPECT_EQ(star.Sides().Count(), 2 * TLabelElement::kMaxStarPoints);
}

TEST_F(ElementTest, BarcodeGetsAnOpaqueWhiteBackgroundAndNoBorder) {
  TLabelElement& barcode = Add();
  // Colours and opacities are first moved away from their defaults, so that the checks below can
  // only pass if the change to a barcode resets them.
  barcode.SetBorderColor1(0x123456);
  barcode.SetBrushOpacity1(20);
  barcode.SetBorderOpacity2(10);
  barcode.SetBrushColor1(0x00FF00);
  barcode.SetElementType(eltBarcode);
  EXPECT_EQ(barcode.BorderType(), ebtClear);
  EXPECT_EQ(barcode.BrushType(), ebtSolid);
  EXPECT_EQ(barcode.BorderColor1(), 0u);
  EXPECT_EQ(barcode.BrushColor1(), 0xFFFFFFu);
  EXPECT_EQ(barcode.BrushOpacity1(), 100);
  EXPECT_EQ(barcode.BorderOpacity2(), 100);
  ExpectPoints(barcode, {{0, 0}, {1, 0}, {1, 1}, {0, 1}}, "barcode");
}

// Silencing covers the parts as well: points, counter settings and the picture. The values still
// change at once, and EndUpdate does not send a report for what was held back.
TEST_F(ElementTest, ElementUpdateSilencesEverythingOfTheElement) {
  TLabelElement& element = Add();
  Record(label);
  element.BeginUpdate();
  element.SetLeft(3);
  element.SetText("#formula#1");
  element.SetPolygonType(posHex);
  element.Points().First()->SetLocationY(0.1f);
  element.CounterSettings().SetIncrementBy(-1);
  element.BackgroundImage_StaticBinary().Clear();
  element.EndUpdate();
  EXPECT_TRUE(reports.empty());
  EXPECT_EQ(element.Left(), 3.0f);
  EXPECT_EQ(element.Points().Count(), 6);
  element.SetLeft(4);
  // Shows that EndUpdate lifted the silence again.
  EXPECT_EQ(reports.size(), 1u);
}

TEST_F(ElementTest, ListLookups) {
  TLabelElements& elements = design().Elements();
  // An empty list starts at 1, and an id of 0 does not move it.
  EXPECT_EQ(elements.GetNextElementID(), 1u);
  Add().SetID(0);
  EXPECT_EQ(elements.GetNextElementID(), 1u);
  for (quint32 id : {3u, 7u, 5u}) Add().SetID(id);
  // One more than the highest id, 7; the gap at 4 is not filled, whatever order the ids came in.
  EXPECT_EQ(elements.GetNextElementID(), 8u);
  Add().SetID(0x80000000u);  // compared as unsigned values
  // Taken as signed, 0x80000000 would be negative and the answer would still be 8.
  EXPECT_EQ(elements.GetNextElementID(), 0x80000001u);

  TLabelElement& first = Add();
  first.SetName("Price");
  TLabelElement& second = Add();
  second.SetName("PRICE");
  // Case is ignored and the later of two matching elements wins, even over the exact spelling
  // asked for in the next check.
  EXPECT_EQ(elements.GetElementByName("price"), &second);
  EXPECT_EQ(elements.GetElementByName("Price"), &second);
  // The whole name has to match, not just its start.
  EXPECT_EQ(elements.GetElementByName("Pric"), nullptr);
}

// The list order is the drawing order: the first element is at the back and the last at the front.
// A move past either end changes nothing and reports nothing.
TEST_F(ElementTest, DrawingOrder) {
  TLabelElement& a = Add();
  TLabelElement& b = Add();
  TLabelElement& c = Add();
  // Reads the list anew at each call and gives addresses, so that the elements can be told apart
  // without names.
  const auto order = [this] {
    std::vector<TLabelElement*> list;
    for (TLabelElement* e : design().Elements()) list.push_back(e);
    return list;
  };
  Record(label);
  a.MoveDown();
  c.MoveUp();
  EXPECT_TRUE(reports.empty());
  EXPECT_EQ(order(), (std::vector<TLabelElement*>{&a, &b, &c}));

  a.BringToFront();
  EXPECT_EQ(order(), (std::vector<TLabelElement*>{&b, &c, &a}));
  a.SendToBack();
  EXPECT_EQ(order(), (std::vector<TLabelElement*>{&a, &b, &c}));
  a.MoveUp();
  EXPECT_EQ(order(), (std::vector<TLabelElement*>{&b, &a, &c}));
  c.MoveDown();
  EXPECT_EQ(order(), (std::vector<TLabelElement*>{&b, &c, &a}));
  // Four moves took effect, with two reports each; the two moves that did nothing add none.
  EXPECT_EQ(reports.size(), 8u);

  // An element that is in no list does not move.
  TLabelElement outside(&design());
  // The element has an owner, but the owner's list does not hold it and is not empty, so there is
  // no place to move from.
  EXPECT_THROW(outside.BringToFront(), TException);
  EXPECT_THROW(outside.MoveDown(), TException);
  EXPECT_EQ(order(), (std::vector<TLabelElement*>{&b, &c, &a}));
  TLabelTemplate other;
  TLabelElement stranger(other.Designs().First());
  stranger.MoveUp();  // its design has no elements: nothing to do

  c.Delete();
  EXPECT_EQ(order(), (std::vector<TLabelElement*>{&b, &a}));
}

// The copy belongs to another label, so an owner copied by mistake would show. The update started
// before Assign likewise shows whether the counter was overwritten.
TEST_F(ElementTest, AssignCopiesEverythingButOwnerAndUpdateCounter) {
  TLabelElement& source = Add(eltFormControl);
  source.SetID(9);
  source.SetName("Qty");
  source.SetFormControlType(fctButton);
  source.SetLeft(2);
  source.SetAnchorMargins({1, 2, 3, 4});
  source.SetText("#formula#[Qty]");
  source.SetFontStyle(fsBold | fsUnderline);
  source.SetBarcodeOption2(4);
  source.SetNotPrintable(true);
  source.FormControlProps().SetButtonOnClickAction(bcaPrint);
  source.CounterSettings().SetResetAfter(3);
  source.RecordDetailsSettings().SetRepeatDirection(lerdLeft);

  TLabelTemplate other;
  TLabelElement copy(other.Designs().First());
  copy.BeginUpdate();
  copy.Assign(source);
  EXPECT_EQ(copy.Owner(), other.Designs().First());
  EXPECT_EQ(copy.ID(), 9u);
  EXPECT_EQ(copy.Name(), "Qty");
  // Follows from two copied values, the element kind and the kind of control.
  EXPECT_EQ(copy.GetElementNameFromItsType(), "Button");
  EXPECT_EQ(copy.Left(), 2.0f);
  EXPECT_EQ(copy.AnchorMargins(), (TRectF{1, 2, 3, 4}));
  EXPECT_EQ(copy.ContentType(), ctFormula);
  EXPECT_EQ(copy.FontStyle(), fsBold | fsUnderline);
  EXPECT_EQ(copy.BarcodeOption2(), 4);
  EXPECT_TRUE(copy.NotPrintable());
  EXPECT_EQ(copy.FormControlProps().ButtonOnClickAction(), bcaPrint);
  EXPECT_EQ(copy.CounterSettings().ResetAfter(), 3);
  EXPECT_EQ(copy.RecordDetailsSettings().RepeatDirection(), lerdLeft);
  EXPECT_EQ(copy.Points().Count(), 4);
  // Points are copied as new objects; shared ones would let a change to the copy reach the source.
  EXPECT_NE(copy.Points().First(), source.Points().First());

  // The update counter was not copied: the copy stays silenced.
  other.SetModified(false);
  copy.SetTop(8);
  EXPECT_FALSE(other.Modified());
  copy.EndUpdate();
  // Another value than 8, since setting an equal one reports nothing. The copy is in no list, yet
  // its owner's label is marked as modified.
  copy.SetTop(9);
  EXPECT_TRUE(other.Modified());
}

TEST_F(ElementTest, FormControlNames) {
  TLabelElement& element = Add(eltFormControl);
  // An unknown control kind gives an empty name instead of a made-up one.
  const std::pair<TFormControlType, const char*> names[] = {
      {fctInputField, "InputField"}, {fctDropdown, "Dropdown"},
      {fctCheckbox, "Checkbox"},     {fctList, "List"},
      {fctButton, "Button"},         {fctUnknown, ""}};
  for (const auto& [type, name] : names) {
    element.SetFormControlType(type);
    EXPECT_EQ(element.GetElementNameFromItsType(), name) << name;
  }
  // The control kind is still stored, but the name is given only while the element is a form
  // control.
  element.SetElementType(eltCounter);
  EXPECT_EQ(element.GetElementNameFromItsType(), "");
}

// Points and sides share an Assign that takes either type, so the mismatch can only be noticed at
// run time and must throw in both directions.
TEST_F(ElementTest, PointsAndSidesCopyOnlyTheirOwnKind) {
  TLabelElement& element = Add();
  TLabelElementPoint point(&element);
  point.SetLocationX(-0.25f);
  TLabelElementSide side(&element);
  side.SetVisible(false);
  EXPECT_THROW(side.Assign(point), TException);
  EXPECT_THROW(point.Assign(side), TException);
  TLabelElementPoint other(&element);
  other.Assign(point);
  EXPECT_EQ(other.LocationX(), -0.25f);
}

// Unlike the other setters, this one does not compare: setting the picture it already holds
// reports again.
TEST_F(ElementTest, StaticImageReportsEveryTimeItIsSet) {
  TLabelElement& element = Add();
  Record(label);
  QImage image(2, 2, QImage::Format_RGB32);
  image.fill(Qt::green);
  element.BackgroundImage_StaticBinary().SetGPImage(image);
  element.BackgroundImage_StaticBinary().SetGPImage(
      element.BackgroundImage_StaticBinary().GPImage());
  EXPECT_EQ(reports.size(), 2u);
  EXPECT_TRUE(element.BackgroundImage_StaticBinary().HasImage());
  // A null image is how the picture is removed.
  element.BackgroundImage_StaticBinary().SetGPImage(QImage());
  EXPECT_FALSE(element.BackgroundImage_StaticBinary().HasImage());
}

}  // namespace
}  // namespace kp
