#include "template/LabelElement.h"

#include "template/Design.h"
#include "template/LabelElements.h"
#include "template/TemplateServices.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace kp {

template <class T>
void TLabelElementPropertyList<T>::Notify(T& item, bool added) {
  (void)item;
  (void)added;
  if (fOwner) fOwner->DoOnChange({});
}

template <class T>
int TLabelElementPropertyList<T>::LabelTemplateVersion() const {
  return fOwner ? fOwner->LabelTemplateVersion() : 0;
}

template class TLabelElementPropertyList<TLabelElementSide>;
template class TLabelElementPropertyList<TLabelElementPoint>;

namespace {

struct TUnitPoint {
  float x;
  float y;
};

const TUnitPoint kBoxCorners[] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};

}  // namespace

TLabelElement::TLabelElement(TDesign* owner) : fOwner(owner) {
  fSides = std::make_unique<TLabelElementSides>(this);
  fPoints = std::make_unique<TLabelElementPoints>(this);
  fBackgroundImage_StaticBinary = std::make_unique<TLabelImage>(this);
  fFormControlProps = std::make_unique<TFormControlProps>(this);
  fCounterSettings = std::make_unique<TCounterSettings>(this);
  fRecordDetailsSettings = std::make_unique<TElementRecordDetailsSettings>(this);
  fUpdateCount = 0;
  Clear();
}

TLabelElement::~TLabelElement() {
  fOwner = nullptr;
  fSides->SetOwner(nullptr);
  fPoints->SetOwner(nullptr);
  fBackgroundImage_StaticBinary->SetOwner(nullptr);
  fFormControlProps->SetOwner(nullptr);
  fCounterSettings->SetOwner(nullptr);
  fRecordDetailsSettings->SetOwner(nullptr);
  Clear();
}

void TLabelElement::Clear() {
  TElementData fresh;
  // What Clear leaves as it is (zero, false or empty on a new element).
  fresh.ID = fData.ID;
  fresh.LayerIndex = fData.LayerIndex;
  fresh.AnchorLeftType = fData.AnchorLeftType;
  fresh.AnchorTopType = fData.AnchorTopType;
  fresh.AnchorRightType = fData.AnchorRightType;
  fresh.AnchorBottomType = fData.AnchorBottomType;
  fresh.AnchorLeftObjectID = fData.AnchorLeftObjectID;
  fresh.AnchorTopObjectID = fData.AnchorTopObjectID;
  fresh.AnchorRightObjectID = fData.AnchorRightObjectID;
  fresh.AnchorBottomObjectID = fData.AnchorBottomObjectID;
  fresh.AnchorMargins = fData.AnchorMargins;
  fresh.Left = fData.Left;
  fresh.Top = fData.Top;
  fresh.FlipType = fData.FlipType;
  fresh.FitToTextSize = fData.FitToTextSize;
  fresh.Text = fData.Text;
  fresh.ContentType = fData.ContentType;
  fresh.TextBrushType = fData.TextBrushType;
  fresh.TextGradientAngle = fData.TextGradientAngle;
  fresh.TextMargins = fData.TextMargins;
  fresh.FontStyle = fData.FontStyle;
  fresh.FontColor1 = fData.FontColor1;
  fresh.FontColor2 = fData.FontColor2;
  fresh.FontAutoSize = fData.FontAutoSize;
  fresh.FontAutoSizeType = fData.FontAutoSizeType;
  fresh.BorderColor2 = fData.BorderColor2;
  fresh.BorderGradientAngle = fData.BorderGradientAngle;
  fresh.BrushHatchStyle = fData.BrushHatchStyle;
  fresh.BrushColor2 = fData.BrushColor2;
  fresh.BrushGradientAngle = fData.BrushGradientAngle;
  fresh.BackgroundImageMargins = fData.BackgroundImageMargins;
  fresh.FitBackgroundImageToTextSize = fData.FitBackgroundImageToTextSize;
  fresh.BackgroundImageRotateFlipType = fData.BackgroundImageRotateFlipType;
  fresh.BarcodeType = fData.BarcodeType;
  fresh.BarcodeShowText = fData.BarcodeShowText;
  fresh.BarcodeChecksum = fData.BarcodeChecksum;
  fresh.BarcodeDontShowErrors = fData.BarcodeDontShowErrors;
  fresh.BarcodeGS1Mode = fData.BarcodeGS1Mode;
  fresh.StartAngle = fData.StartAngle;
  fresh.ConditionalVisibility = fData.ConditionalVisibility;
  fresh.FontName = DefaultFontName();
  fData = std::move(fresh);

  fBackgroundImage_StaticBinary->Clear();
  fSides->Clear();
  fPoints->Clear();
  InitPointsAndSides();
  fFormControlProps->Clear();
  fCounterSettings->Clear();
  fRecordDetailsSettings->Clear();
}

float TLabelElement::Height() const {
  if (fData.ElementType == eltLine) return fData.BorderWidth > 0 ? fData.BorderWidth : 0;
  return fData.Height;
}

float TLabelElement::Angle() const { return fData.ElementType == eltFormControl ? 0 : fData.Angle; }

void TLabelElement::SetElementType(TElementType value) {
  if (fData.ElementType == value) return;
  fData.ElementType = value;
  InitPointsAndSides();
  DoOnChange({});
}

void TLabelElement::SetPolygonType(TPolygonType value) {
  if (fData.PolygonType == value) return;
  fData.PolygonType = value;
  InitPointsAndSides();
  DoOnChange({});
}

void TLabelElement::SetStarPoints(int value) {
  if (fData.StarPoints == value) return;
  fData.StarPoints = value;
  InitPointsAndSides();
  DoOnChange({});
}

void TLabelElement::SetStarDepth(int value) {
  if (fData.StarDepth == value) return;
  fData.StarDepth = value;
  InitPointsAndSides();
  DoOnChange({});
}

void TLabelElement::SetWidth(float value) {
  if (fData.Width == value) return;
  fData.Width = value < 1 ? 1 : value;
  DoOnChange({});
}

void TLabelElement::SetHeight(float value) {
  if (fData.Height == value) return;
  fData.Height = value < 1 ? 1 : value;
  DoOnChange({});
}

void TLabelElement::SetAngle(float value) {
  Store(fData.Angle, fData.ElementType == eltFormControl ? 0.0f : value);
}

void TLabelElement::SetText(const QString& value) {
  if (fData.Text == value) return;
  fData.Text = value;
  fData.ContentType = GetContentTypeOfText(value);
  DoOnChange(lctData_Element_Fields);
}

void TLabelElement::SetBarcode2DComponentData(const QString& value) {
  if (fData.Barcode2DComponentData == value) return;
  fData.Barcode2DComponentData = value;
  DoOnChange(lctData_Element_Fields);
}

void TLabelElement::SetConditionalVisibilityFormula(const QString& value) {
  if (fData.ConditionalVisibilityFormula == value) return;
  fData.ConditionalVisibilityFormula = value;
  DoOnChange(lctData_Element_Fields);
}

void TLabelElement::SetFontName(const QString& value) {
  Store(fData.FontName, value.trimmed().isEmpty() ? DefaultFontName() : value);
}

void TLabelElement::Assign(const TLabelElement& source) {
  if (&source == this) return;
  fData = source.fData;
  fData.Angle = source.Angle();
  fData.Height = source.Height();
  SetFontName(source.fData.FontName);
  fBackgroundImage_StaticBinary->Assign(*source.fBackgroundImage_StaticBinary);
  fSides->Assign(*source.fSides);
  fPoints->Assign(*source.fPoints);
  fFormControlProps->Assign(*source.fFormControlProps);
  fCounterSettings->Assign(source.fCounterSettings.get());
  fRecordDetailsSettings->Assign(*source.fRecordDetailsSettings);
  DoOnChange({});
}

void TLabelElement::DoOnChange(TLabelChangeTypes changeTypes) {
  if (fOwner == nullptr || fUpdateCount != 0) return;
  fOwner->DoOnChange(changeTypes | lctData_Element);
}

void TLabelElement::InitPointsAndSides() {
  if (fOwner == nullptr) return;
  const auto addPoint = [this](float x, float y) {
    fPoints->Add(std::make_unique<TLabelElementPoint>(this, x, y));
    fSides->AddNew();
  };
  const auto addBox = [&addPoint] {
    for (const TUnitPoint& p : kBoxCorners) addPoint(p.x, p.y);
  };
  const auto empty = [this] {
    fPoints->Clear();
    fSides->Clear();
  };

  switch (fData.ElementType) {
    case eltPolygon: {
      if (fData.PolygonType == posUser) return;
      empty();
      switch (fData.PolygonType) {
        case posRect:
          addBox();
          break;
        case posTri:
          addPoint(0.5f, 0);
          addPoint(1, 1);
          addPoint(0, 1);
          break;
        case posRhomb:
          addPoint(0, 0.5f);
          addPoint(0.5f, 0);
          addPoint(1, 0.5f);
          addPoint(0.5f, 1);
          break;
        case posPent:
          addPoint(0, 0.5f);
          addPoint(0.5f, 0);
          addPoint(1, 0.5f);
          addPoint(-0.25f, 1);
          addPoint(0.25f, 1);
          break;
        case posHex:
          addPoint(0, 0.5f);
          addPoint(0.25f, 0);
          addPoint(-0.25f, 0);
          addPoint(1, 0.5f);
          addPoint(-0.25f, 1);
          addPoint(0.25f, 1);
          break;
        case posStar: {
          const int n = fData.StarPoints;
          if (n <= 0) break;
          const float inner = std::min(static_cast<float>(fData.StarDepth) * 0.5f / 100, 0.5f);
          const float fullTurn = 2 * std::numbers::pi_v<float>;
          for (int i = 0; i < n; ++i) {
            const float a = fullTurn * static_cast<float>(i) / static_cast<float>(n);
            const float b = a + fullTurn / static_cast<float>(n) / 2;
            addPoint(0.5f + 0.5f * std::cos(a), 0.5f + 0.5f * std::sin(a));
            addPoint(0.5f + inner * std::cos(b), 0.5f + inner * std::sin(b));
          }
          break;
        }
        case posUser:
          break;
      }
      break;
    }
    case eltLine:
      fData.BrushType = ebtClear;
      empty();
      addBox();
      break;
    case eltArc:
      empty();
      fSides->AddNew();
      break;
    case eltBarcode:
      empty();
      addBox();
      // A new barcode gets an opaque white background and no border.
      fData.BorderType = ebtClear;
      fData.BrushType = ebtSolid;
      fData.BorderColor1 = 0;
      fData.BrushColor1 = 0xFFFFFF;
      fData.BorderOpacity1 = 100;
      fData.BorderOpacity2 = 100;
      fData.BrushOpacity1 = 100;
      fData.BrushOpacity2 = 100;
      break;
    default:
      break;
  }
}

void TLabelElement::CheckAndFixPointsAndSides() {
  if (fPoints->IsEmpty() || fSides->IsEmpty()) InitPointsAndSides();
}

void TLabelElement::MoveTo(int index) {
  TLabelElements& list = fOwner->Elements();
  std::unique_ptr<TLabelElement> self = list.Extract(list.IndexOf(this));
  list.Insert(index, std::move(self));
}

void TLabelElement::BringToFront() {
  if (fOwner == nullptr) return;
  MoveTo(fOwner->Elements().Count() - 1);
}

void TLabelElement::SendToBack() {
  if (fOwner == nullptr) return;
  MoveTo(0);
}

void TLabelElement::MoveUp() {
  if (fOwner == nullptr) return;
  const TLabelElements& list = fOwner->Elements();
  const int index = list.IndexOf(this);
  if (index == list.Count() - 1) return;
  MoveTo(index + 1);
}

void TLabelElement::MoveDown() {
  if (fOwner == nullptr) return;
  const int index = fOwner->Elements().IndexOf(this);
  if (index == 0) return;
  MoveTo(index - 1);
}

void TLabelElement::Delete() {
  if (fOwner == nullptr) return;
  TLabelElements& list = fOwner->Elements();
  const int index = list.IndexOf(this);
  if (index >= 0) list.Delete(index);  // frees this element
}

QString TLabelElement::GetElementNameFromItsType() const {
  if (fData.ElementType != eltFormControl) return {};
  switch (fData.FormControlType) {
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

int TLabelElement::LabelTemplateVersion() const {
  return fOwner ? fOwner->LabelTemplateVersion() : 0;
}

}  // namespace kp
