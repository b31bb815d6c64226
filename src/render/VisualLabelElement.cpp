#include "render/VisualLabelElement.h"

#include "barcode/GS1FieldList.h"
#include "foundation/ContentType.h"
#include "foundation/Exceptions.h"
#include "foundation/LogSaver.h"
#include "foundation/SystemUtils.h"
#include "model/data/UnboundTemplateVars.h"
#include "render/RecordDetailsElements.h"
#include "render/RichTextDrawing.h"
#include "render/VisualDesign.h"
#include "render/VisualLabel.h"
#include "template/Design.h"
#include "template/LabelElement.h"
#include "template/TemplateServices.h"

#include <QRegularExpressionMatch>

#include <algorithm>
#include <optional>

namespace kp {

const QString kDefaultWrapCharacters = QStringLiteral(" -\u2013\u2014!?|\\/%");

namespace {

constexpr float kNoLimit = 999999;

bool IsPolygonKind(TElementType type) {
  return type == eltPolygon || type == eltBarcode || type == eltFormControl || type == eltCounter;
}

bool IsAnchoredToObject(TObjectAnchorType type) { return type >= oatObjectLeft; }

// A fixed or object anchor on the opposite side keeps that edge in place.
bool HoldsHorizontalEdge(TObjectAnchorType type) {
  return type == oatFixed || type == oatObjectLeft || type == oatObjectRight;
}
bool HoldsVerticalEdge(TObjectAnchorType type) {
  return type == oatFixed || type == oatObjectTop || type == oatObjectBottom;
}

// Adds lines the way a drawing path of figures does: a line that does not start where the
// figure stands is joined to it, and a new figure begins only when asked for.
class TFigureBuilder {
 public:
  explicit TFigureBuilder(QPainterPath& path) : fPath(path) {}
  void StartFigure() { fOpen = false; }
  void AddLine(const QPointF& from, const QPointF& to) {
    if (!fOpen) {
      fPath.moveTo(from);
      fOpen = true;
    } else if (fPath.currentPosition() != from) {
      fPath.lineTo(from);
    }
    fPath.lineTo(to);
  }

 private:
  QPainterPath& fPath;
  bool fOpen = false;
};

struct TSizeLimits {
  float minWidth;
  float maxWidth;
  float minHeight;
  float maxHeight;
};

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
  if (type == startKind) return objectStart + margin;
  if (type == endKind) return margin + (objectVisible ? objectStart + objectSize : objectStart);
  return margin;
}

// Where an end edge (right or bottom) is anchored; the object's visibility does not count.
float EndAnchor(TObjectAnchorType type, TObjectAnchorType startKind, TObjectAnchorType endKind,
                float objectStart, float objectSize, float margin) {
  if (type == startKind) return objectStart - margin;
  if (type == endKind) return objectStart + objectSize - margin;
  return -margin;
}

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

TVisualLabelElement::TVisualLabelElement(TLabelElement* source, TVisualDesign* owner,
                                         bool copySource)
    : Owner(owner) {
  if (copySource) {
    fOwnedSource = std::make_unique<TLabelElement>(owner ? owner->Source : nullptr);
    // The copy belongs to no list: its changes must not reach the template.
    fOwnedSource->BeginUpdate();
    fOwnedSource->Assign(*source);
    fOwnedSource->EndUpdate();
    fSource = fOwnedSource.get();
    fSourceIsACopy = true;
  } else {
    fSource = source;
  }
  fDisplayText = std::make_unique<TDisplayText>(this);
  fWrapCharacters = fSource->WrapCharacters();
}

TVisualLabelElement::~TVisualLabelElement() { RecordDetailsElements.reset(); }

TVisualLabel* TVisualLabelElement::VisualLabel() const { return Owner ? Owner->Owner : nullptr; }

TLabelTemplate* TVisualLabelElement::LabelTemplate() const {
  const TDesign* design = fSource->Owner();
  return design ? design->Owner() : nullptr;
}

TDpi TVisualLabelElement::LabelDpi() const {
  const TVisualLabel* label = VisualLabel();
  const TDpi dpi = label ? label->Dpi : TDpi(96, 96);
  return TDpi(dpi.x() > 0 ? dpi.x() : 96, dpi.y() > 0 ? dpi.y() : 96);
}

void TVisualLabelElement::SetSizeAndPositionFromSourceElement() {
  ActualLeft = fSource->Left();
  ActualTop = fSource->Top();
  ActualWidth = fSource->Width();
  ActualHeight = fSource->Height();
}

void TVisualLabelElement::SetBounds() {
  const TDpi dpi = LabelDpi();
  const double x = MmToPixelsX(ActualLeft, dpi);
  const double y = MmToPixelsY(ActualTop, dpi);
  fBounds =
      RectFromEdges(x, y, x + MmToPixelsX(ActualWidth, dpi), y + MmToPixelsY(ActualHeight, dpi));
  fIsText_WidthAndHeight_Calculated = false;
  CalcAndSetTextRect(false, true);
}

QRectF TVisualLabelElement::GetBounds() const {
  const TVisualLabel* label = VisualLabel();
  return label ? fBounds.translated(label->StartPoint + label->ElementsOffset) : fBounds;
}

void TVisualLabelElement::AddBorderWidthToRect(QRectF& rect, bool subtract) const {
  const TElementType type = fSource->ElementType();
  if (type == eltBarcode || type == eltFormControl) return;
  double b =
      fSource->BorderType() != ebtClear ? MmToPixelsX(fSource->BorderWidth(), LabelDpi()) : 0;
  if (subtract) b = -b;
  rect = RectFromEdges(rect.left() + b, rect.top() + b, rect.right() - b, rect.bottom() - b);
}

void TVisualLabelElement::AddTextMarginsToRect(QRectF& rect) const {
  const TRectF margins = fSource->TextMargins();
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

QRectF TVisualLabelElement::GetMaxTextRect() const {
  QRectF rect = fBounds;
  AddBorderWidthToRect(rect, false);
  AddTextMarginsToRect(rect);
  return rect;
}

QRectF TVisualLabelElement::GetTextRect() const {
  const TVisualLabel* label = VisualLabel();
  return label ? fTextRect.translated(label->StartPoint + label->ElementsOffset) : fTextRect;
}

void TVisualLabelElement::SetTextRectFromCalculatedWidthAndHeight() {
  const QRectF r = GetMaxTextRect();
  QRectF t(r.left(), r.top(), fText_Calculated_Width, fText_Calculated_Height);
  switch (fSource->TextVerticalAlignment()) {
    case taAlignBottom:
      t.translate(0, r.bottom() - t.bottom());
      break;
    case taVerticalCenter:
      t.translate(0, (r.height() - t.height()) / 2 + r.top() - t.top());
      break;
    case taAlignTop:
      break;
  }
  if (t.left() < r.left()) t.setLeft(r.left());
  if (t.right() > r.right()) t.setRight(r.right());
  fTextRect = t;
}

void TVisualLabelElement::SetIsText_WidthAndHeight_Calculated(bool value) {
  fIsText_WidthAndHeight_Calculated = value;
  SetTextRectFromCalculatedWidthAndHeight();
}

QRectF TVisualLabelElement::FitImageToOuterRect() const {
  return fSource->FitBackgroundImageToTextSize() ? GetTextRect() : GetInnerRect();
}

void TVisualLabelElement::DefineVertices(const QRectF& extBounds) {
  if (!IsPolygonKind(fSource->ElementType())) return;
  const QRectF r = IsZeroRect(extBounds) ? GetBounds() : extBounds;
  fVertices.clear();
  for (const TLabelElementPoint* point : fSource->Points()) {
    const double lx = point->LocationX();
    const double ly = point->LocationY();
    double x = lx >= 0 ? r.left() + r.width() * lx : r.right() + r.width() * lx;
    double y = ly >= 0 ? r.top() + r.height() * ly : r.bottom() + r.height() * ly;
    x = std::clamp(x, r.left(), std::max(r.left(), r.right()));
    y = std::clamp(y, r.top(), std::max(r.top(), r.bottom()));
    fVertices.emplace_back(x, y);
  }
}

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

void TVisualLabelElement::AddPolygonToPath(QPainterPath& path, bool fullPath) const {
  const int n = static_cast<int>(fVertices.size());
  TFigureBuilder figures(path);
  if (fullPath) {
    for (int i = 1; i < n; ++i) figures.AddLine(fVertices[i - 1], fVertices[i]);
    path.closeSubpath();
    return;
  }
  const TLabelElementSides& sides = fSource->Sides();
  int visibleCount = 0;
  for (int i = 0; i < n; ++i)
    if (sides.Items(i)->Visible()) ++visibleCount;
  bool newFigure = true;
  for (int i = 0; i < n; ++i) {
    if (!sides.Items(i)->Visible()) {
      newFigure = true;
      continue;
    }
    if (newFigure && visibleCount > 1) {
      figures.StartFigure();
      newFigure = false;
    }
    if (i == 0) {
      figures.AddLine(fVertices[n - 1], fVertices[0]);
    } else {
      figures.AddLine(fVertices[i - 1], fVertices[i]);
      if (i == n - 1 && sides.Items(0)->Visible()) figures.AddLine(fVertices[n - 1], fVertices[0]);
    }
  }
}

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
      switch (fSource->ElementType()) {
        case eltRoundRectangle: {
          const QPointF radii = RoundRectRadii(
              fSource->RoundingPercent(), fSource->RoundingRatioPercent(), r.width(), r.height());
          path.addRoundedRect(r, radii.x(), radii.y());
          break;
        }
        case eltEllipse:
          path.addEllipse(QRectF(r.left(), r.top(), r.width() + 1, r.height() + 1));
          break;
        case eltLine:
          path.moveTo(r.left(), r.top());
          path.lineTo(r.right(), r.top());
          break;
        case eltPie:
          // Angles turn clockwise on the target, the painter's counter-clockwise.
          path.moveTo(r.center());
          path.arcTo(r, -fSource->StartAngle(), -fSource->SweepAngle());
          path.closeSubpath();
          break;
        case eltArc: {
          path.arcMoveTo(r, -fSource->StartAngle());
          path.arcTo(r, -fSource->StartAngle(), -fSource->SweepAngle());
          const TLabelElementSides& sides = fSource->Sides();
          if (sides.Count() > 0 && sides.Items(0)->Visible()) path.closeSubpath();
          break;
        }
        case eltPolygon:
        case eltBarcode:
        case eltFormControl:
        case eltCounter:
          AddPolygonToPath(path, fullPath);
          break;
        case eltUnknown:
          break;
      }
    } catch (...) {
      AddToLog(QStringLiteral("GetPath of element with type %1 error. ")
                       .arg(static_cast<int>(fSource->ElementType())) +
                   CurrentExceptionMessage(),
               lmtError);
    }
  }
  if (useExt) DefineVertices();
  return result;
}

void TVisualLabelElement::PrepareForRender() {
  if (fSource->FontName().isEmpty()) {
    // Not a user's change: the label must not count as modified by a drawing.
    fSource->BeginUpdate();
    fSource->SetFontName(DefaultFontName());
    fSource->EndUpdate();
  }
  if (fSource->VerticalText()) {
    QString vertical;
    for (const QChar c : OutputText) vertical += c + QStringLiteral("\r\n");
    OutputText = vertical;
  }
  SetSizeAndPositionFromSourceElement();
  const TElementType type = fSource->ElementType();
  fDisplayText->SetSourceTextAndWrapCharacters(OutputText, GetWrapCharacters(),
                                               type != eltBarcode && type != eltFormControl);
  SetBounds();
}

void TVisualLabelElement::ChangeSizeAndPositionByFitToText() {
  const TVisualLabel* label = VisualLabel();
  if (label == nullptr || !label->ShowDynamicData() || !fSource->FitToTextSize() ||
      fTextRect.isEmpty())
    return;
  const TDpi dpi = LabelDpi();
  const TSizeLimits limits = SizeLimits(*fSource, dpi);
  const TElementType type = fSource->ElementType();
  const float b =
      (type != eltBarcode && type != eltFormControl && fSource->BorderType() != ebtClear)
          ? fSource->BorderWidth()
          : 0;
  float w = static_cast<float>(PixelsToMm(fText_Calculated_Real_Width, dpi.x())) + 2 * b + 1;
  float h = static_cast<float>(PixelsToMm(fText_Calculated_Height, dpi.y())) + 2 * b + 1;
  w = std::min(std::max(w, limits.minWidth), limits.maxWidth);
  h = std::min(std::max(h, limits.minHeight), limits.maxHeight);

  float newLeft = ActualLeft;
  float newWidth = ActualWidth;
  const bool left = fSource->AnchorLeftType() != oatNone;
  const bool right = fSource->AnchorRightType() != oatNone;
  if (!(left && right)) {
    newWidth = w;
    if (right)
      newLeft = ActualLeft + ActualWidth - w;
    else if (!left)
      newLeft = ActualLeft + (ActualWidth - w) / 2;
  }
  float newTop = ActualTop;
  float newHeight = ActualHeight;
  const bool top = fSource->AnchorTopType() != oatNone;
  const bool bottom = fSource->AnchorBottomType() != oatNone;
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
  if (!changed) return;
  fIsText_WidthAndHeight_Calculated = false;
  SetBounds();
  ChangeSizeAndPositionByAnchorsForAllDependentObjects();
}

TVisualLabelElement* TVisualLabelElement::FindAnchorObject(int objectID) const {
  if (objectID < 0 || Owner == nullptr || !Owner->VisualElements) return nullptr;
  for (TVisualLabelElement* element : *Owner->VisualElements)
    if (static_cast<qint64>(element->Source()->ID()) == objectID) return element;
  return nullptr;
}

void TVisualLabelElement::ChangeSizeAndPositionByAnchors() {
  if (IsCircularDependency(this, nullptr)) return;
  const TLabelElement& s = *fSource;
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
      SetBounds();
      break;
    }
  }
}

void TVisualLabelElement::ChangeSizeAndPositionByAnchorsForAllDependentObjects() {
  std::vector<TVisualLabelElement*> dependants;
  if (IsCircularDependency(this, &dependants)) return;
  for (TVisualLabelElement* dependant : dependants) dependant->ChangeSizeAndPositionByAnchors();
}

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
    if (!IsAnchoredToObject(type)) continue;
    for (const TVisualLabelElement* element : collected)
      if (static_cast<qint64>(element->Source()->ID()) == id) return true;
  }
  return false;
}

void TVisualLabelElement::ClearErrors() {
  ErrorsInfo.clear();
  LogInfo.clear();
  WarningsInfo.clear();
}

void TVisualLabelElement::SetSelected(bool value) {
  if (fSelected == value) return;
  fSelected = value;
  try {
    if (Owner) Owner->RebuildSelection();
  } catch (...) {
    AddToLog(QStringLiteral("SetSelected error. ") + CurrentExceptionMessage(), lmtError);
  }
  DoOnVisualChange();
}

void TVisualLabelElement::DoOnVisualChange() {
  if (Owner) Owner->DoOnVisualChange({});
}

QString TVisualLabelElement::GetWrapCharacters() const {
  if (!fWrapCharacters.isEmpty()) return fWrapCharacters;
  if (!fSource->WrapCharacters().isEmpty()) return fSource->WrapCharacters();
  return kDefaultWrapCharacters;
}

void TVisualLabelElement::SetWrapCharacters(const QString& value) { fWrapCharacters = value; }

bool TVisualLabelElement::IsEditorMode() const {
  const TVisualLabel* label = VisualLabel();
  return label && label->EditMode;
}

QString TVisualLabelElement::AddCounterValueField(const QString& txt) {
  QString text = StripContentTypeMarker(txt.trimmed());
  if (!text.contains(kCounterValueField))
    text = QString(kCounterValueField + QStringLiteral(" ") + text).trimmed();
  return SetContentTypeMarker(text, ctFormula, true);
}

QString TVisualLabelElement::RemoveCounterValueField(const QString& txt) {
  QString text = StripContentTypeMarker(txt.trimmed());
  text.remove(kCounterValueField);
  return SetContentTypeMarker(text.trimmed(), ctFormula, true);
}

QString TVisualLabelElement::RichTextMatchEvaluator(const QRegularExpressionMatch& match) {
  if (!match.hasMatch()) return QString();
  const QStringView digits = match.capturedView(2);
  if (digits.isEmpty()) return QString();
  for (const QChar c : digits)
    if (c < u'0' || c > u'9') return QString();
  return match.captured(1) + QString::number(ScaleRichTextFontSize(digits, GetScreenDPI()));
}

}  // namespace kp
