/*
 * Turns one JSON element object into property values on a TLabelElement. ReadLabelElementJSON
 * drives the work: it sets kind, identity and layer first, hands each nested object that is
 * present to the helper for that group, and ends with the points check and the kind's finishing
 * hook. Some values are read only over what the element already holds, while others are set with a
 * fallback each time their group is read. A picture that fails to decode raises TException out of
 * the whole read and leaves the element partly filled.
 */
#include "template/LabelElementReader.h"

#include "barcode/AllBarcodes.h"
#include "foundation/ContentType.h"
#include "foundation/Exceptions.h"
#include "foundation/Geometry.h"
#include "model/data/AllFieldsMain.h"
#include "template/Design.h"
#include "template/LabelElement.h"
#include "template/LabelFileValues.h"

#include <QBuffer>
#include <QImageReader>

namespace kp {

namespace {

// The present margins arrive as a by-value copy; the four reads overwrite it side by side and the
// setter stores it in one call. With margins of 1 all round and an object holding just "left": 3,
// the result is 3 on the left and 1 elsewhere.
void ReadMargins(const Json& obj, const char* key, TLabelElement& element, TRectF current,
                 void (TLabelElement::*setter)(const TRectF&)) {
  const Json* margins = JSONObjectMember(obj, key);
  if (!margins) return;
  ReadJSONSingle(*margins, "left", current.Left, true);
  ReadJSONSingle(*margins, "right", current.Right, true);
  ReadJSONSingle(*margins, "top", current.Top, true);
  ReadJSONSingle(*margins, "bottom", current.Bottom, true);
  (element.*setter)(current);
}

void ReadGeometry(const Json& obj, TLabelElement& e) {
  using E = TLabelElement;
  ReadSingleInto(obj, "left", e, &E::Left, &E::SetLeft);
  ReadSingleInto(obj, "top", e, &E::Top, &E::SetTop);
  ReadSingleInto(obj, "width", e, &E::Width, &E::SetWidth);
  ReadSingleInto(obj, "height", e, &E::Height, &E::SetHeight);
  ReadSingleInto(obj, "maxHeight", e, &E::HeightMax, &E::SetHeightMax);
  ReadSingleInto(obj, "maxWidth", e, &E::WidthMax, &E::SetWidthMax);
  ReadSingleInto(obj, "minHeight", e, &E::HeightMin, &E::SetHeightMin);
  ReadSingleInto(obj, "minWidth", e, &E::WidthMin, &E::SetWidthMin);
  // The angle is read by hand because it passes through NormalizeAngle360, which is called in
  // double, before it is stored. Without a readable key SetAngle is not called.
  float angle = e.Angle();
  if (ReadJSONSingle(obj, "angle", angle, true))
    e.SetAngle(static_cast<float>(NormalizeAngle360(static_cast<double>(angle))));
  ReadIntInto(obj, "flipType", e, &E::FlipType, &E::SetFlipType);
  ReadBoolInto(obj, "fitToTextSize", e, &E::FitToTextSize, &E::SetFitToTextSize);
}

void ReadAnchors(const Json& obj, TLabelElement& e) {
  using E = TLabelElement;
  // The four types are set on every call with oatNone as the fallback, so an object that names
  // just "leftType" also resets the other three.
  e.SetAnchorLeftType(ReadEnumOr(obj, "leftType", oatObjectBottom, oatNone));
  e.SetAnchorRightType(ReadEnumOr(obj, "rightType", oatObjectBottom, oatNone));
  e.SetAnchorTopType(ReadEnumOr(obj, "topType", oatObjectBottom, oatNone));
  e.SetAnchorBottomType(ReadEnumOr(obj, "bottomType", oatObjectBottom, oatNone));
  ReadIntInto(obj, "leftElementID", e, &E::AnchorLeftObjectID, &E::SetAnchorLeftObjectID);
  ReadIntInto(obj, "rightElementID", e, &E::AnchorRightObjectID, &E::SetAnchorRightObjectID);
  ReadIntInto(obj, "topElementID", e, &E::AnchorTopObjectID, &E::SetAnchorTopObjectID);
  ReadIntInto(obj, "bottomElementID", e, &E::AnchorBottomObjectID, &E::SetAnchorBottomObjectID);
  ReadMargins(obj, "margins", e, e.AnchorMargins(), &E::SetAnchorMargins);
}

void ReadTextOptions(const Json& obj, TLabelElement& e) {
  using E = TLabelElement;
  e.SetTextFormat(ReadEnumOr(obj, "format", etfPlainWithTags, etfPlain));
  e.SetTextAlignment(ReadEnumOr(obj, "alignment", taCenter, taLeftJustify));
  // Stored as top 0, centre 1, bottom 2; other numbers keep the alignment.
  int vertical = 0;
  // The variable starts at 0, so a missing key means top and overwrites the present alignment,
  // while a stored 3 matches no branch and leaves it alone.
  ReadJSONInt(obj, "verticalALignment", vertical, true);
  if (vertical == 0)
    e.SetTextVerticalAlignment(taAlignTop);
  else if (vertical == 1)
    e.SetTextVerticalAlignment(taVerticalCenter);
  else if (vertical == 2)
    e.SetTextVerticalAlignment(taAlignBottom);
  ReadBoolInto(obj, "alignmentJustify", e, &E::IsTextAlignmentJustify,
               &E::SetIsTextAlignmentJustify);
  ReadSingleInto(obj, "lineSpacing", e, &E::TextLineSpacing, &E::SetTextLineSpacing);
  ReadSingleInto(obj, "charSpacing", e, &E::TextCharSpacing, &E::SetTextCharSpacing);
  ReadSingleInto(obj, "arcAngle", e, &E::TextArcAngle, &E::SetTextArcAngle);
  ReadBoolInto(obj, "faceTextInward", e, &E::TextFaceTextInward, &E::SetTextFaceTextInward);
  ReadSingleInto(obj, "paragraphSpacing", e, &E::TextParagraphSpacing, &E::SetTextParagraphSpacing);
  ReadSingleInto(obj, "paragraphIndent", e, &E::TextParagraphIndent, &E::SetTextParagraphIndent);
  ReadIntInto(obj, "opacity", e, &E::TextOpacity, &E::SetTextOpacity);
  e.SetTextBrushType(ReadEnumOr(obj, "brushType", ebtGradientRadial, ebtClear));
  ReadIntInto(obj, "gradientAngle", e, &E::TextGradientAngle, &E::SetTextGradientAngle);
  ReadBoolInto(obj, "verticalText", e, &E::VerticalText, &E::SetVerticalText);
  ReadTextInto(obj, "wrapCharacters", e, &E::WrapCharacters, &E::SetWrapCharacters);
  ReadMargins(obj, "margins", e, e.TextMargins(), &E::SetTextMargins);
  ReadTextInto(obj, "prefix", e, &E::TextPrefix, &E::SetTextPrefix);
  ReadTextInto(obj, "postfix", e, &E::TextPostfix, &E::SetTextPostfix);
  ReadIntInto(obj, "paddingWidth", e, &E::PaddingWidth, &E::SetPaddingWidth);
  ReadTextInto(obj, "paddingChar", e, &E::PaddingChar, &E::SetPaddingChar);
  ReadEnumInto(obj, "paddingAlignment", taCenter, e, &E::PaddingAlignment, &E::SetPaddingAlignment);
}

void ReadFont(const Json& obj, TLabelElement& e) {
  using E = TLabelElement;
  ReadTextInto(obj, "name", e, &E::FontName, &E::SetFontName);
  ReadSingleInto(obj, "size", e, &E::FontSize, &E::SetFontSize);
  e.SetFontColor1(ReadColor(obj, "color1", e.FontColor1()));
  e.SetFontColor2(ReadColor(obj, "color2", e.FontColor2()));
  // The style is exactly the set of the keys that are true.
  TFontStyles style;
  const auto flag = [&](const char* key, TFontStyle member) {
    bool on = false;
    // A missing key leaves the flag off instead of keeping it: an object with only "bold": true
    // gives bold alone, even if the element was italic before.
    ReadJSONBool(obj, key, on, true);
    style.setFlag(member, on);
  };
  flag("bold", fsBold);
  flag("italic", fsItalic);
  flag("underline", fsUnderline);
  flag("strikethrought", fsStrikeOut);
  e.SetFontStyle(style);
  ReadBoolInto(obj, "autoSize", e, &E::FontAutoSize, &E::SetFontAutoSize);
  ReadIntInto(obj, "autoSizeType", e, &E::FontAutoSizeType, &E::SetFontAutoSizeType);
  ReadIntInto(obj, "autoSizeMinSize", e, &E::FontAutoSize_MinSize, &E::SetFontAutoSize_MinSize);
  ReadIntInto(obj, "autoSizeMaxSize", e, &E::FontAutoSize_MaxSize, &E::SetFontAutoSize_MaxSize);
}

void ReadBrush(const Json& obj, TLabelElement& e) {
  using E = TLabelElement;
  // Type and hatch style have fixed fallbacks, but the two colours fall back to the present ones.
  // A brush object without "type" therefore sets the type to ebtClear and keeps its colours.
  e.SetBrushType(ReadEnumOr(obj, "type", ebtGradientRadial, ebtClear));
  e.SetBrushHatchStyle(ReadEnumOr(obj, "hatchStyle", HatchStyleSolidDiamond, HatchStyleHorizontal));
  e.SetBrushColor1(ReadColor(obj, "color1", e.BrushColor1()));
  e.SetBrushColor2(ReadColor(obj, "color2", e.BrushColor2()));
  ReadIntInto(obj, "gradientAngle", e, &E::BrushGradientAngle, &E::SetBrushGradientAngle);
  ReadIntInto(obj, "opacity", e, &E::BrushOpacity1, &E::SetBrushOpacity1);
  ReadIntInto(obj, "opacity2", e, &E::BrushOpacity2, &E::SetBrushOpacity2);
}

void ReadBorder(const Json& obj, TLabelElement& e) {
  using E = TLabelElement;
  ReadSingleInto(obj, "width", e, &E::BorderWidth, &E::SetBorderWidth);
  e.SetBorderColor1(ReadColor(obj, "color1", e.BorderColor1()));
  e.SetBorderColor2(ReadColor(obj, "color2", e.BorderColor2()));
  // Set on each call like the brush type, so a border object holding only a width ends with type
  // ebtClear and a solid dash style.
  e.SetBorderType(ReadEnumOr(obj, "type", ebtGradientRadial, ebtClear));
  e.SetBorderDashStyle(ReadEnumOr(obj, "dashStyle", DashStyleCustom, DashStyleSolid));
  ReadIntInto(obj, "opacity", e, &E::BorderOpacity1, &E::SetBorderOpacity1);
  ReadIntInto(obj, "opacity2", e, &E::BorderOpacity2, &E::SetBorderOpacity2);
  ReadIntInto(obj, "gradientAngle", e, &E::BorderGradientAngle, &E::SetBorderGradientAngle);
  ReadSingleInto(obj, "dotWidth", e, &E::BorderDotWidth, &E::SetBorderDotWidth);
}

void ReadBackgroundImage(const Json& obj, TLabelElement& e) {
  using E = TLabelElement;
  ReadTextInto(obj, "staticSvg", e, &E::BackgroundImage_StaticSVG,
               &E::SetBackgroundImage_StaticSVG);
  QString picture;
  // An empty string leaves the image alone. Other text is decoded straight into the image object
  // the element hands out, so no setter follows. A failure leaves by TException before the
  // remaining image settings are read.
  if (ReadJSONStr(obj, "staticBinaryBase64", picture, true) && !picture.isEmpty())
    ReadStaticPicture(picture, e.BackgroundImage_StaticBinary());
  e.SetBackgroundImageFillType(ReadEnumOr(obj, "fillType", bgftTexture, bftFit));
  ReadBoolInto(obj, "fitToTextSize", e, &E::FitBackgroundImageToTextSize,
               &E::SetFitBackgroundImageToTextSize);
  ReadIntInto(obj, "opacity", e, &E::BackgroundImageOpacity, &E::SetBackgroundImageOpacity);
  ReadIntInto(obj, "rotateFlipType", e, &E::BackgroundImageRotateFlipType,
              &E::SetBackgroundImageRotateFlipType);
  ReadBoolInto(obj, "loadDynamicImage", e, &E::BackgroundImage_LoadDynamicImage,
               &E::SetBackgroundImage_LoadDynamicImage);
  ReadMargins(obj, "margins", e, e.BackgroundImageMargins(), &E::SetBackgroundImageMargins);
}

void ReadBarcode(const Json& obj, TLabelElement& e) {
  using E = TLabelElement;
  ReadIntInto(obj, "type", e, &E::BarcodeType, &E::SetBarcodeType);
  ReadBoolInto(obj, "showText", e, &E::BarcodeShowText, &E::SetBarcodeShowText);
  ReadBoolInto(obj, "checksum", e, &E::BarcodeChecksum, &E::SetBarcodeChecksum);
  ReadBoolInto(obj, "dontShowErrors", e, &E::BarcodeDontShowErrors, &E::SetBarcodeDontShowErrors);
  ReadIntInto(obj, "option1", e, &E::BarcodeOption1, &E::SetBarcodeOption1);
  ReadIntInto(obj, "option2", e, &E::BarcodeOption2, &E::SetBarcodeOption2);
  ReadIntInto(obj, "option3", e, &E::BarcodeOption3, &E::SetBarcodeOption3);
  ReadSingleInto(obj, "dotSize", e, &E::BarcodeDotSize, &E::SetBarcodeDotSize);
  ReadIntInto(obj, "optionX", e, &E::BarcodeGS1_AINotation, &E::SetBarcodeGS1_AINotation);
  // Type, options and dot size must already hold the file's values here, because the defaults are
  // looked up by type and replace only what is still below 0. A stored option of 0 stays 0, while
  // -1 gives way to the default of a known symbology.
  FillBarcodeOptionsFromCatalogue(e);
  ReadBoolInto(obj, "gs1Mode", e, &E::BarcodeGS1Mode, &E::SetBarcodeGS1Mode);
  ReadIntInto(obj, "twoDComponentType", e, &E::Barcode2DComponentType,
              &E::SetBarcode2DComponentType);
  // The local starts from the element's present data, so the folding below runs even when the key
  // is missing. Folding appends to the element text, so a second call would append again.
  QString componentData = e.Barcode2DComponentData();
  ReadJSONStr(obj, "twoDComponentData", componentData, true);
  FoldLegacy2DComponentData(e, componentData);
  ReadIntInto(obj, "eci", e, &E::BarcodeECI, &E::SetBarcodeECI);
  ReadBoolInto(obj, "fastEncoding", e, &E::BarcodeFastEncoding, &E::SetBarcodeFastEncoding);
  ReadBoolInto(obj, "GSAsSeparatorInsteadOfFNC1", e, &E::BarcodeGSAsSeparatorInsteadOfFNC1,
               &E::SetBarcodeGSAsSeparatorInsteadOfFNC1);
}

// Writes straight into the object the element hands out, so the caller has nothing to store back.
// The counter and record details readers work the same way.
void ReadFormControlProps(const Json& obj, TFormControlProps& p) {
  using P = TFormControlProps;
  ReadTextInto(obj, "dataField", p, &P::DataField, &P::SetDataField);
  ReadEnumInto(obj, "initValueSource", ivsPrinterList, p, &P::InitValueSource,
               &P::SetInitValueSource);
  ReadBoolInto(obj, "isButtonCloseForm", p, &P::IsButtonCloseForm, &P::SetIsButtonCloseForm);
  ReadTextInto(obj, "buttonOnClickScript", p, &P::ButtonOnClickScript, &P::SetButtonOnClickScript);
  ReadEnumInto(obj, "buttonOnClickAction", bcaPreview, p, &P::ButtonOnClickAction,
               &P::SetButtonOnClickAction);
  ReadEnumInto(obj, "inputFieldType", iftDate, p, &P::InputFieldType, &P::SetInputFieldType);
  ReadTextInto(obj, "inputFieldMask", p, &P::InputFieldMask, &P::SetInputFieldMask);
}

void ReadCounterSettings(const Json& obj, TCounterSettings& c) {
  using C = TCounterSettings;
  ReadTextInto(obj, "name", c, &C::Name, &C::SetName);
  ReadEnumInto(obj, "scope", csRecordsPerJob, c, &C::Scope, &C::SetScope);
  ReadBoolInto(obj, "useDefaultStartNumber", c, &C::UseDefaultStartNumber,
               &C::SetUseDefaultStartNumber);
  // The start number is read as 64 bits, and the setter is called only after a successful read, so
  // a missing key keeps the present start.
  qint64 start = c.StartNumber();
  if (ReadJSONInt64(obj, "startNumber", start, true)) c.SetStartNumber(start);
  ReadIntInto(obj, "repeatTimes", c, &C::RepeatTimes, &C::SetRepeatTimes);
  ReadIntInto(obj, "incrementBy", c, &C::IncrementBy, &C::SetIncrementBy);
  ReadIntInto(obj, "resetAfter", c, &C::ResetAfter, &C::SetResetAfter);
  ReadIntInto(obj, "copiesPerSerialNumber", c, &C::CopiesPerSerialNumber,
              &C::SetCopiesPerSerialNumber);
  ReadBoolInto(obj, "storeLastPrintedNumber", c, &C::StoreLastPrintedNumber,
               &C::SetStoreLastPrintedNumber);
  ReadBoolInto(obj, "forCurrentDesignOnly", c, &C::ForCurrentDesignOnly,
               &C::SetForCurrentDesignOnly);
}

void ReadRecordDetailsSettings(const Json& obj, TElementRecordDetailsSettings& r) {
  using R = TElementRecordDetailsSettings;
  ReadBoolInto(obj, "enabled", r, &R::Enabled, &R::SetEnabled);
  ReadIntInto(obj, "startFromRecord", r, &R::StartFromRecord, &R::SetStartFromRecord);
  ReadIntInto(obj, "maximumRecords", r, &R::MaximumRecords, &R::SetMaximumRecords);
  // A direction outside the four gives the first.
  int direction = 0;
  // Without the key the present direction stays; only a number that was read but lies out of range
  // becomes lerdDown. The range test comes before the cast, so no value outside the four reaches
  // the setter.
  if (ReadJSONInt(obj, "repeatDirection", direction, true))
    r.SetRepeatDirection(direction >= lerdDown && direction <= lerdLeft
                             ? static_cast<TLabelElementRepeatDirection>(direction)
                             : lerdDown);
  ReadSingleInto(obj, "repeatSpacing", r, &R::RepeatSpacing, &R::SetRepeatSpacing);
}

}  // namespace

void FillBarcodeOptionsFromCatalogue(TLabelElement& element) {
  // A type of 0 or less, an absent catalogue and a type the catalogue does not know each end the
  // call with the element unchanged, so negative options can remain.
  if (element.BarcodeType() <= 0) return;
  const TAllBarcodes* catalogue = AllBarcodes();
  const TBarcode* barcode =
      catalogue ? catalogue->GetBarcodeByBarcodeType(element.BarcodeType()) : nullptr;
  if (!barcode) return;
  // Below 0 means not set, while 0 is a real value. Options count from 1 on the element but from 0
  // in the catalogue: with option1 at -1 and option2 at 3, option1 takes Options[0].DefValue and
  // option2 stays 3.
  if (element.BarcodeOption1() < 0) element.SetBarcodeOption1(barcode->Options[0].DefValue);
  if (element.BarcodeOption2() < 0) element.SetBarcodeOption2(barcode->Options[1].DefValue);
  if (element.BarcodeOption3() < 0) element.SetBarcodeOption3(barcode->Options[2].DefValue);
  if (element.BarcodeDotSize() < 0) element.SetBarcodeDotSize(barcode->DotSize);
}

void FoldLegacy2DComponentData(TLabelElement& element, const QString& data) {
  element.SetBarcode2DComponentData(data);
  const QString stripped = StripContentTypeMarker(data, ctUnknown);
  element.SetBarcode2DComponentData(stripped);
  // Text "123" with remaining data "AB" becomes "123|AB", and an empty text gives "|AB". Data that
  // is empty once its marker is stripped adds no separator.
  if (!stripped.isEmpty()) element.SetText(element.Text() + u'|' + stripped);
}

void ReadStaticPicture(const QString& base64, TLabelImage& image) {
  QByteArray text = base64.toLatin1();
  // AbortOnBase64DecodingErrors rejects characters outside the Base64 alphabet, so the line breaks
  // of wrapped text must go first. Blanks and tabs are not removed and make the decoding fail.
  text.replace('\r', QByteArray()).replace('\n', QByteArray());
  const auto decoded =
      QByteArray::fromBase64Encoding(text, QByteArray::AbortOnBase64DecodingErrors);
  if (!decoded) throw TException(QStringLiteral("Invalid Base64 data of a picture"));
  QByteArray bytes = *decoded;
  // The buffer refers to the byte array and the reader to the buffer, so the bytes must outlive
  // both; the order of declaration ensures that.
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  // The format is known before reading; afterwards the reader no longer reports it.
  const QByteArray format = reader.format();
  const QImage picture = reader.read();
  if (picture.isNull())
    throw TException(QStringLiteral("A picture of the label cannot be decoded: ") +
                     reader.errorString());
  // Reached only with a decoded picture, so a failure above leaves the former contents of the
  // image in place.
  image.Clear();
  image.SetGPImage(picture, format);
}

void ReadElementSides(const Json& array, TLabelElement& element, const char* visibleKey) {
  TLabelElementSides& sides = element.Sides();
  // The old sides go even when the array is empty, which leaves the list empty until
  // CheckAndFixPointsAndSides runs in ReadLabelElementJSON.
  sides.Clear();
  for (const Json& entry : array) {
    // Skipped entries take no place: an object, a number and an object give two sides, the second
    // coming from the third entry.
    if (!entry.is_object()) continue;
    TLabelElementSide* side = sides.AddNew();
    bool visible = side->Visible();
    if (ReadJSONBool(entry, visibleKey, visible, true)) side->SetVisible(visible);
  }
}

void ReadElementPoints(const Json& array, TLabelElement& element, const char* xKey,
                       const char* yKey) {
  TLabelElementPoints& points = element.Points();
  points.Clear();
  for (const Json& entry : array) {
    if (!entry.is_object()) continue;
    // A missing coordinate counts as 0, the left or top edge: an entry with only an x of 0.5 gives
    // the point (0.5, 0).
    float x = 0;
    float y = 0;
    ReadJSONSingle(entry, xKey, x, true);
    ReadJSONSingle(entry, yKey, y, true);
    // The point gets its coordinates before it joins the list, so the addition is reported with
    // the final position and no separate location change follows.
    points.Add(std::make_unique<TLabelElementPoint>(&element, x, y));
  }
}

void RegisterElementField(const QString& elementName) {
  if (elementName.isEmpty()) return;
  TAllFieldsMain* catalogue = AllFieldsMain();
  if (!catalogue) return;
  // An element named Price gets the field "element.Price". The variable type is set whether the
  // field was found or newly added.
  TFieldProps* field = catalogue->GetOrAddField(QStringLiteral("element.") + elementName, QString(),
                                                ptString, fptTemplateVar);
  field->TemplateVarType = tvtElementProperty;
}

void ReadLabelElementJSON(const Json& obj, TLabelElement& e) {
  using E = TLabelElement;
  // The kind first: its setter rebuilds the default points and sides.
  ReadEnumInto(obj, "type", eltUnknown, e, &E::ElementType, &E::SetElementType);
  // The hook is optional and is fetched after the type is set, so that it belongs to the new kind.
  // It runs before the common properties, whose reads can overwrite what it has set.
  if (const auto read = e.Kind().ReadKindProps) read(obj, e);
  qint64 id = 0;
  // An ID that does not fit an unsigned 32-bit number becomes 0 instead of wrapping in the cast,
  // where 4294967297 would turn into 1 and -1 into 4294967295.
  if (!ReadJSONInt64(obj, "id", id, true) || id < 0 || id > 0xFFFFFFFFLL) id = 0;
  e.SetID(static_cast<quint32>(id));
  ReadTextInto(obj, "name", e, &E::Name, &E::SetName);
  // The name comes from the element and not from the file, so without a "name" key the element is
  // registered under the name it already had.
  RegisterElementField(e.Name());
  int layerIndex = 0;
  ReadJSONInt(obj, "layerIndex", layerIndex, true);
  e.SetLayerIndex(layerIndex);
  // CorrectLayerIndex receives the element, so the index must be stored first. A missing key
  // counts as 0.
  if (e.Owner()) e.Owner()->CorrectLayerIndex(e);

  ReadGeometry(obj, e);
  // The presence test matters because group readers set fallbacks: no "anchors" leaves the anchor
  // types as they are, while an empty object sets all four to oatNone.
  if (const Json* anchors = JSONObjectMember(obj, "anchors")) ReadAnchors(*anchors, e);
  // The text must be read before the barcode group, which may append legacy 2D data to it; read
  // afterwards, the stored text would replace the appended part.
  ReadTextInto(obj, "text", e, &E::Text, &E::SetText);
  if (const Json* text = JSONObjectMember(obj, "textOptions")) ReadTextOptions(*text, e);
  if (const Json* font = JSONObjectMember(obj, "font")) ReadFont(*font, e);
  if (const Json* brush = JSONObjectMember(obj, "brush")) ReadBrush(*brush, e);
  if (const Json* border = JSONObjectMember(obj, "border")) ReadBorder(*border, e);
  if (const Json* image = JSONObjectMember(obj, "backgroundImage")) ReadBackgroundImage(*image, e);
  ReadBoolInto(obj, "conditionalVisibility", e, &E::ConditionalVisibility,
               &E::SetConditionalVisibility);
  ReadTextInto(obj, "conditionalVisibilityFormula", e, &E::ConditionalVisibilityFormula,
               &E::SetConditionalVisibilityFormula);
  ReadBoolInto(obj, "notPrintable", e, &E::NotPrintable, &E::SetNotPrintable);
  ReadBoolInto(obj, "locked", e, &E::Locked, &E::SetLocked);
  if (const Json* barcode = JSONObjectMember(obj, "barcode")) ReadBarcode(*barcode, e);

  ReadIntInto(obj, "roundingPercent", e, &E::RoundingPercent, &E::SetRoundingPercent);
  ReadIntInto(obj, "roundingRatioPercent", e, &E::RoundingRatioPercent,
              &E::SetRoundingRatioPercent);
  ReadIntInto(obj, "starPoints", e, &E::StarPoints, &E::SetStarPoints);
  ReadIntInto(obj, "starDepth", e, &E::StarDepth, &E::SetStarDepth);
  ReadIntInto(obj, "startAngle", e, &E::StartAngle, &E::SetStartAngle);
  ReadIntInto(obj, "sweepAngle", e, &E::SweepAngle, &E::SetSweepAngle);
  // After the kind and the star settings, so that drawn polygons keep their points.
  if (const Json* sides = JSONArrayMember(obj, "sides")) ReadElementSides(*sides, e, "visible");
  // Sides and points are replaced independently, so a file may bring one array and leave the other
  // list as the kind set it up.
  if (const Json* points = JSONArrayMember(obj, "points"))
    ReadElementPoints(*points, e, "locationX", "locationY");

  if (const Json* formControl = JSONObjectMember(obj, "formControlProps"))
    ReadFormControlProps(*formControl, e.FormControlProps());
  if (const Json* counter = JSONObjectMember(obj, "counterSettings"))
    ReadCounterSettings(*counter, e.CounterSettings());
  if (const Json* recordDetails = JSONObjectMember(obj, "recordDetailsSettings"))
    ReadRecordDetailsSettings(*recordDetails, e.RecordDetailsSettings());
  // This has to follow both arrays, since they can leave any number of sides and points. The
  // finishing hook comes last and sees the element with its groups read and this check done.
  e.CheckAndFixPointsAndSides();
  if (const auto finish = e.Kind().FinishRead) finish(e);
}

}  // namespace kp
