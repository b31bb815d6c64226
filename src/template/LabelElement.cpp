/*
 * Implements the element of a design: its plain values live in data_, while sides, points, picture
 * and the settings groups are child objects that hold a pointer back to it. Setters store a value,
 * rebuild points and sides where the outline depends on it, and end in DoOnChange, which passes
 * the change on to the design. What differs between kinds is asked of the kind's table row. ToJSON
 * writes the whole element, with the effective height and angle in place of the stored ones.
 */
#include "template/LabelElement.h"

#include "foundation/Exceptions.h"
#include "foundation/TextUtils.h"
#include "template/Design.h"
#include "template/LabelElements.h"
#include "template/LabelFileValues.h"
#include "template/TemplateServices.h"

#include <QBuffer>
#include <QImageWriter>

namespace kp {

// A side or point added or removed counts as a change of the element that owns the list. Without
// an owner the list changes silently, which the element's destructor relies on.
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

// The member bodies above are visible only in this source file, so the lists are instantiated here
// for other code to link against. A list of another item type needs its own line.
template class TLabelElementPropertyList<TLabelElementSide>;
template class TLabelElementPropertyList<TLabelElementPoint>;

namespace {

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
  // Two bytes are added for every full line. For 100 bytes the Base64 text has 136 characters, so
  // 138 are reserved, exactly the lines of 76 and 60 characters with one break between them.
  text.reserve(base64.size() + base64.size() / kLineLength * 2);
  for (qsizetype i = 0; i < base64.size(); i += kLineLength) {
    // The break goes before each line but the first, so the text has no break at its end and empty
    // input gives an empty text.
    if (i > 0) text.append("\r\n");
    text.append(base64.mid(i, kLineLength));
  }
  return QString::fromLatin1(text);
}

// The picture in the format it came from, or as PNG when the platform has no encoder for it
// (or it was made in memory).
QString PictureToBase64(const TLabelImage& image) {
  QByteArray format = image.Format().toLower();
  // Qt reads some formats that it cannot write, GIF for one, so the format a picture was loaded
  // from is no proof that it can be saved again.
  if (format.isEmpty() || !QImageWriter::supportedImageFormats().contains(format))
    format = QByteArrayLiteral("png");
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, format);
  // The exception leaves through ToJSON, which adds its own text in front, so a picture that
  // cannot be encoded stops the whole element from being written.
  if (!writer.write(image.GPImage())) throw TException(writer.errorString());
  return Base64Lines(bytes);
}

}  // namespace

// The child objects must all exist before Clear runs, because Clear calls into each of them and
// may add points and sides.
TLabelElement::TLabelElement(TDesign* owner) : owner_(owner) {
  sides_ = std::make_unique<TLabelElementSides>(this);
  points_ = std::make_unique<TLabelElementPoints>(this);
  backgroundImage_StaticBinary_ = std::make_unique<TLabelImage>(this);
  formControlProps_ = std::make_unique<TFormControlProps>(this);
  counterSettings_ = std::make_unique<TCounterSettings>(this);
  recordDetailsSettings_ = std::make_unique<TElementRecordDetailsSettings>(this);
  updateCount_ = 0;
  Clear();
}

TLabelElement::~TLabelElement() {
  // Without an owner, DoOnChange and InitPointsAndSides both return at once, so the Clear below
  // neither reports to the design nor builds new points. The children lose their pointers for the
  // same reason: their clearing must not call back into an element that is being destroyed.
  owner_ = nullptr;
  sides_->SetOwner(nullptr);
  points_->SetOwner(nullptr);
  backgroundImage_StaticBinary_->SetOwner(nullptr);
  formControlProps_->SetOwner(nullptr);
  counterSettings_->SetOwner(nullptr);
  recordDetailsSettings_->SetOwner(nullptr);
  Clear();
}

void TLabelElement::Clear() {
  // Starts from the defaults and copies back what is to survive. A field of TElementData that is
  // missing from the list below is therefore reset, so a new field needs a line here only if Clear
  // must keep it.
  TElementData fresh;
  // What Clear leaves as it is (zero, false or empty on a new element).
  fresh.ID = data_.ID;
  fresh.LayerIndex = data_.LayerIndex;
  fresh.AnchorLeftType = data_.AnchorLeftType;
  fresh.AnchorTopType = data_.AnchorTopType;
  fresh.AnchorRightType = data_.AnchorRightType;
  fresh.AnchorBottomType = data_.AnchorBottomType;
  fresh.AnchorLeftObjectID = data_.AnchorLeftObjectID;
  fresh.AnchorTopObjectID = data_.AnchorTopObjectID;
  fresh.AnchorRightObjectID = data_.AnchorRightObjectID;
  fresh.AnchorBottomObjectID = data_.AnchorBottomObjectID;
  fresh.AnchorMargins = data_.AnchorMargins;
  fresh.Left = data_.Left;
  fresh.Top = data_.Top;
  fresh.FlipType = data_.FlipType;
  fresh.FitToTextSize = data_.FitToTextSize;
  fresh.Text = data_.Text;
  fresh.ContentType = data_.ContentType;
  fresh.TextBrushType = data_.TextBrushType;
  fresh.TextGradientAngle = data_.TextGradientAngle;
  fresh.TextMargins = data_.TextMargins;
  fresh.FontStyle = data_.FontStyle;
  fresh.FontColor1 = data_.FontColor1;
  fresh.FontColor2 = data_.FontColor2;
  fresh.FontAutoSize = data_.FontAutoSize;
  fresh.FontAutoSizeType = data_.FontAutoSizeType;
  fresh.BorderColor2 = data_.BorderColor2;
  fresh.BorderGradientAngle = data_.BorderGradientAngle;
  fresh.BrushHatchStyle = data_.BrushHatchStyle;
  fresh.BrushColor2 = data_.BrushColor2;
  fresh.BrushGradientAngle = data_.BrushGradientAngle;
  fresh.BackgroundImageMargins = data_.BackgroundImageMargins;
  fresh.FitBackgroundImageToTextSize = data_.FitBackgroundImageToTextSize;
  fresh.BackgroundImageRotateFlipType = data_.BackgroundImageRotateFlipType;
  fresh.BarcodeType = data_.BarcodeType;
  fresh.BarcodeShowText = data_.BarcodeShowText;
  fresh.BarcodeChecksum = data_.BarcodeChecksum;
  fresh.BarcodeDontShowErrors = data_.BarcodeDontShowErrors;
  fresh.BarcodeGS1Mode = data_.BarcodeGS1Mode;
  fresh.StartAngle = data_.StartAngle;
  fresh.ConditionalVisibility = data_.ConditionalVisibility;
  fresh.FontName = DefaultFontName();
  data_ = std::move(fresh);

  backgroundImage_StaticBinary_->Clear();
  sides_->Clear();
  points_->Clear();
  // Runs after data_ is replaced, since the kind and polygon kind it builds for come from there,
  // and after the lists are emptied, since a kind without an init function leaves them as they
  // are.
  InitPointsAndSides();
  formControlProps_->Clear();
  counterSettings_->Clear();
  recordDetailsSettings_->Clear();
}

float TLabelElement::Height() const {
  // A line with border width 0.5 and a stored height of 20 is 0.5 high, and a negative border
  // width counts as 0. The stored height stays and applies again if the element becomes another
  // kind.
  if (Kind().HeightIsBorderWidth) return data_.BorderWidth > 0 ? data_.BorderWidth : 0;
  return data_.Height;
}

// SetElementType leaves the stored angle alone, so it is masked here: an element turned by 90 that
// becomes a form control reads 0, and reads 90 again when changed back to a polygon.
float TLabelElement::Angle() const { return Kind().FixedZeroAngle ? 0 : data_.Angle; }

// The new type is stored before the rebuild, which looks up its init function by it, and the
// report comes last so that the design sees the finished outline. A kind without an init function
// keeps the points and sides of the kind before.
void TLabelElement::SetElementType(TElementType value) {
  if (data_.ElementType == value) return;
  data_.ElementType = value;
  InitPointsAndSides();
  DoOnChange({});
}

void TLabelElement::SetPolygonType(TPolygonType value) {
  if (data_.PolygonType == value) return;
  data_.PolygonType = value;
  // For a polygon that changes to posUser this does nothing, so the corners of the previous shape
  // remain as the drawn points.
  InitPointsAndSides();
  DoOnChange({});
}

// The number is stored as given. AddStar applies the upper limit when it builds the points, so a
// reader of StarPoints may see more than are drawn.
void TLabelElement::SetStarPoints(int value) {
  if (data_.StarPoints == value) return;
  data_.StarPoints = value;
  InitPointsAndSides();
  DoOnChange({});
}

void TLabelElement::SetStarDepth(int value) {
  if (data_.StarDepth == value) return;
  data_.StarDepth = value;
  InitPointsAndSides();
  DoOnChange({});
}

void TLabelElement::SetWidth(float value) {
  if (data_.Width == value) return;
  data_.Width = value < 1 ? 1 : value;
  DoOnChange({});
}

void TLabelElement::SetHeight(float value) {
  if (data_.Height == value) return;
  // The lower bound of 1 holds only for values set here and not for data_ as a whole: Assign
  // writes the effective height directly, which for a thin line can be 0.5.
  data_.Height = value < 1 ? 1 : value;
  DoOnChange({});
}

void TLabelElement::SetAngle(float value) {
  // For a kind that is never turned, 0 is stored whatever is passed, which also drops an angle
  // kept from an earlier kind.
  Store(data_.Angle, Kind().FixedZeroAngle ? 0.0f : value);
}

void TLabelElement::SetText(const QString& value) {
  if (data_.Text == value) return;
  data_.Text = value;
  // The content type follows from the text and is updated before the report, so a listener finds
  // the two in step.
  data_.ContentType = GetContentTypeOfText(value);
  DoOnChange(lctData_Element_Fields);
}

void TLabelElement::SetBarcode2DComponentData(const QString& value) {
  if (data_.Barcode2DComponentData == value) return;
  data_.Barcode2DComponentData = value;
  DoOnChange(lctData_Element_Fields);
}

void TLabelElement::SetConditionalVisibilityFormula(const QString& value) {
  if (data_.ConditionalVisibilityFormula == value) return;
  data_.ConditionalVisibilityFormula = value;
  DoOnChange(lctData_Element_Fields);
}

void TLabelElement::SetFontName(const QString& value) {
  // The default name is put in before the comparison, so a blank name set on an element that
  // already has the default font changes nothing.
  Store(data_.FontName, value.trimmed().isEmpty() ? DefaultFontName() : value);
}

void TLabelElement::Assign(const TLabelElement& source) {
  if (&source == this) return;
  // Copies every plain value at once, the ID and the name included, without a report for each
  // field.
  data_ = source.data_;
  // The copy takes the angle and height the source shows, not the values masked by its kind. A
  // source line with stored height 20 and border width 0.5 gives a copy with stored height 0.5.
  data_.Angle = source.Angle();
  data_.Height = source.Height();
  SetFontName(source.data_.FontName);
  backgroundImage_StaticBinary_->Assign(*source.backgroundImage_StaticBinary_);
  // Sides and points are copied instead of being rebuilt from the kind, so drawn points and hidden
  // sides carry over.
  sides_->Assign(*source.sides_);
  points_->Assign(*source.points_);
  formControlProps_->Assign(*source.formControlProps_);
  counterSettings_->Assign(source.counterSettings_.get());
  recordDetailsSettings_->Assign(*source.recordDetailsSettings_);
  // Reports the values copied straight into data_, which no setter has announced.
  DoOnChange({});
}

void TLabelElement::DoOnChange(TLabelChangeTypes changeTypes) {
  // A change made while updateCount_ is not zero is dropped at this point, not queued.
  if (owner_ == nullptr || updateCount_ != 0) return;
  // lctData_Element is added to every report, so callers can pass an empty set for a plain change
  // and name only what goes beyond it.
  owner_->DoOnChange(changeTypes | lctData_Element);
}

void TLabelElement::InitPointsAndSides() {
  if (owner_ == nullptr) return;
  if (const auto init = Kind().InitPointsAndSides) init(*this);
}

void TLabelElement::CheckAndFixPointsAndSides() {
  // One empty list is enough for both to be rebuilt. A drawn polygon stays as it is, because
  // InitPolygon has no corners to offer for it.
  if (points_->IsEmpty() || sides_->IsEmpty()) InitPointsAndSides();
}

// Needs an owner, which the callers check, and an element that is in its list. The index counts in
// the list without this element: in A, B, C, D, moving B up extracts it, leaving A, C, D, and
// inserts it at 2, giving A, C, B, D. Between the two steps only self keeps the element alive.
void TLabelElement::MoveTo(int index) {
  TLabelElements& list = owner_->Elements();
  std::unique_ptr<TLabelElement> self = list.Extract(list.IndexOf(this));
  list.Insert(index, std::move(self));
}

void TLabelElement::BringToFront() {
  if (owner_ == nullptr) return;
  // The end of the list is the front. Count is taken before the extraction, so the last index of
  // the full list is just the end of the shortened one.
  MoveTo(owner_->Elements().Count() - 1);
}

void TLabelElement::SendToBack() {
  if (owner_ == nullptr) return;
  MoveTo(0);
}

void TLabelElement::MoveUp() {
  if (owner_ == nullptr) return;
  const TLabelElements& list = owner_->Elements();
  const int index = list.IndexOf(this);
  // The last element has nowhere to go, and index + 1 would lie past the end of the list once it
  // is extracted.
  if (index == list.Count() - 1) return;
  MoveTo(index + 1);
}

void TLabelElement::MoveDown() {
  if (owner_ == nullptr) return;
  const int index = owner_->Elements().IndexOf(this);
  if (index == 0) return;
  MoveTo(index - 1);
}

void TLabelElement::Delete() {
  if (owner_ == nullptr) return;
  TLabelElements& list = owner_->Elements();
  const int index = list.IndexOf(this);
  // No member may be used after this call, and the caller's pointer to the element is no longer
  // valid.
  if (index >= 0) list.Delete(index);  // frees this element
}

QString TLabelElement::GetElementNameFromItsType() const {
  const auto name = Kind().NameFromSubKind;
  return name ? name(*this) : QString();
}

QString TLabelElement::ToJSON(Json& obj) const {
  try {
    const TElementData& d = data_;
    obj["id"] = d.ID;
    obj["name"] = TextToJSON(d.Name);
    obj["type"] = static_cast<int>(d.ElementType);
    // A kind that stores a sub-kind adds it here as "subType", which holds the form-control kind
    // for form controls and the polygon kind for the others.
    if (const auto write = Kind().WriteKindProps) write(*this, obj);
    obj["layerIndex"] = d.LayerIndex;
    obj["left"] = SingleToJSON(d.Left);
    obj["top"] = SingleToJSON(d.Top);
    obj["width"] = SingleToJSON(d.Width);
    // Height() and Angle() are used instead of the fields, so the file holds a line's border width
    // as its height and 0 as a form control's angle.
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
    // The SVG and the binary picture are independent: either key, both or neither may appear, and
    // a missing key means that there is no such picture.
    if (!d.BackgroundImage_StaticSVG.isEmpty())
      image["staticSvg"] = TextToJSON(d.BackgroundImage_StaticSVG);
    if (backgroundImage_StaticBinary_->HasImage())
      image["staticBinaryBase64"] = TextToJSON(PictureToBase64(*backgroundImage_StaticBinary_));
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
    // For the dot size, -1 or less means not set, while 0 is a value and is written.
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
    // An entry carries no number of its own, so a side is known only by its place in the array and
    // the list order must be kept.
    for (const TLabelElementSide* side : *sides_) {
      Json entry = Json::object();
      entry["visible"] = side->Visible();
      sides.push_back(std::move(entry));
    }
    obj["sides"] = std::move(sides);
    Json points = Json::array();
    for (const TLabelElementPoint* point : *points_) {
      Json entry = Json::object();
      // Locations are written as stored, so a share counted from the far edge stays negative in
      // the file.
      entry["locationX"] = SingleToJSON(point->LocationX());
      entry["locationY"] = SingleToJSON(point->LocationY());
      points.push_back(std::move(entry));
    }
    obj["points"] = std::move(points);

    Json formControl = Json::object();
    formControlProps_->ToJSON(formControl);
    obj["formControlProps"] = std::move(formControl);
    Json counter = Json::object();
    counterSettings_->ToJSON(counter);
    obj["counterSettings"] = std::move(counter);
    Json recordDetails = Json::object();
    recordDetailsSettings_->ToJSON(recordDetails);
    obj["recordDetailsSettings"] = std::move(recordDetails);
  } catch (...) {
    // CurrentExceptionMessage needs the exception that is being handled, so it can only be called
    // inside this block. Whatever was written to obj before the failure stays there, so a caller
    // that catches this should not use the object.
    throw TException(QStringLiteral("Error: get params as JSON: ") + CurrentExceptionMessage());
  }
  return {};
}

int TLabelElement::LabelTemplateVersion() const {
  // Without an owner the version is 0, which readers that compare versions treat as older than any
  // numbered one.
  return owner_ ? owner_->LabelTemplateVersion() : 0;
}

}  // namespace kp
