/*
 * Builds the table that tells the rest of the model how each kind of element behaves, and holds
 * the functions its rows point to. MakeKinds fills the rows once, and ElementKindOf finds a row by
 * using the type's ordinal as an index, so the order of the rows must match TElementType. The init
 * functions replace an element's points and sides with those of its kind. The read and write
 * functions move the sub-kind between the element and its JSON object.
 */
#include "template/ElementKinds.h"

#include "model/data/DataFieldHelpers.h"
#include "template/LabelElement.h"
#include "template/LabelFileValues.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <span>

namespace kp {

namespace {

// Files up to this version keep a polygon's kind under "polygonType".
constexpr int kLastVersionWithPolygonTypeKey = 1517;

struct TUnitPoint {
  float x;
  float y;
};

// The corners of the polygon kinds with fixed corners, as shares of the bounds; a negative
// share counts from the far edge.
constexpr TUnitPoint kBoxCorners[] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
constexpr TUnitPoint kTriangleCorners[] = {{0.5f, 0}, {1, 1}, {0, 1}};
constexpr TUnitPoint kRhombusCorners[] = {{0, 0.5f}, {0.5f, 0}, {1, 0.5f}, {0.5f, 1}};
// The corners go round the outline in drawing order. The negative share in {-0.25f, 1} stands for
// a point a quarter in from the right edge, at 0.75 of the width, and AddCorners stores it
// unconverted.
constexpr TUnitPoint kPentagonCorners[] = {
    {0, 0.5f}, {0.5f, 0}, {1, 0.5f}, {-0.25f, 1}, {0.25f, 1}};
constexpr TUnitPoint kHexagonCorners[] = {{0, 0.5f}, {0.25f, 0},  {-0.25f, 0},
                                          {1, 0.5f}, {-0.25f, 1}, {0.25f, 1}};

// Adds a side with every point, so an outline built only through here has as many sides as points.
void AddPoint(TLabelElement& e, float x, float y) {
  e.Points().Add(std::make_unique<TLabelElementPoint>(&e, x, y));
  e.Sides().AddNew();
}

void AddCorners(TLabelElement& e, std::span<const TUnitPoint> corners) {
  for (const TUnitPoint& p : corners) AddPoint(e, p.x, p.y);
}

void ClearPointsAndSides(TLabelElement& e) {
  e.Points().Clear();
  e.Sides().Clear();
}

// Alternates outer tips and inner notches around the centre (0.5, 0.5), two points for each star
// point. With 5 star points and depth 50, inner is 50 * 0.5 / 100 = 0.25, the first tip lies at
// (1, 0.5), the first notch half a step on at 36 degrees, near (0.70, 0.65), and 10 points result.
void AddStar(TLabelElement& e) {
  const int n = std::min(e.StarPoints(), TLabelElement::kMaxStarPoints);
  // Zero or a negative number leaves the star without points, and this also keeps the divisions by
  // n below from dividing by zero.
  if (n <= 0) return;
  // The cap of 0.5 is the radius of the tips, so from depth 100 upwards the notches lie on the
  // same circle as the tips.
  const float inner = std::min(static_cast<float>(e.StarDepth()) * 0.5f / 100, 0.5f);
  const float fullTurn = 2 * std::numbers::pi_v<float>;
  for (int i = 0; i < n; ++i) {
    const float a = fullTurn * static_cast<float>(i) / static_cast<float>(n);
    const float b = a + fullTurn / static_cast<float>(n) / 2;
    AddPoint(e, 0.5f + 0.5f * std::cos(a), 0.5f + 0.5f * std::sin(a));
    AddPoint(e, 0.5f + inner * std::cos(b), 0.5f + inner * std::sin(b));
  }
}

// A drawn polygon keeps its points; the others get the corners of their polygon kind.
void InitPolygon(TLabelElement& e) {
  // Must come before the clearing below, or the points of a drawn polygon would be lost, as
  // nothing here could rebuild them.
  if (e.PolygonType() == posUser) return;
  ClearPointsAndSides(e);
  switch (e.PolygonType()) {
    case posRect:
      AddCorners(e, kBoxCorners);
      break;
    case posTri:
      AddCorners(e, kTriangleCorners);
      break;
    case posRhomb:
      AddCorners(e, kRhombusCorners);
      break;
    case posPent:
      AddCorners(e, kPentagonCorners);
      break;
    case posHex:
      AddCorners(e, kHexagonCorners);
      break;
    case posStar:
      AddStar(e);
      break;
    case posUser:
      break;
  }
}

void InitLine(TLabelElement& e) {
  // The brush is changed between BeginUpdate and EndUpdate so that this side effect of becoming a
  // line is not reported as a change of its own.
  e.BeginUpdate();
  e.SetBrushType(ebtClear);
  e.EndUpdate();
  ClearPointsAndSides(e);
  AddCorners(e, kBoxCorners);
}

// An arc ends with a single side, whose visibility can be switched, and no points.
void InitArc(TLabelElement& e) {
  ClearPointsAndSides(e);
  e.Sides().AddNew();
}

// A new barcode gets an opaque white background and no border.
void InitBarcode(TLabelElement& e) {
  ClearPointsAndSides(e);
  AddCorners(e, kBoxCorners);
  e.BeginUpdate();
  e.SetBorderType(ebtClear);
  e.SetBrushType(ebtSolid);
  e.SetBorderColor1(0);
  e.SetBrushColor1(0xFFFFFF);
  e.SetBorderOpacity1(100);
  e.SetBorderOpacity2(100);
  e.SetBrushOpacity1(100);
  e.SetBrushOpacity2(100);
  e.EndUpdate();
}

void ReadPolygonKind(const Json& obj, TLabelElement& e) {
  using E = TLabelElement;
  // Version 1517 still reads "polygonType", 1518 reads "subType". An element without an owner has
  // version 0 and so takes the older key, while WritePolygonKind writes "subType" in every case.
  const char* key =
      e.LabelTemplateVersion() > kLastVersionWithPolygonTypeKey ? "subType" : "polygonType";
  ReadEnumInto(obj, key, posUser, e, &E::PolygonType, &E::SetPolygonType);
}

void WritePolygonKind(const TLabelElement& e, Json& obj) {
  obj["subType"] = static_cast<int>(e.PolygonType());
}

void ReadFormControlKind(const Json& obj, TLabelElement& e) {
  using E = TLabelElement;
  ReadEnumInto(obj, "subType", fctUnknown, e, &E::FormControlType, &E::SetFormControlType);
}

void WriteFormControlKind(const TLabelElement& e, Json& obj) {
  obj["subType"] = static_cast<int>(e.FormControlType());
}

QString FormControlName(const TLabelElement& e) {
  switch (e.FormControlType()) {
    case fctInputField:
      return QStringLiteral("InputField");
    case fctDropdown:
      return QStringLiteral("Dropdown");
    case fctCheckbox:
      return QStringLiteral("Checkbox");
    case fctList:
      return QStringLiteral("List");
    case fctButton:
      return QStringLiteral("Button");
    default:
      return {};
  }
}

// The ID and the GUIDs of design and label are read by now, so an automatic name is whole.
void RegisterCounterField(TLabelElement& e) {
  GetCounterFieldProps(e.CounterSettings().GetNameOrAutoName(&e));
}

// A row with the polygon kind as its stored sub-kind.
TElementKind Kind(TElementType id, const char* name, const char* captionKey) {
  // Fields not set here keep the defaults of TElementKind, such as a drawn border and wrapped
  // text, so a row in MakeKinds states only where its kind differs.
  TElementKind kind;
  kind.Id = id;
  kind.Name = name;
  kind.CaptionKey = captionKey;
  kind.ReadKindProps = ReadPolygonKind;
  kind.WriteKindProps = WritePolygonKind;
  return kind;
}

TElementKind Shape(TElementType id, const char* name, const char* captionKey) {
  TElementKind kind = Kind(id, name, captionKey);
  kind.IsShape = true;
  return kind;
}

// The position of a row is its ordinal: polygon is 0, counter 8 and eltUnknown 9. A new kind must
// be pushed at the place its enumerator has, or each row after it would be found under the wrong
// type.
std::vector<TElementKind> MakeKinds() {
  std::vector<TElementKind> kinds;

  TElementKind polygon = Shape(eltPolygon, "Polygon", "cMsg338");
  // One key per TPolygonType ordinal from posRect to posStar. posUser, ordinal 6, has no entry and
  // is shown with the kind's own caption key.
  polygon.SubCaptionKeys = {"cMsg148", "cMsg151", "cMsg152", "cMsg153", "cMsg154", "cMsg352"};
  polygon.HasSides = true;
  polygon.InitPointsAndSides = InitPolygon;
  kinds.push_back(polygon);

  kinds.push_back(Shape(eltRoundRectangle, "RoundRectangle", "cMsg149"));
  kinds.push_back(Shape(eltEllipse, "Ellipse", "cMsg150"));

  TElementKind line = Shape(eltLine, "Line", "cMsg147");
  line.HeightIsBorderWidth = true;
  line.InitPointsAndSides = InitLine;
  kinds.push_back(line);

  kinds.push_back(Shape(eltPie, "Pie", "cMsg333"));

  TElementKind arc = Shape(eltArc, "Arc", "cMsg332");
  arc.HasSides = true;
  arc.InitPointsAndSides = InitArc;
  kinds.push_back(arc);

  TElementKind barcode = Kind(eltBarcode, "Barcode", "cMsg156");
  barcode.HasBorder = false;
  barcode.WrapsText = false;
  barcode.ColorsDrawItsSymbol = true;
  barcode.NeedsTrueSize = true;
  barcode.InitPointsAndSides = InitBarcode;
  kinds.push_back(barcode);

  TElementKind control = Kind(eltFormControl, "FormControl", "cMsg661");
  // Ordered by TFormControlType, so the fourth key belongs to fctList. fctUnknown, ordinal 5,
  // falls back to the kind's caption key.
  control.SubCaptionKeys = {"cMsg656", "cMsg657", "cMsg659", "cMsg658", "cMsg660"};
  control.SubKindIsFormControl = true;
  control.HasBorder = false;
  control.WrapsText = false;
  control.FixedZeroAngle = true;
  control.DrawnAsControl = true;
  control.ReadKindProps = ReadFormControlKind;
  control.WriteKindProps = WriteFormControlKind;
  control.NameFromSubKind = FormControlName;
  kinds.push_back(control);

  TElementKind counter = Kind(eltCounter, "Counter", "cMsg665");
  counter.IsCounter = true;
  counter.FinishRead = RegisterCounterField;
  kinds.push_back(counter);

  // What an ordinal outside the table reads as; it has no caption.
  kinds.push_back(Kind(eltUnknown, "Unknown", ""));
  return kinds;
}

}  // namespace

const char* TElementKind::CaptionKeyFor(TPolygonType polygon, TFormControlType control) const {
  // Only the sub-kind that the row uses is looked at, so a form control's leftover polygon kind
  // has no effect on its caption.
  const std::size_t sub =
      SubKindIsFormControl ? static_cast<std::size_t>(control) : static_cast<std::size_t>(polygon);
  return sub < SubCaptionKeys.size() ? SubCaptionKeys[sub] : CaptionKey;
}

const std::vector<TElementKind>& ElementKinds() {
  // Built on the first call and unchanged afterwards, so references to its rows stay valid for
  // callers to keep.
  static const std::vector<TElementKind> kinds = MakeKinds();
  return kinds;
}

const TElementKind& ElementKindOf(TElementType type) {
  const std::vector<TElementKind>& kinds = ElementKinds();
  // A type cast from a stored number may lie past the table: 12 is not below the 10 rows, so index
  // 9, the eltUnknown row, is used.
  const std::size_t index = type < kinds.size() ? type : eltUnknown;
  return kinds[index];
}

}  // namespace kp
