#include "template/LabelElement.h"

#include "foundation/Exceptions.h"
#include "foundation/TextUtils.h"
#include "template/Design.h"
#include "template/LabelElements.h"
#include "template/LabelFileValues.h"
#include "template/TemplateServices.h"

#include <QBuffer>
#include <QImageWriter>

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

// The stored number of a vertical alignment: top 0, centre 1, bottom 2 (not the declared order).
int VerticalAlignmentToJSON(TVerticalAlignment value) {
  switch (value) {
    case taVerticalCenter:
      return 1;
    case taAlignBottom:
      return 2;
    default:
      return 0;
  }
}

// Base64 (standard alphabet, padded) with a CR LF after every 76 characters.
QString Base64Lines(const QByteArray& bytes) {
  const QByteArray base64 = bytes.toBase64();
  constexpr qsizetype kLineLength = 76;
  QByteArray text;
  text.reserve(base64.size() + base64.size() / kLineLength * 2);
  for (qsizetype i = 0; i < base64.size(); i += kLineLength) {
    if (i > 0) text.append("\r\n");
    text.append(base64.mid(i, kLineLength));
  }
  return QString::fromLatin1(text);
}

// The picture in the format it came from, or as PNG when the platform has no encoder for it
// (or it was made in memory).
QString PictureToBase64(const TLabelImage& image) {
  QByteArray format = image.Format().toLower();
  if (format.isEmpty() || !QImageWriter::supportedImageFormats().contains(format))
    format = QByteArrayLiteral("png");
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, format);
  if (!writer.write(image.GPImage())) throw TException(writer.errorString());
  return Base64Lines(bytes);
}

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
          const int n = std::min(fData.StarPoints, kMaxStarPoints);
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

QString TLabelElement::ToJSON(Json& obj) const {
  try {
    const TElementData& d = fData;
    obj["id"] = d.ID;
    obj["name"] = TextToJSON(d.Name);
    obj["type"] = static_cast<int>(d.ElementType);
    obj["subType"] = d.ElementType == eltFormControl ? static_cast<int>(d.FormControlType)
                                                     : static_cast<int>(d.PolygonType);
    obj["layerIndex"] = d.LayerIndex;
    obj["left"] = SingleToJSON(d.Left);
    obj["top"] = SingleToJSON(d.Top);
    obj["width"] = SingleToJSON(d.Width);
    obj["height"] = SingleToJSON(Height());
    obj["maxHeight"] = SingleToJSON(d.HeightMax);
    obj["maxWidth"] = SingleToJSON(d.WidthMax);
    obj["minHeight"] = SingleToJSON(d.HeightMin);
    obj["minWidth"] = SingleToJSON(d.WidthMin);
    obj["angle"] = SingleToJSON(Angle());
    obj["flipType"] = d.FlipType;
    obj["fitToTextSize"] = d.FitToTextSize;
    obj["text"] = TextToJSON(StripTrailingNulls(d.Text));

    Json text = Json::object();
    text["format"] = static_cast<int>(d.TextFormat);
    text["alignment"] = static_cast<int>(d.TextAlignment);
    text["verticalALignment"] = VerticalAlignmentToJSON(d.TextVerticalAlignment);
    text["alignmentJustify"] = d.IsTextAlignmentJustify;
    text["lineSpacing"] = SingleToJSON(d.TextLineSpacing);
    text["charSpacing"] = SingleToJSON(d.TextCharSpacing);
    text["arcAngle"] = SingleToJSON(d.TextArcAngle);
    text["faceTextInward"] = d.TextFaceTextInward;
    text["paragraphSpacing"] = SingleToJSON(d.TextParagraphSpacing);
    text["paragraphIndent"] = SingleToJSON(d.TextParagraphIndent);
    text["opacity"] = d.TextOpacity;
    text["brushType"] = static_cast<int>(d.TextBrushType);
    text["gradientAngle"] = d.TextGradientAngle;
    text["verticalText"] = d.VerticalText;
    text["wrapCharacters"] = TextToJSON(d.WrapCharacters);
    text["margins"] = MarginsToJSON(d.TextMargins);
    text["prefix"] = TextToJSON(d.TextPrefix);
    text["postfix"] = TextToJSON(d.TextPostfix);
    text["paddingWidth"] = d.PaddingWidth;
    text["paddingChar"] = TextToJSON(d.PaddingChar);
    text["paddingAlignment"] = static_cast<int>(d.PaddingAlignment);
    obj["textOptions"] = std::move(text);

    Json font = Json::object();
    font["name"] = TextToJSON(d.FontName);
    font["size"] = SingleToJSON(d.FontSize);
    font["color1"] = ColorToJSON(d.FontColor1);
    font["color2"] = ColorToJSON(d.FontColor2);
    font["bold"] = d.FontStyle.testFlag(fsBold);
    font["italic"] = d.FontStyle.testFlag(fsItalic);
    font["underline"] = d.FontStyle.testFlag(fsUnderline);
    font["strikethrought"] = d.FontStyle.testFlag(fsStrikeOut);  // spelled so in every file
    font["autoSize"] = d.FontAutoSize;
    font["autoSizeType"] = d.FontAutoSizeType;
    font["autoSizeMinSize"] = d.FontAutoSize_MinSize;
    font["autoSizeMaxSize"] = d.FontAutoSize_MaxSize;
    obj["font"] = std::move(font);

    Json border = Json::object();
    border["width"] = SingleToJSON(d.BorderWidth);
    border["color1"] = ColorToJSON(d.BorderColor1);
    border["color2"] = ColorToJSON(d.BorderColor2);
    border["type"] = static_cast<int>(d.BorderType);
    border["dashStyle"] = static_cast<int>(d.BorderDashStyle);
    border["opacity"] = d.BorderOpacity1;
    border["opacity2"] = d.BorderOpacity2;
    border["gradientAngle"] = d.BorderGradientAngle;
    border["dotWidth"] = SingleToJSON(d.BorderDotWidth);
    obj["border"] = std::move(border);

    Json brush = Json::object();
    brush["type"] = static_cast<int>(d.BrushType);
    brush["hatchStyle"] = static_cast<int>(d.BrushHatchStyle);
    brush["color1"] = ColorToJSON(d.BrushColor1);
    brush["color2"] = ColorToJSON(d.BrushColor2);
    brush["gradientAngle"] = d.BrushGradientAngle;
    brush["opacity"] = d.BrushOpacity1;
    brush["opacity2"] = d.BrushOpacity2;
    obj["brush"] = std::move(brush);

    Json image = Json::object();
    if (!d.BackgroundImage_StaticSVG.isEmpty())
      image["staticSvg"] = TextToJSON(d.BackgroundImage_StaticSVG);
    if (fBackgroundImage_StaticBinary->HasImage())
      image["staticBinaryBase64"] = TextToJSON(PictureToBase64(*fBackgroundImage_StaticBinary));
    image["fillType"] = static_cast<int>(d.BackgroundImageFillType);
    image["fitToTextSize"] = d.FitBackgroundImageToTextSize;
    image["opacity"] = d.BackgroundImageOpacity;
    image["rotateFlipType"] = d.BackgroundImageRotateFlipType;
    image["loadDynamicImage"] = d.BackgroundImage_LoadDynamicImage;
    image["margins"] = MarginsToJSON(d.BackgroundImageMargins);
    obj["backgroundImage"] = std::move(image);

    Json barcode = Json::object();
    barcode["type"] = d.BarcodeType;
    barcode["showText"] = d.BarcodeShowText;
    barcode["checksum"] = d.BarcodeChecksum;
    barcode["dontShowErrors"] = d.BarcodeDontShowErrors;
    // An option that is not set (below 0) is left out; the reader fills it from the catalogue.
    if (d.BarcodeOption1 >= 0) barcode["option1"] = d.BarcodeOption1;
    if (d.BarcodeOption2 >= 0) barcode["option2"] = d.BarcodeOption2;
    if (d.BarcodeOption3 >= 0) barcode["option3"] = d.BarcodeOption3;
    if (d.BarcodeDotSize > -1) barcode["dotSize"] = SingleToJSON(d.BarcodeDotSize);
    barcode["gs1Mode"] = d.BarcodeGS1Mode;
    barcode["optionX"] = d.BarcodeGS1_AINotation;
    barcode["twoDComponentType"] = d.Barcode2DComponentType;
    barcode["eci"] = d.BarcodeECI;
    barcode["fastEncoding"] = d.BarcodeFastEncoding;
    barcode["GSAsSeparatorInsteadOfFNC1"] = d.BarcodeGSAsSeparatorInsteadOfFNC1;
    obj["barcode"] = std::move(barcode);

    Json anchors = Json::object();
    anchors["leftType"] = static_cast<int>(d.AnchorLeftType);
    anchors["rightType"] = static_cast<int>(d.AnchorRightType);
    anchors["topType"] = static_cast<int>(d.AnchorTopType);
    anchors["bottomType"] = static_cast<int>(d.AnchorBottomType);
    anchors["leftElementID"] = d.AnchorLeftObjectID;
    anchors["rightElementID"] = d.AnchorRightObjectID;
    anchors["topElementID"] = d.AnchorTopObjectID;
    anchors["bottomElementID"] = d.AnchorBottomObjectID;
    anchors["margins"] = MarginsToJSON(d.AnchorMargins);
    obj["anchors"] = std::move(anchors);

    obj["conditionalVisibility"] = d.ConditionalVisibility;
    obj["conditionalVisibilityFormula"] = TextToJSON(d.ConditionalVisibilityFormula);
    obj["notPrintable"] = d.NotPrintable;
    obj["locked"] = d.Locked;
    obj["roundingPercent"] = d.RoundingPercent;
    obj["roundingRatioPercent"] = d.RoundingRatioPercent;
    obj["starPoints"] = d.StarPoints;
    obj["starDepth"] = d.StarDepth;
    obj["startAngle"] = d.StartAngle;
    obj["sweepAngle"] = d.SweepAngle;

    Json sides = Json::array();
    for (const TLabelElementSide* side : *fSides) {
      Json entry = Json::object();
      entry["visible"] = side->Visible();
      sides.push_back(std::move(entry));
    }
    obj["sides"] = std::move(sides);
    Json points = Json::array();
    for (const TLabelElementPoint* point : *fPoints) {
      Json entry = Json::object();
      entry["locationX"] = SingleToJSON(point->LocationX());
      entry["locationY"] = SingleToJSON(point->LocationY());
      points.push_back(std::move(entry));
    }
    obj["points"] = std::move(points);

    Json formControl = Json::object();
    fFormControlProps->ToJSON(formControl);
    obj["formControlProps"] = std::move(formControl);
    Json counter = Json::object();
    fCounterSettings->ToJSON(counter);
    obj["counterSettings"] = std::move(counter);
    Json recordDetails = Json::object();
    fRecordDetailsSettings->ToJSON(recordDetails);
    obj["recordDetailsSettings"] = std::move(recordDetails);
  } catch (...) {
    throw TException(QStringLiteral("Error: get params as JSON: ") + CurrentExceptionMessage());
  }
  return {};
}

int TLabelElement::LabelTemplateVersion() const {
  return fOwner ? fOwner->LabelTemplateVersion() : 0;
}

}  // namespace kp
