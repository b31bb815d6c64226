/*
 * Works out where one label element lies and how large it is, and paints it. PrepareForRender
 * takes the millimetre values from the source element, hands the text to the display text and
 * derives pixel bounds, which in turn has the text measured. Fitting to the text and object
 * anchors may then change the Actual values, each change followed by SetBounds. Render sets the
 * label clip, flip and rotation before body and content are drawn. The stored rectangles leave out
 * the label's start point and elements offset, which GetBounds and GetTextRect add. Text layout,
 * data evaluation, images and descriptions are left to helper classes.
 */
#include "render/VisualLabelElement.h"

#include "barcode/GS1FieldList.h"
#include "foundation/ContentType.h"
#include "foundation/Exceptions.h"
#include "foundation/LogSaver.h"
#include "foundation/SystemUtils.h"
#include "model/data/UnboundTemplateVars.h"
#include "render/ContentTable.h"
#include "render/ElementBody.h"
#include "render/ElementContent.h"
#include "render/ElementDescription.h"
#include "render/ElementEvaluation.h"
#include "render/ImageContent.h"
#include "render/RecordDetailsElements.h"
#include "render/RichTextDrawing.h"
#include "render/StyledTextContent.h"
#include "render/TextContent.h"
#include "render/VisualDesign.h"
#include "render/VisualLabel.h"
#include "template/Design.h"
#include "template/LabelElement.h"
#include "template/TemplateServices.h"

#include <QPainter>
#include <QRegularExpressionMatch>

#include <algorithm>
#include <optional>

namespace kp {

// The last resort of GetWrapCharacters, used when neither this object nor the source element names
// any wrap characters.
const QString kDefaultWrapCharacters = QStringLiteral(" -\u2013\u2014!?|\\/%");

namespace {

// Stands in for a maximum size that is not set, in millimetres like the other limits.
constexpr float kNoLimit = 999999;

// Depends on the order of the enumeration: each value from oatObjectLeft on counts as an object
// anchor, so a kind that refers to no object must stand before it.
bool IsAnchoredToObject(TObjectAnchorType type) { return type >= oatObjectLeft; }

// A fixed or object anchor on the opposite side keeps that edge in place.
bool HoldsHorizontalEdge(TObjectAnchorType type) {
  return type == oatFixed || type == oatObjectLeft || type == oatObjectRight;
}
bool HoldsVerticalEdge(TObjectAnchorType type) {
  return type == oatFixed || type == oatObjectTop || type == oatObjectBottom;
}

// All four in millimetres, the unit of the Actual values they are compared with.
struct TSizeLimits {
  float minWidth;
  float maxWidth;
  float minHeight;
  float maxHeight;
};

// The smallest size is 4 pixels at the label's resolution, about 0.5 mm at 203 dpi; a configured
// minimum counts only when it is larger, so 0.3 mm is ignored there. A maximum of zero or less
// means no limit.
TSizeLimits SizeLimits(const TLabelElement& source, const TDpi& dpi) {
  TSizeLimits limits;
  limits.minWidth = static_cast<float>(PixelsToMm(4, dpi.x()));
  if (source.WidthMin() > 0 && source.WidthMin() > limits.minWidth)
    limits.minWidth = source.WidthMin();
  limits.maxWidth = source.WidthMax() > 0 ? source.WidthMax() : kNoLimit;
  limits.minHeight = static_cast<float>(PixelsToMm(4, dpi.y()));
  if (source.HeightMin() > 0 && source.HeightMin() > limits.minHeight)
    limits.minHeight = source.HeightMin();
  limits.maxHeight = source.HeightMax() > 0 ? source.HeightMax() : kNoLimit;
  return limits;
}

// The new start and size of one axis when an object anchor moves its start edge while the
// far edge stays: kept between the limits.
void HoldFarEdge(float start, float size, float anchor, float minSize, float maxSize,
                 std::optional<float>& newStart, std::optional<float>& newSize) {
  const float far = start + size;
  const float d = far - anchor;
  // With start 10, size 20 and limits 0.5 and 100, the far edge is 30: an anchor at 25 gives start
  // 25 and size 5, an anchor at 29.8 gives start 29.5 and size 0.5. When the size already equals
  // the limit reached, both results are left as the caller passed them.
  if (d <= minSize) {
    if (size != minSize) {
      newStart = far - minSize;
      newSize = minSize;
    }
  } else if (d >= maxSize) {
    if (size != maxSize) {
      newStart = far - maxSize;
      newSize = maxSize;
    }
  } else {
    newStart = anchor;
    newSize = d;
  }
}

// The counterpart for an end edge that follows an object: the start stays, so only a size comes
// out. Start 10 and anchor 40 give size 30, kept between the limits.
void HoldStartEdge(float start, float size, float anchor, float minSize, float maxSize,
                   std::optional<float>& newSize) {
  const float d = anchor - start;
  if (d <= minSize) {
    if (size != minSize) newSize = minSize;
  } else if (d >= maxSize) {
    if (size != maxSize) newSize = maxSize;
  } else {
    newSize = d;
  }
}

// Where a start edge (left or top) is anchored: the object's start, or its end when the object
// is visible (a hidden object collapses to its start). A side of the other axis gives 0.
float StartAnchor(TObjectAnchorType type, TObjectAnchorType startKind, TObjectAnchorType endKind,
                  float objectStart, float objectSize, bool objectVisible, float margin) {
  // For an object at 10 with size 20 and margin 2, its start gives 12 and its end 32, or 12 again
  // while the object is hidden.
  if (type == startKind) return objectStart + margin;
  if (type == endKind) return margin + (objectVisible ? objectStart + objectSize : objectStart);
  return margin;
}

// Where an end edge (right or bottom) is anchored; the object's visibility does not count.
float EndAnchor(TObjectAnchorType type, TObjectAnchorType startKind, TObjectAnchorType endKind,
                float objectStart, float objectSize, float margin) {
  // The margin points inwards here and is therefore subtracted: for an object at 50 with size 20
  // and margin 2, its start gives 48 and its end 68.
  if (type == startKind) return objectStart - margin;
  if (type == endKind) return objectStart + objectSize - margin;
  return -margin;
}

// The label outline at the start point, enlarged by the bleed (all four sides converted at
// the horizontal resolution).
QPainterPath LabelOutline(const TVisualLabel& label, const TDesign& design,
                          const QPointF& startPoint) {
  const TLabelPrintSettings& settings = design.ActualPrintSettings();
  const TDpi dpi = label.Dpi;
  QRectF rect(startPoint,
              QSizeF(MmToPixelsX(settings.Width(), dpi), MmToPixelsY(settings.Height(), dpi)));
  rect = label.AddBleed(rect);
  QPainterPath path;
  path.addRoundedRect(rect, MmToPixelsX(settings.HorizontalRadius(), dpi),
                      MmToPixelsY(settings.VerticalRadius(), dpi));
  return path;
}

// Gathers depth first the elements anchored to this one, directly or through others. Each is added
// once, which also ends the recursion when anchors form a loop; in a loop the starting element
// itself is collected too, and IsCircularDependency builds on that.
void CollectDependants(const TVisualLabelElement* element,
                       std::vector<TVisualLabelElement*>& collected) {
  const TVisualDesign* design = element->Owner;
  if (design == nullptr || !design->VisualElements) return;
  const qint64 id = element->Source()->ID();
  for (TVisualLabelElement* candidate : *design->VisualElements) {
    const TLabelElement& s = *candidate->Source();
    const bool anchored =
        (IsAnchoredToObject(s.AnchorLeftType()) && s.AnchorLeftObjectID() == id) ||
        (IsAnchoredToObject(s.AnchorTopType()) && s.AnchorTopObjectID() == id) ||
        (IsAnchoredToObject(s.AnchorRightType()) && s.AnchorRightObjectID() == id) ||
        (IsAnchoredToObject(s.AnchorBottomType()) && s.AnchorBottomObjectID() == id);
    if (!anchored || std::find(collected.begin(), collected.end(), candidate) != collected.end())
      continue;
    collected.push_back(candidate);
    CollectDependants(candidate, collected);
  }
}

}  // namespace

// With copySource the element works on a copy of its own; otherwise it only borrows the source,
// which must then outlive it. The owner may be null.
TVisualLabelElement::TVisualLabelElement(TLabelElement* source, TVisualDesign* owner,
                                         bool copySource)
    : Owner(owner) {
  if (copySource) {
    ownedSource_ = std::make_unique<TLabelElement>(owner ? owner->Source : nullptr);
    // The copy belongs to no list: its changes must not reach the template.
    ownedSource_->BeginUpdate();
    ownedSource_->Assign(*source);
    ownedSource_->EndUpdate();
    source_ = ownedSource_.get();
    sourceIsACopy_ = true;
  } else {
    source_ = source;
  }
  displayText_ = std::make_unique<TDisplayText>(this);
  wrapCharacters_ = source_->WrapCharacters();
}

// The detail elements go first, while the other members of this element still exist.
TVisualLabelElement::~TVisualLabelElement() { RecordDetailsElements.reset(); }

const TElementContent& TVisualLabelElement::Content() const {
  return ElementContentOf(source_->ElementType());
}

TVisualLabel* TVisualLabelElement::VisualLabel() const { return Owner ? Owner->Owner : nullptr; }

// Follows the owner of the source element, not the visual Owner, so it can differ from VisualLabel
// and is null for a source without a design.
TLabelTemplate* TVisualLabelElement::LabelTemplate() const {
  const TDesign* design = source_->Owner();
  return design ? design->Owner() : nullptr;
}

// Falls back to 96 for each axis that has no positive resolution, and for an element without a
// label, so the conversions never work with zero.
TDpi TVisualLabelElement::LabelDpi() const {
  const TVisualLabel* label = VisualLabel();
  const TDpi dpi = label ? label->Dpi : TDpi(96, 96);
  return TDpi(dpi.x() > 0 ? dpi.x() : 96, dpi.y() > 0 ? dpi.y() : 96);
}

// Discards what fitting and anchoring changed earlier. The pixel bounds are not touched; SetBounds
// has to follow.
void TVisualLabelElement::SetSizeAndPositionFromSourceElement() {
  ActualLeft = source_->Left();
  ActualTop = source_->Top();
  ActualWidth = source_->Width();
  ActualHeight = source_->Height();
}

// Has to run after each change of the Actual values, as drawing and measuring use the pixel
// rectangle made here. A left of 10 mm at 254 dpi becomes 100 pixels, before start point and
// offset.
void TVisualLabelElement::SetBounds() {
  const TDpi dpi = LabelDpi();
  const double x = MmToPixelsX(ActualLeft, dpi);
  const double y = MmToPixelsY(ActualTop, dpi);
  bounds_ =
      RectFromEdges(x, y, x + MmToPixelsX(ActualWidth, dpi), y + MmToPixelsY(ActualHeight, dpi));
  // The text size found so far belongs to the old bounds, so it is marked invalid before the text
  // is measured again.
  isText_WidthAndHeight_Calculated_ = false;
  CalcAndSetTextRect(false, true);
}

QRectF TVisualLabelElement::GetBounds() const {
  const TVisualLabel* label = VisualLabel();
  return label ? bounds_.translated(label->StartPoint + label->ElementsOffset) : bounds_;
}

// With subtract false the rectangle shrinks by the border, with true it grows. A 1 mm border at
// 254 dpi turns the edges 0 and 100 into 10 and 90. The horizontal resolution serves all four
// sides, so the border is equally thick in pixels everywhere.
void TVisualLabelElement::AddBorderWidthToRect(QRectF& rect, bool subtract) const {
  if (!source_->Kind().HasBorder) return;
  double b =
      source_->BorderType() != ebtClear ? MmToPixelsX(source_->BorderWidth(), LabelDpi()) : 0;
  if (subtract) b = -b;
  rect = RectFromEdges(rect.left() + b, rect.top() + b, rect.right() - b, rect.bottom() - b);
}

// Margins are percentages of the rectangle passed in: 5 on the left of a width of 200 moves that
// edge by 10 pixels. Width and height are read first so that all sides refer to the same size.
void TVisualLabelElement::AddTextMarginsToRect(QRectF& rect) const {
  const TRectF margins = source_->TextMargins();
  const double w = rect.width();
  const double h = rect.height();
  rect = RectFromEdges(rect.left() + w * margins.Left / 100, rect.top() + h * margins.Top / 100,
                       rect.right() - w * margins.Right / 100,
                       rect.bottom() - h * margins.Bottom / 100);
}

QRectF TVisualLabelElement::GetInnerRect() const {
  QRectF rect = GetBounds();
  AddBorderWidthToRect(rect, false);
  return rect;
}

// Starts from the stored bounds, not from GetBounds: the text rectangle is derived from this one
// and GetTextRect adds the label's offset later, which would otherwise count twice.
QRectF TVisualLabelElement::GetMaxTextRect() const {
  QRectF rect = bounds_;
  AddBorderWidthToRect(rect, false);
  AddTextMarginsToRect(rect);
  return rect;
}

QRectF TVisualLabelElement::GetTextRect() const {
  const TVisualLabel* label = VisualLabel();
  return label ? textRect_.translated(label->StartPoint + label->ElementsOffset) : textRect_;
}

// Places the measured text in the available area. In an area 100 high, text 40 high starts at 60
// when aligned to the bottom and at 30 when centred. Horizontal alignment plays no part; the
// rectangle starts at the left edge.
void TVisualLabelElement::SetTextRectFromCalculatedWidthAndHeight() {
  const QRectF r = GetMaxTextRect();
  QRectF t(r.left(), r.top(), text_Calculated_Width_, text_Calculated_Height_);
  switch (source_->TextVerticalAlignment()) {
    case taAlignBottom:
      t.translate(0, r.bottom() - t.bottom());
      break;
    case taVerticalCenter:
      t.translate(0, (r.height() - t.height()) / 2 + r.top() - t.top());
      break;
    case taAlignTop:
      break;
  }
  // Only the width is cut to the area. Text taller than the area keeps its height, so centred text
  // 120 high in an area of 100 begins 10 above it.
  if (t.left() < r.left()) t.setLeft(r.left());
  if (t.right() > r.right()) t.setRight(r.right());
  textRect_ = t;
}

// The rectangle is rebuilt whichever value is set, so the calculated width and height must be
// stored before this call.
void TVisualLabelElement::SetIsText_WidthAndHeight_Calculated(bool value) {
  isText_WidthAndHeight_Calculated_ = value;
  SetTextRectFromCalculatedWidthAndHeight();
}

// Both choices include the label's offset, so the result can be used directly for drawing.
QRectF TVisualLabelElement::FitImageToOuterRect() const {
  return source_->FitBackgroundImageToTextSize() ? GetTextRect() : GetInnerRect();
}

// Turns the element's relative points into positions in the given rectangle, or in the element's
// own bounds when it is a zero rectangle. Does nothing for content whose outline is not made from
// points.
void TVisualLabelElement::DefineVertices(const QRectF& extBounds) {
  if (!Content().OutlineFromPoints()) return;
  const QRectF r = IsZeroRect(extBounds) ? GetBounds() : extBounds;
  vertices_.clear();
  for (const TLabelElementPoint* point : source_->Points()) {
    const double lx = point->LocationX();
    const double ly = point->LocationY();
    // Coordinates are fractions of the size, and negative ones count back from the right or bottom
    // edge: in a width of 200, 0.25 lies 50 from the left and -0.25 lies 50 from the right.
    double x = lx >= 0 ? r.left() + r.width() * lx : r.right() + r.width() * lx;
    double y = ly >= 0 ? r.top() + r.height() * ly : r.bottom() + r.height() * ly;
    // Points outside are pulled to the edge. The inner maximum keeps the upper bound from falling
    // below the lower one for a rectangle of negative size, which std::clamp does not allow.
    x = std::clamp(x, r.left(), std::max(r.left(), r.right()));
    y = std::clamp(y, r.top(), std::max(r.top(), r.bottom()));
    vertices_.emplace_back(x, y);
  }
}

// At ratio 50 both radii come out equal, as a percentage of the longer side: 20 percent of 200 by
// 100 gives 40 and 40. A ratio above 50 enlarges only the horizontal radius, one below 50 only the
// vertical: at 70 the same element gets 80 and 40. A percentage of 0 gives no rounding, and the p
// checks avoid the division by zero.
QPointF TVisualLabelElement::RoundRectRadii(int roundingPercent, int roundingRatioPercent,
                                            double width, double height) {
  const double p = roundingPercent;
  const double q = roundingRatioPercent;
  double cx = (width != 0 && width <= height) ? height / width : 1;
  if (p != 0 && q > 50) cx += (q - 50) / p;
  double cy = (height != 0 && width > height) ? width / height : 1;
  if (p != 0 && q < 50) cy += (50 - q) / p;
  const double rx = p * width / 100 * cx;
  const double ry = p * height / 100 * cy;
  return QPointF(std::max(0.0, rx), std::max(0.0, ry));
}

// Gives no path for an area without width or height. If building the outline fails, the error is
// logged and the path is returned as far as it got.
std::optional<QPainterPath> TVisualLabelElement::GetPath(const QRectF& extBounds, bool fullPath) {
  const bool useExt = !IsZeroRect(extBounds);
  QRectF r = GetBounds();
  if (useExt) {
    r = extBounds;
    DefineVertices(extBounds);
  }
  std::optional<QPainterPath> result;
  if (r.width() > 0 && r.height() > 0) {
    result.emplace();
    QPainterPath& path = *result;
    try {
      Content().AddOutline(*this, path, r, fullPath);
    } catch (...) {
      AddToLog(QStringLiteral("GetPath of element with type %1 error. ")
                       .arg(static_cast<int>(source_->ElementType())) +
                   CurrentExceptionMessage(),
               lmtError);
    }
  }
  // The vertices were moved to the outside rectangle for this call only; they go back to the
  // element's bounds, also after a logged failure, because drawing uses the same list.
  if (useExt) DefineVertices();
  return result;
}

void TVisualLabelElement::PrepareForRender() {
  if (source_->FontName().isEmpty()) {
    // Not a user's change: the label must not count as modified by a drawing.
    source_->BeginUpdate();
    source_->SetFontName(DefaultFontName());
    source_->EndUpdate();
  }
  // Puts each character on a line of its own: "AB" becomes "A", line break, "B", line break.
  // OutputText is rewritten in place, so it must hold newly evaluated text at each call; a second
  // pass would split the line breaks as well.
  if (source_->VerticalText()) {
    QString vertical;
    for (const QChar c : OutputText) vertical += c + QStringLiteral("\r\n");
    OutputText = vertical;
  }
  // The order matters: SetBounds needs the fresh sizes, and it measures the text that the display
  // text has just received.
  SetSizeAndPositionFromSourceElement();
  displayText_->SetSourceTextAndWrapCharacters(OutputText, GetWrapCharacters(),
                                               source_->Kind().WrapsText);
  SetBounds();
}

// Resizes the element to its measured text, so the bounds and the text rectangle must be up to
// date. Works only while the label shows dynamic data, and leaves an element without a text area
// as it is.
void TVisualLabelElement::ChangeSizeAndPositionByFitToText() {
  const TVisualLabel* label = VisualLabel();
  if (label == nullptr || !label->ShowDynamicData() || !source_->FitToTextSize() ||
      textRect_.isEmpty())
    return;
  const TDpi dpi = LabelDpi();
  const TSizeLimits limits = SizeLimits(*source_, dpi);
  const float b =
      (source_->Kind().HasBorder && source_->BorderType() != ebtClear) ? source_->BorderWidth() : 0;
  // Text, both borders and 1 mm to spare: text 20 mm wide with a 0.5 mm border asks for 22 mm.
  float w = static_cast<float>(PixelsToMm(text_Calculated_Real_Width_, dpi.x())) + 2 * b + 1;
  float h = static_cast<float>(PixelsToMm(text_Calculated_Height_, dpi.y())) + 2 * b + 1;
  // The maximum is applied last and wins if it is smaller than the minimum.
  w = std::min(std::max(w, limits.minWidth), limits.maxWidth);
  h = std::min(std::max(h, limits.minHeight), limits.maxHeight);

  // An axis anchored on both sides keeps its size. Otherwise the anchored edge stays, and without
  // an anchor the centre does: left 10 and width 40 shrunk to 20 gives left 10 for a left anchor,
  // 30 for a right one and 20 for none. A fixed anchor counts here like an object anchor.
  float newLeft = ActualLeft;
  float newWidth = ActualWidth;
  const bool left = source_->AnchorLeftType() != oatNone;
  const bool right = source_->AnchorRightType() != oatNone;
  if (!(left && right)) {
    newWidth = w;
    if (right)
      newLeft = ActualLeft + ActualWidth - w;
    else if (!left)
      newLeft = ActualLeft + (ActualWidth - w) / 2;
  }
  float newTop = ActualTop;
  float newHeight = ActualHeight;
  const bool top = source_->AnchorTopType() != oatNone;
  const bool bottom = source_->AnchorBottomType() != oatNone;
  if (!(top && bottom)) {
    newHeight = h;
    if (bottom)
      newTop = ActualTop + ActualHeight - h;
    else if (!top)
      newTop = ActualTop + (ActualHeight - h) / 2;
  }

  bool changed = false;
  const auto apply = [&changed](float& field, float value) {
    if (field == value) return;
    field = value;
    changed = true;
  };
  apply(ActualLeft, newLeft);
  apply(ActualWidth, newWidth);
  apply(ActualTop, newTop);
  apply(ActualHeight, newHeight);
  // Without a change the text is not measured again and the dependants are left alone.
  if (!changed) return;
  isText_WidthAndHeight_Calculated_ = false;
  SetBounds();
  // Must come after the new bounds, as the dependants read this element's Actual values.
  ChangeSizeAndPositionByAnchorsForAllDependentObjects();
}

// Gives none for a negative ID, for an element outside a design and for an ID that no element of
// the design has; callers then ignore that anchor.
TVisualLabelElement* TVisualLabelElement::FindAnchorObject(int objectID) const {
  if (objectID < 0 || Owner == nullptr || !Owner->VisualElements) return nullptr;
  for (TVisualLabelElement* element : *Owner->VisualElements)
    if (static_cast<qint64>(element->Source()->ID()) == objectID) return element;
  return nullptr;
}

// Moves or resizes the element after the objects it is anchored to; a side whose object is not
// found has no effect. An element in an anchor loop stays where it is, since no position could
// satisfy all its anchors in turn.
void TVisualLabelElement::ChangeSizeAndPositionByAnchors() {
  if (IsCircularDependency(this, nullptr)) return;
  const TLabelElement& s = *source_;
  const TSizeLimits limits = SizeLimits(s, LabelDpi());
  const TRectF margins = s.AnchorMargins();
  TVisualLabelElement* leftObject =
      IsAnchoredToObject(s.AnchorLeftType()) ? FindAnchorObject(s.AnchorLeftObjectID()) : nullptr;
  TVisualLabelElement* rightObject =
      IsAnchoredToObject(s.AnchorRightType()) ? FindAnchorObject(s.AnchorRightObjectID()) : nullptr;
  TVisualLabelElement* topObject =
      IsAnchoredToObject(s.AnchorTopType()) ? FindAnchorObject(s.AnchorTopObjectID()) : nullptr;
  TVisualLabelElement* bottomObject = IsAnchoredToObject(s.AnchorBottomType())
                                          ? FindAnchorObject(s.AnchorBottomObjectID())
                                          : nullptr;

  std::optional<float> newLeft, newWidth, newTop, newHeight;
  // The second pass starts from the value the first one stored. Take left 10 and width 20 with
  // object anchors at 15 and 50: the first pass sets left 15, the second computes width 35 from
  // there, and the element spans 15 to 50.
  for (int pass = 0; pass < 2; ++pass) {
    if (leftObject) {
      const float l =
          StartAnchor(s.AnchorLeftType(), oatObjectLeft, oatObjectRight, leftObject->ActualLeft,
                      leftObject->ActualWidth, leftObject->Visible, margins.Left);
      if (HoldsHorizontalEdge(s.AnchorRightType()))
        HoldFarEdge(ActualLeft, ActualWidth, l, limits.minWidth, limits.maxWidth, newLeft,
                    newWidth);
      else
        newLeft = l;
    }
    if (rightObject) {
      const float r = EndAnchor(s.AnchorRightType(), oatObjectLeft, oatObjectRight,
                                rightObject->ActualLeft, rightObject->ActualWidth, margins.Right);
      if (HoldsHorizontalEdge(s.AnchorLeftType()))
        HoldStartEdge(ActualLeft, ActualWidth, r, limits.minWidth, limits.maxWidth, newWidth);
      else
        newLeft = r - ActualWidth;
    }
    if (topObject) {
      const float t =
          StartAnchor(s.AnchorTopType(), oatObjectTop, oatObjectBottom, topObject->ActualTop,
                      topObject->ActualHeight, topObject->Visible, margins.Top);
      if (HoldsVerticalEdge(s.AnchorBottomType()))
        HoldFarEdge(ActualTop, ActualHeight, t, limits.minHeight, limits.maxHeight, newTop,
                    newHeight);
      else
        newTop = t;
    }
    if (bottomObject) {
      const float b =
          EndAnchor(s.AnchorBottomType(), oatObjectTop, oatObjectBottom, bottomObject->ActualTop,
                    bottomObject->ActualHeight, margins.Bottom);
      if (HoldsVerticalEdge(s.AnchorTopType()))
        HoldStartEdge(ActualTop, ActualHeight, b, limits.minHeight, limits.maxHeight, newHeight);
      else
        newTop = b - ActualHeight;
    }
    // One value per pass: the first candidate that differs.
    const std::pair<std::optional<float>*, float*> order[] = {{&newLeft, &ActualLeft},
                                                              {&newWidth, &ActualWidth},
                                                              {&newTop, &ActualTop},
                                                              {&newHeight, &ActualHeight}};
    for (const auto& [candidate, field] : order) {
      if (!candidate->has_value() || **candidate == *field) continue;
      *field = **candidate;
      // The pixel bounds follow at once, which also measures the text for the new size.
      SetBounds();
      break;
    }
  }
}

// The check for a loop also fills the list, so a loop through this element leaves all dependants
// unmoved. In the depth-first order an element comes after the one through which it was found and
// sees that one's new position.
void TVisualLabelElement::ChangeSizeAndPositionByAnchorsForAllDependentObjects() {
  std::vector<TVisualLabelElement*> dependants;
  if (IsCircularDependency(this, &dependants)) return;
  for (TVisualLabelElement* dependant : dependants) dependant->ChangeSizeAndPositionByAnchors();
}

// True when an object that aVE is anchored to depends on aVE itself, directly or through others;
// an element anchored to itself counts too. If A hangs on B, B on C and C on A, the dependants of
// A include B, so A is circular. The dependants are added to aVEL when one is given. A loop that
// aVE only leads into is not reported for aVE.
bool TVisualLabelElement::IsCircularDependency(TVisualLabelElement* aVE,
                                               std::vector<TVisualLabelElement*>* aVEL) {
  std::vector<TVisualLabelElement*> temporary;
  std::vector<TVisualLabelElement*>& collected = aVEL ? *aVEL : temporary;
  CollectDependants(aVE, collected);
  const TLabelElement& s = *aVE->Source();
  const std::pair<TObjectAnchorType, int> sides[] = {
      {s.AnchorLeftType(), s.AnchorLeftObjectID()},
      {s.AnchorTopType(), s.AnchorTopObjectID()},
      {s.AnchorRightType(), s.AnchorRightObjectID()},
      {s.AnchorBottomType(), s.AnchorBottomObjectID()}};
  for (const auto& [type, id] : sides) {
    // The stored object ID counts only for an object anchor; other kinds may carry a leftover
    // number.
    if (!IsAnchoredToObject(type)) continue;
    for (const TVisualLabelElement* element : collected)
      if (static_cast<qint64>(element->Source()->ID()) == id) return true;
  }
  return false;
}

QString TVisualLabelElement::Render(QPainter& graphics, const QPointF& startPoint,
                                    const QPointF& /*elementsOffset*/,
                                    const TLabelRotateData& elementsRotateData) {
  const TVisualLabel* label = VisualLabel();
  const bool showHidden = label && label->ShowHiddenElements();
  // A hidden element is still drawn when the label shows hidden elements or when there is a
  // warning or error to report.
  if (!Visible && !showHidden && WarningsInfo.isEmpty() && ErrorsInfo.isEmpty()) return QString();

  const QTransform entryTransform = graphics.worldTransform();
  try {
    DefineVertices();
    double angle = source_->Angle();

    // Set before any turning, because the painter fixes a clip under the transform in force: the
    // label outline stays put while the element turns inside it.
    if (label && Owner && Owner->Source)
      graphics.setClipPath(LabelOutline(*label, *Owner->Source, startPoint), Qt::ReplaceClip);

    const TLabelRotateData& turn = elementsRotateData;
    if (turn.IsRotate) {
      graphics.translate(turn.ShiftX, turn.ShiftY);
      graphics.rotate(turn.Angle);
      graphics.scale(turn.Scale, turn.Scale);
    }

    // Taken after the common turn of all elements, so that restoring it removes only this
    // element's own flip and rotation.
    const QTransform savedTransform = graphics.worldTransform();
    const QRectF b = GetBounds();
    switch (source_->FlipType()) {
      // Mirrors both axes about the element's centre: with edges 10 and 30, x becomes 40 - x. The
      // direction of rotation is unchanged, so the angle stays.
      case 2:
        graphics.translate(b.left() + b.right(), b.top() + b.bottom());
        graphics.scale(-1, -1);
        break;
      // Mirroring a single axis reverses the direction of rotation, so the angle is reversed too,
      // 30 becoming 330, and the element still appears turned by 30. The vertical mirror below
      // does the same.
      case 4:
        graphics.translate(b.left() + b.right(), 0);
        graphics.scale(-1, 1);
        angle = 360 - angle;
        break;
      case 6:
        graphics.translate(0, b.top() + b.bottom());
        graphics.scale(1, -1);
        angle = 360 - angle;
        break;
      default:
        break;
    }
    if (RotateElementPoint == repCenter) {
      const QPointF centre = b.center();
      graphics.translate(centre);
      graphics.rotate(angle);
      graphics.translate(-centre);
    } else {
      // Appended: the turn about the left-top corner acts after the transform in force.
      QTransform turnAbout;
      turnAbout.translate(b.left(), b.top());
      turnAbout.rotate(angle);
      turnAbout.translate(-b.left(), -b.top());
      graphics.setWorldTransform(graphics.worldTransform() * turnAbout);
    }

    // Set after flip and rotation so that the shape's clip turns with the element, and intersected
    // so that the label outline still limits it.
    if (Content().EnclosesArea())
      if (const std::optional<QPainterPath> path = GetPath(true))
        graphics.setClipPath(*path, Qt::IntersectClip);

    // The painting order is the stacking order: body below, content above it, error marks on top.
    // In edit mode the marks are not drawn here.
    TElementBody(*this).Draw(graphics);
    if (const TElementContentDrawer drawer = ElementContentDrawer(source_->ElementType()))
      drawer(*this, graphics);
    if (!(label && label->EditMode)) TElementBody(*this).DrawError(graphics, true);

    graphics.setWorldTransform(savedTransform);
    if (turn.IsRotate) {
      graphics.scale(1 / turn.Scale, 1 / turn.Scale);
      graphics.translate(turn.ShiftX, turn.ShiftY);
      graphics.rotate(-turn.Angle);
    }
    graphics.setClipping(false);
  } catch (...) {
    AddToLog(QStringLiteral("VisualLabelElement.Render error. ") + CurrentExceptionMessage(),
             lmtError);
    // The next element must not draw inside this one's transform and clip.
    graphics.setWorldTransform(entryTransform);
    graphics.setClipping(false);
  }
  // Empty after a failure as well; the failure reaches only the log.
  return QString();
}

// An element whose background image is loaded dynamically shows that image instead of text.
// Otherwise the text format selects the drawer.
void TVisualLabelElement::DrawText(QPainter& graphics) {
  if (source_->BackgroundImage_LoadDynamicImage() || displayText_->Count() == 0) return;
  TextFormatDrawer(source_->TextFormat())(*this, graphics);
}

void TVisualLabelElement::DrawTextGDIPlus(QPainter& graphics, const TDisplayText* text,
                                          QRectF& rect, QPointF& realTextSize, bool isMeasure,
                                          float fontSize, const QString& str,
                                          TAlignment textAlignment,
                                          TVerticalAlignment textVerticalAlignment) {
  TTextContent(*this).Layout(graphics, text, rect, realTextSize, isMeasure, fontSize, str,
                             textAlignment, textVerticalAlignment);
}

void TVisualLabelElement::DrawTextGDIPlus_Styled(QPainter& graphics, const TDisplayText* text,
                                                 QRectF& rect, QPointF& realTextSize,
                                                 bool isMeasure, float fontSize, const QString& str,
                                                 TAlignment textAlignment,
                                                 TVerticalAlignment textVerticalAlignment) {
  TStyledTextContent(*this).Layout(graphics, text, rect, realTextSize, isMeasure, fontSize, str,
                                   textAlignment, textVerticalAlignment);
}

// The second argument has no effect; the first is passed on to the measuring.
void TVisualLabelElement::CalcAndSetTextRect(bool useTextToShow, bool) {
  TTextContent(*this).Measure(useTextToShow);
}

// An element with record details enabled reads the detail record, any other the record shown by
// its label. The result may be null and stays owned by its holder.
TDataRec* TVisualLabelElement::ContentRecord() const {
  if (source_->RecordDetailsSettings().Enabled()) return RecordDetailsDynamicData;
  const TVisualLabel* label = VisualLabel();
  return label ? label->DynamicData() : nullptr;
}

void TVisualLabelElement::EvaluateDynamicData(bool isPrinting) {
  TElementEvaluation(*this).Evaluate(isPrinting);
}

void TVisualLabelElement::FillRecordDetailsElements(bool isPrinting) {
  TElementEvaluation(*this).FillRecordDetails(isPrinting);
}

void TVisualLabelElement::GetDynamicImage() { TImageContent(*this).Load(); }

QString TVisualLabelElement::GetElementTypeName(TElementType elementType, TPolygonType polygonType,
                                                TFormControlType formControlType) {
  return TElementDescription::KindName(elementType, polygonType, formControlType);
}

QString TVisualLabelElement::GetElementDisplayName() const {
  return TElementDescription(*this).DisplayName();
}

QString TVisualLabelElement::GetDisplayContent(int maxTextLen) const {
  return TElementDescription(*this).DisplayContent(maxTextLen);
}

// The length limit is accepted but not applied.
QString TVisualLabelElement::GetDisplayDataFields(int /*maxTextLen*/) const {
  return TElementDescription(*this).DisplayDataFields();
}

QString TVisualLabelElement::GetDisplayCaption(int maxTextLen, bool dontAddID) const {
  return TElementDescription(*this).DisplayCaption(maxTextLen, dontAddID);
}

QString TVisualLabelElement::GetBriefInfo(bool isOffLabel) const {
  return TElementDescription(*this).BriefInfo(isOffLabel);
}

// Warnings and errors also make a hidden element visible in Render, so clearing them hides it
// again.
void TVisualLabelElement::ClearErrors() {
  ErrorsInfo.clear();
  LogInfo.clear();
  WarningsInfo.clear();
}

// Setting the same value again reports nothing. A failure while the design rebuilds its selection
// is logged, and the visual change is reported all the same.
void TVisualLabelElement::SetSelected(bool value) {
  if (selected_ == value) return;
  selected_ = value;
  try {
    if (Owner) Owner->RebuildSelection();
  } catch (...) {
    AddToLog(QStringLiteral("SetSelected error. ") + CurrentExceptionMessage(), lmtError);
  }
  DoOnVisualChange();
}

// Passes an empty set of change types to the design; without an owner nobody is told.
void TVisualLabelElement::DoOnVisualChange() {
  if (Owner) Owner->DoOnVisualChange({});
}

// The characters kept in this object, first taken from the source at construction, win over the
// source's current ones; the default comes last.
QString TVisualLabelElement::GetWrapCharacters() const {
  if (!wrapCharacters_.isEmpty()) return wrapCharacters_;
  if (!source_->WrapCharacters().isEmpty()) return source_->WrapCharacters();
  return kDefaultWrapCharacters;
}

// An empty value falls back to the source's characters. Text already broken into lines is not
// touched; PrepareForRender hands the characters on the next time.
void TVisualLabelElement::SetWrapCharacters(const QString& value) { wrapCharacters_ = value; }

bool TVisualLabelElement::IsEditorMode() const {
  const TVisualLabel* label = VisualLabel();
  return label && label->EditMode;
}

// The content type marker is removed first so that the counter field does not land in front of it,
// and the formula marker is set at the end. Text that already contains the field gets no second
// one, and empty text becomes the field alone, without a trailing space.
QString TVisualLabelElement::AddCounterValueField(const QString& txt) {
  QString text = StripContentTypeMarker(txt.trimmed());
  if (!text.contains(kCounterValueField))
    text = QString(kCounterValueField + QStringLiteral(" ") + text).trimmed();
  return SetContentTypeMarker(text, ctFormula, true);
}

// Removes each occurrence of the field, not just the first; what is left is still marked as a
// formula, even when it is empty.
QString TVisualLabelElement::RemoveCounterValueField(const QString& txt) {
  QString text = StripContentTypeMarker(txt.trimmed());
  text.remove(kCounterValueField);
  return SetContentTypeMarker(text.trimmed(), ctFormula, true);
}

// Expects the text before the size in group 1 and the size in group 2, and returns group 1
// followed by the size scaled for the screen resolution. Without a match, or when the size is
// empty or holds anything but the digits 0 to 9, the replacement is empty and group 1 is dropped
// too.
QString TVisualLabelElement::RichTextMatchEvaluator(const QRegularExpressionMatch& match) {
  if (!match.hasMatch()) return QString();
  const QStringView digits = match.capturedView(2);
  if (digits.isEmpty()) return QString();
  for (const QChar c : digits)
    if (c < u'0' || c > u'9') return QString();
  return match.captured(1) + QString::number(ScaleRichTextFontSize(digits, GetScreenDPI()));
}

}  // namespace kp
