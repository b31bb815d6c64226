/*
 * Converts label files of the old JSON form, plain or packed in a zip archive, into the current
 * template object. Both loaders end in ConvertOldLabelTemplate, which fills the label's first
 * design and its common settings, then upgrades the result. The file's version is stored in the
 * label early, because the readers choose key names, colour forms and picture sources by it.
 * Layers are read before the objects that refer to them. The readers inside throw on fatal errors,
 * and the conversion turns exceptions into the returned text.
 */
#include "template/OldLabelFile.h"

#include "foundation/ContentType.h"
#include "foundation/Exceptions.h"
#include "foundation/Geometry.h"
#include "foundation/LogSaver.h"
#include "foundation/ZipReader.h"
#include "template/LabelElementReader.h"
#include "template/LabelFileReader.h"
#include "template/LabelFileValues.h"
#include "template/LabelTemplate.h"
#include "template/TemplateUpgrade.h"

#include <QBuffer>
#include <QImageReader>

namespace kp {

namespace {

// Version thresholds of the old form.
constexpr int kFirstVersionWithMarkers = 12;          // ScriptType decides the marker below it
constexpr int kFirstVersionWithImportSettings = 14;   // "ExtDataList" read above 13
constexpr int kFirstVersionWithColourTexts = 15;      // colours as "#rrggbb" above 14
constexpr int kFirstVersionWithInlinePictures = 15;   // pictures as zip entries below it
constexpr int kFirstVersionWithECINumber = 16;        // "BarcodeECI" above 15
constexpr int kFirstVersionWithoutImageLinkKey = 14;  // image link formula below it

// Pairs a class name of the old form with the element type that replaces it.
struct TClassKind {
  const char* name;
  TElementType type;
};

// Several old classes may share a type: both barcode classes become eltBarcode, and the kind of
// barcode is read separately from "BarcodeType".
const TClassKind kOldClasses[] = {
    {"PolygonalObject", eltPolygon}, {"RoundRectangularObject", eltRoundRectangle},
    {"EllipticObject", eltEllipse},  {"LineObject", eltLine},
    {"PieObject", eltPie},           {"ArcObject", eltArc},
    {"QRObject", eltBarcode},        {"1DObject", eltBarcode},
};

// A colour of the old form: "#rrggbb" from version 15 (missing: none), before that the
// number of the colour value itself (missing: 0).
TColor ReadOldColor(const Json& obj, const char* key, TColor current, int version) {
  if (version >= kFirstVersionWithColourTexts) return ReadColor(obj, key, current);
  qint64 value = 0;
  // The number must fit 32 unsigned bits before the cast; -1 and 4294967296 both end as 0.
  if (!ReadJSONInt64(obj, key, value, true) || value < 0 || value > 0xFFFFFFFFLL) value = 0;
  return static_cast<TColor>(value);
}

// Works on a by-value copy of the current margins and stores it with one setter call, so the
// element receives the four sides together. The member pointer lets the anchor, text and
// background picture margins share this code.
void ReadOldMargins(const Json& obj, const char* left, const char* right, const char* top,
                    const char* bottom, TRectF margins, TLabelElement& element,
                    void (TLabelElement::*setter)(const TRectF&)) {
  ReadJSONSingle(obj, left, margins.Left, true);
  ReadJSONSingle(obj, right, margins.Right, true);
  ReadJSONSingle(obj, top, margins.Top, true);
  ReadJSONSingle(obj, bottom, margins.Bottom, true);
  (element.*setter)(margins);
}

void ReadOldElementSettings(const Json& o, TLabelElement& e) {
  using E = TLabelElement;
  // The branches below hang on this version, so it has to be in place before an element is read;
  // ConvertOldLabelTemplate stores it in the label ahead of the objects.
  const int version = e.LabelTemplateVersion();
  QString className;
  ReadJSONStr(o, "Class", className, true);
  // Comes from the class name alone; a missing or unknown class makes a polygon.
  e.SetElementType(OldClassToElementType(className));
  ReadEnumInto(o, "PolygonType", posUser, e, &E::PolygonType, &E::SetPolygonType);
  qint64 id = 0;
  // An ID outside the unsigned 32-bit range becomes 0 and is not cut down to its low bits.
  if (!ReadJSONInt64(o, "ID", id, true) || id < 0 || id > 0xFFFFFFFFLL) id = 0;
  e.SetID(static_cast<quint32>(id));
  int layer = 0;
  ReadJSONInt(o, "LayerNumber", layer, true);
  e.SetLayerIndex(layer);
  // The owner corrects the index stored in the element, so this follows the setter. The layers of
  // the design must have been read by then.
  if (e.Owner()) e.Owner()->CorrectLayerIndex(e);

  ReadSingleInto(o, "Left", e, &E::Left, &E::SetLeft);
  ReadSingleInto(o, "Top", e, &E::Top, &E::SetTop);
  ReadSingleInto(o, "Width", e, &E::Width, &E::SetWidth);
  ReadSingleInto(o, "Height", e, &E::Height, &E::SetHeight);
  ReadSingleInto(o, "HeightMax", e, &E::HeightMax, &E::SetHeightMax);
  ReadSingleInto(o, "WidthMax", e, &E::WidthMax, &E::SetWidthMax);
  ReadSingleInto(o, "HeightMin", e, &E::HeightMin, &E::SetHeightMin);
  ReadSingleInto(o, "WidthMin", e, &E::WidthMin, &E::SetWidthMin);
  float angle = e.Angle();
  // The setter runs only after a successful read, so an element without a usable angle keeps the
  // one it has.
  if (ReadJSONSingle(o, "Angle", angle, true))
    e.SetAngle(static_cast<float>(NormalizeAngle360(static_cast<double>(angle))));
  ReadIntInto(o, "FlipType", e, &E::FlipType, &E::SetFlipType);
  ReadBoolInto(o, "FitToTextSize", e, &E::FitToTextSize, &E::SetFitToTextSize);
  ReadOldMargins(o, "MarginsLeft", "MarginsRight", "MarginsTop", "MarginsBottom", e.AnchorMargins(),
                 e, &E::SetAnchorMargins);
  // Unlike the reads through a getter and setter, these hand over a fixed fallback: the anchor
  // type falls back to oatNone and not to the element's present value.
  e.SetAnchorLeftType(ReadEnumOr(o, "AnchorLeftType", oatObjectBottom, oatNone));
  e.SetAnchorRightType(ReadEnumOr(o, "AnchorRightType", oatObjectBottom, oatNone));
  e.SetAnchorTopType(ReadEnumOr(o, "AnchorTopType", oatObjectBottom, oatNone));
  e.SetAnchorBottomType(ReadEnumOr(o, "AnchorBottomType", oatObjectBottom, oatNone));
  ReadIntInto(o, "AnchorLeftObjectID", e, &E::AnchorLeftObjectID, &E::SetAnchorLeftObjectID);
  ReadIntInto(o, "AnchorRightObjectID", e, &E::AnchorRightObjectID, &E::SetAnchorRightObjectID);
  ReadIntInto(o, "AnchorTopObjectID", e, &E::AnchorTopObjectID, &E::SetAnchorTopObjectID);
  ReadIntInto(o, "AnchorBottomObjectID", e, &E::AnchorBottomObjectID, &E::SetAnchorBottomObjectID);

  ReadTextInto(o, "Text", e, &E::Text, &E::SetText);
  // Old texts carry no marker of their own, so ScriptType supplies it: 0 formula, 1 Pascal, 2
  // plain text. A missing key counts as 0, and another number, such as 3, leaves the text as read.
  // The text must already be set here.
  if (version < kFirstVersionWithMarkers) {
    int scriptType = 0;
    ReadJSONInt(o, "ScriptType", scriptType, true);
    if (scriptType == 0)
      e.SetText(SetContentTypeMarker(e.Text(), ctFormula, true));
    else if (scriptType == 1)
      e.SetText(SetContentTypeMarker(e.Text(), ctPascal, true));
    else if (scriptType == 2)
      e.SetText(SetContentTypeMarker(e.Text(), ctText, true));
  }
  e.SetTextFormat(ReadEnumOr(o, "TextFormat", etfPlainWithTags, etfPlain));
  e.SetTextAlignment(ReadEnumOr(o, "TextAlignment", taCenter, taLeftJustify));
  // The old numbers are mapped one by one: 0 top, 1 centre, 2 bottom. A missing key counts as 0,
  // while a number outside these leaves the alignment untouched.
  int layout = 0;
  ReadJSONInt(o, "TextLayout", layout, true);
  if (layout == 0)
    e.SetTextVerticalAlignment(taAlignTop);
  else if (layout == 1)
    e.SetTextVerticalAlignment(taVerticalCenter);
  else if (layout == 2)
    e.SetTextVerticalAlignment(taAlignBottom);
  ReadOldMargins(o, "TextMargins_Left", "TextMargins_Right", "TextMargins_Top",
                 "TextMargins_Bottom", e.TextMargins(), e, &E::SetTextMargins);
  ReadBoolInto(o, "IsTextAlignmentJustify", e, &E::IsTextAlignmentJustify,
               &E::SetIsTextAlignmentJustify);
  ReadSingleInto(o, "Text_LineSpacing", e, &E::TextLineSpacing, &E::SetTextLineSpacing);
  ReadSingleInto(o, "Text_ParagraphSpacing", e, &E::TextParagraphSpacing,
                 &E::SetTextParagraphSpacing);
  ReadSingleInto(o, "Text_ParagraphIndent", e, &E::TextParagraphIndent, &E::SetTextParagraphIndent);

  ReadTextInto(o, "FontName", e, &E::FontName, &E::SetFontName);
  ReadSingleInto(o, "FontSize", e, &E::FontSize, &E::SetFontSize);
  e.SetFontColor1(ReadOldColor(o, "FontColor1", e.FontColor1(), version));
  e.SetFontColor2(ReadOldColor(o, "FontColor2", e.FontColor2(), version));
  // Starts with no style set and replaces the element's style as a whole, so a flag that is
  // missing in the file is switched off.
  TFontStyles style;
  const auto flag = [&](const char* key, TFontStyle member) {
    bool on = false;
    ReadJSONBool(o, key, on, true);
    style.setFlag(member, on);
  };
  flag("FontStyle_Bold", fsBold);
  flag("FontStyle_Italic", fsItalic);
  flag("FontStyle_Underline", fsUnderline);
  // The key has to stay spelt exactly like this, or the flag would read as off.
  flag("FontStyle_Strikethrought", fsStrikeOut);
  e.SetFontStyle(style);
  ReadBoolInto(o, "FontAutoSize", e, &E::FontAutoSize, &E::SetFontAutoSize);
  ReadIntInto(o, "FontAutoSizeType", e, &E::FontAutoSizeType, &E::SetFontAutoSizeType);
  // Before version 15 the bounds were kept under these two spellings.
  const bool newBounds = version >= kFirstVersionWithColourTexts;
  // Version 14 uses the second name of each pair and version 15 the first; the spelling, doubled
  // letter included, is what the lookup matches.
  ReadIntInto(o, newBounds ? "FontAutoSize_MinSize" : "FontAutoSizeType_MinSsize", e,
              &E::FontAutoSize_MinSize, &E::SetFontAutoSize_MinSize);
  ReadIntInto(o, newBounds ? "FontAutoSize_MaxSize" : "FontAutoSizeType_MaxSize", e,
              &E::FontAutoSize_MaxSize, &E::SetFontAutoSize_MaxSize);
  ReadIntInto(o, "TextOpacity", e, &E::TextOpacity, &E::SetTextOpacity);
  e.SetTextBrushType(ReadEnumOr(o, "TextBrushType", ebtGradientRadial, ebtClear));
  ReadIntInto(o, "TextGradientAngle", e, &E::TextGradientAngle, &E::SetTextGradientAngle);

  ReadSingleInto(o, "BorderWidth", e, &E::BorderWidth, &E::SetBorderWidth);
  e.SetBorderColor1(ReadOldColor(o, "BorderColor1", e.BorderColor1(), version));
  e.SetBorderColor2(ReadOldColor(o, "BorderColor2", e.BorderColor2(), version));
  e.SetBorderType(ReadEnumOr(o, "BorderType", ebtGradientRadial, ebtClear));
  e.SetBorderDashStyle(ReadEnumOr(o, "BorderDashStyle", DashStyleCustom, DashStyleSolid));
  // The key without a number fills the first opacity and the key ending in 2 the second. The brush
  // opacities below follow the same pattern.
  ReadIntInto(o, "BorderOpacity", e, &E::BorderOpacity1, &E::SetBorderOpacity1);
  ReadIntInto(o, "BorderOpacity2", e, &E::BorderOpacity2, &E::SetBorderOpacity2);
  ReadIntInto(o, "BorderGradientAngle", e, &E::BorderGradientAngle, &E::SetBorderGradientAngle);
  ReadSingleInto(o, "BorderDotWidth", e, &E::BorderDotWidth, &E::SetBorderDotWidth);

  e.SetBrushType(ReadEnumOr(o, "BrushType", ebtGradientRadial, ebtClear));
  e.SetBrushHatchStyle(
      ReadEnumOr(o, "BrushHatchStyle", HatchStyleSolidDiamond, HatchStyleHorizontal));
  e.SetBrushColor1(ReadOldColor(o, "BrushColor1", e.BrushColor1(), version));
  e.SetBrushColor2(ReadOldColor(o, "BrushColor2", e.BrushColor2(), version));
  ReadIntInto(o, "BrushGradientAngle", e, &E::BrushGradientAngle, &E::SetBrushGradientAngle);
  ReadIntInto(o, "BrushOpacity", e, &E::BrushOpacity1, &E::SetBrushOpacity1);
  ReadIntInto(o, "BrushOpacity2", e, &E::BrushOpacity2, &E::SetBrushOpacity2);

  ReadTextInto(o, "BackgroundImage_StaticSVG", e, &E::BackgroundImage_StaticSVG,
               &E::SetBackgroundImage_StaticSVG);
  QString picture;
  // The key "BackgroundImage" has two meanings. From version 15 it holds the picture itself and is
  // read here; below that it names an archive entry, which ReadOldObjects loads after this
  // function returns.
  if (version >= kFirstVersionWithInlinePictures &&
      ReadJSONStr(o, "BackgroundImage", picture, true) && !picture.isEmpty()) {
    // A picture that does not decode is left out here.
    try {
      // Just a TException is caught and logged, and the element goes on without failing. Other
      // exceptions pass to ReadOldLabelElement and end the conversion.
      ReadStaticPicture(picture, e.BackgroundImage_StaticBinary());
    } catch (const TException& error) {
      AddToLog(
          QStringLiteral("Error reading the background picture of an element: ") + error.Message(),
          lmtError);
    }
  }
  e.SetBackgroundImageFillType(ReadEnumOr(o, "BackgroundImageFillType", bgftTexture, bftFit));
  ReadOldMargins(o, "BackgroundImageMargins.Left", "BackgroundImageMargins.Right",
                 "BackgroundImageMargins.Top", "BackgroundImageMargins.Bottom",
                 e.BackgroundImageMargins(), e, &E::SetBackgroundImageMargins);
  ReadBoolInto(o, "FitBackgroundImageToTextSize", e, &E::FitBackgroundImageToTextSize,
               &E::SetFitBackgroundImageToTextSize);
  ReadIntInto(o, "BackgroundImageOpacity", e, &E::BackgroundImageOpacity,
              &E::SetBackgroundImageOpacity);
  ReadIntInto(o, "BackgroundImageRotateFlipType", e, &E::BackgroundImageRotateFlipType,
              &E::SetBackgroundImageRotateFlipType);
  QString imageLink;
  // Below version 14 an image link formula takes the place of the element's text, so this must
  // stay after the text and its ScriptType marker are set. A link that holds nothing but a marker
  // counts as empty and leaves the text alone.
  if (version < kFirstVersionWithoutImageLinkKey &&
      ReadJSONStr(o, "BackgroundImage_FormulaToGetImageLink", imageLink, true) &&
      !StripContentTypeMarker(imageLink, ctUnknown).isEmpty()) {
    // Only a text that lacks the marker gets one; never a second.
    const QString marker = ContentTypeMarker(ctFormula);
    // At version 11 a link without the marker gets it in front; at version 13 the link goes on as
    // it was read.
    if (version < kFirstVersionWithMarkers && !imageLink.startsWith(marker))
      imageLink = marker + imageLink;
    e.SetText(SetContentTypeMarker(imageLink, ctFormula, true));
  }
  int gettingMethod = 0;
  ReadJSONInt(o, "BackgroundImage_GettingMethod", gettingMethod, true);
  // Only the value 1 switches dynamic loading on; a missing key or another number switches it off.
  e.SetBackgroundImage_LoadDynamicImage(gettingMethod == 1);

  ReadBoolInto(o, "ConditionalVisibility", e, &E::ConditionalVisibility,
               &E::SetConditionalVisibility);
  ReadTextInto(o, "ConditionalVisibilityFormula", e, &E::ConditionalVisibilityFormula,
               &E::SetConditionalVisibilityFormula);
  ReadBoolInto(o, "NotPrintable", e, &E::NotPrintable, &E::SetNotPrintable);

  ReadIntInto(o, "BarcodeType", e, &E::BarcodeType, &E::SetBarcodeType);
  ReadBoolInto(o, "BarcodeShowText", e, &E::BarcodeShowText, &E::SetBarcodeShowText);
  ReadBoolInto(o, "BarcodeChecksum", e, &E::BarcodeChecksum, &E::SetBarcodeChecksum);
  ReadBoolInto(o, "BarcodeDontShowErrors", e, &E::BarcodeDontShowErrors,
               &E::SetBarcodeDontShowErrors);
  ReadIntInto(o, "BarcodeOption1", e, &E::BarcodeOption1, &E::SetBarcodeOption1);
  ReadIntInto(o, "BarcodeOption2", e, &E::BarcodeOption2, &E::SetBarcodeOption2);
  ReadIntInto(o, "BarcodeOption3", e, &E::BarcodeOption3, &E::SetBarcodeOption3);
  ReadSingleInto(o, "BarcodeDotSize", e, &E::BarcodeDotSize, &E::SetBarcodeDotSize);
  // The old key has a general name, but its value goes into the GS1 notation setting.
  ReadIntInto(o, "BarcodeOptionX", e, &E::BarcodeGS1_AINotation, &E::SetBarcodeGS1_AINotation);
  // Placed after the barcode type and the options have been read, since it takes nothing but the
  // element. The GS1 mode and the 2D component data follow later and are not yet set from the file
  // here.
  FillBarcodeOptionsFromCatalogue(e);
  ReadBoolInto(o, "BarcodeGS1Mode", e, &E::BarcodeGS1Mode, &E::SetBarcodeGS1Mode);
  ReadIntInto(o, "Barcode2DComponentType", e, &E::Barcode2DComponentType,
              &E::SetBarcode2DComponentType);
  // The text goes to the folding function and not to a setter, after the component type has been
  // stored. Without the key the element's present data is folded.
  QString componentData = e.Barcode2DComponentData();
  ReadJSONStr(o, "Barcode2DComponentData", componentData, true);
  FoldLegacy2DComponentData(e, componentData);
  if (version >= kFirstVersionWithECINumber) {
    ReadIntInto(o, "BarcodeECI", e, &E::BarcodeECI, &E::SetBarcodeECI);
  } else {
    // Before version 16 there was a yes/no flag in place of the number: true gives 26, false or a
    // missing key gives -1. A version 15 file with the flag set therefore ends with BarcodeECI 26.
    bool multiLanguage = false;
    ReadJSONBool(o, "BarcodeUseMultiLangECI", multiLanguage, true);
    e.SetBarcodeECI(multiLanguage ? 26 : -1);
  }
  ReadBoolInto(o, "BarcodeFastEncoding", e, &E::BarcodeFastEncoding, &E::SetBarcodeFastEncoding);

  ReadIntInto(o, "RoundingPercent", e, &E::RoundingPercent, &E::SetRoundingPercent);
  ReadIntInto(o, "RoundingRatioPercent", e, &E::RoundingRatioPercent, &E::SetRoundingRatioPercent);
  ReadIntInto(o, "StarPoints", e, &E::StarPoints, &E::SetStarPoints);
  ReadIntInto(o, "StarDepth", e, &E::StarDepth, &E::SetStarDepth);
  ReadIntInto(o, "StartAngle", e, &E::StartAngle, &E::SetStartAngle);
  ReadIntInto(o, "SweepAngle", e, &E::SweepAngle, &E::SetSweepAngle);
  // The readers of sides and points take the key names as arguments; these are the names of the
  // old form. An element without the arrays skips them.
  if (const Json* sides = JSONArrayMember(o, "Sides")) ReadElementSides(*sides, e, "Visible");
  if (const Json* points = JSONArrayMember(o, "Points"))
    ReadElementPoints(*points, e, "LocationX", "LocationY");
  // Stays last, because it looks at the finished element, with its type, points and sides in
  // place.
  e.CheckAndFixPointsAndSides();
}

// Replaces the layers of the design by those of the file, in file order. Without a "Layers" array
// the design is left with no layer at all, and ReadOldObjects creates the default one at its end.
void ReadOldLayers(const Json& root, TDesign& design) {
  TLabelLayers& layers = design.Layers();
  layers.Clear();
  const Json* array = JSONArrayMember(root, "Layers");
  if (!array) return;
  int position = 0;
  for (const Json& entry : *array) {
    // The list takes ownership and hands back a plain pointer, through which the layer is filled
    // while it is already part of the design.
    TLabelLayer* layer = layers.Add(std::make_unique<TLabelLayer>(&design));
    QString name;
    ReadJSONStr(entry, "LayerName", name, true);
    // A layer without a name is called by its place counted from 1, so an unnamed third layer
    // becomes "3".
    layer->SetName(name.isEmpty() ? QString::number(position + 1) : name);
    ReadBoolInto(entry, "ConditionalVisibility", *layer, &TLabelLayer::ConditionalVisibility,
                 &TLabelLayer::SetConditionalVisibility);
    ReadTextInto(entry, "ConditionalVisibilityFormula", *layer,
                 &TLabelLayer::ConditionalVisibilityFormula,
                 &TLabelLayer::SetConditionalVisibilityFormula);
    ++position;
  }
}

void ReadOldMetaElement(const Json& obj, TMetaLabelStructureElement& entry) {
  using M = TMetaLabelStructureElement;
  // Sets the starting values for keys the file lacks. The quantity formula is not read here and so
  // keeps the bare formula marker from this call.
  entry.Clear();
  ReadTextInto(obj, "name", entry, &M::TemplateLocation, &M::SetTemplateLocation);
  ReadTextInto(obj, "formula_to_get_name", entry, &M::FormulaToGetTemplateName,
               &M::SetFormulaToGetTemplateName);
  ReadTextInto(obj, "group_field_name", entry, &M::GroupFieldName, &M::SetGroupFieldName);
  ReadBoolInto(obj, "conditional_print", entry, &M::ConditionalPrint, &M::SetConditionalPrint);
  ReadTextInto(obj, "conditional_print_formula", entry, &M::ConditionalPrintFormula,
               &M::SetConditionalPrintFormula);
  // The marker is applied after the texts are read, because reading replaces the marked value that
  // Clear had put there.
  entry.SetFormulaToGetTemplateName(
      SetContentTypeMarker(entry.FormulaToGetTemplateName(), ctFormula, true));
  entry.SetConditionalPrintFormula(
      SetContentTypeMarker(entry.ConditionalPrintFormula(), ctFormula, true));
}

// The print-data functions of meta scripts were called "...ImportedData" in the old form.
QString RenamePrintDataCalls(QString script) {
  // The content type of the script picks the spelling. Matching ignores case while the replacement
  // is fixed, so "getimporteddata" becomes "GetPrintData" in Pascal and "getPrintData" in
  // JavaScript. Plain text replacement is used, so a longer name that contains the old one changes
  // as well. Scripts of other types come back unchanged.
  switch (GetContentTypeOfText(script)) {
    case ctPascal:
      script.replace(QLatin1String("GetImportedData"), QLatin1String("GetPrintData"),
                     Qt::CaseInsensitive);
      script.replace(QLatin1String("SetImportedData"), QLatin1String("SetPrintData"),
                     Qt::CaseInsensitive);
      break;
    case ctJavaScript:
      script.replace(QLatin1String("getImportedData"), QLatin1String("getPrintData"),
                     Qt::CaseInsensitive);
      script.replace(QLatin1String("setImportedData"), QLatin1String("setPrintData"),
                     Qt::CaseInsensitive);
      break;
    default:
      break;
  }
  return script;
}

// Rebuilds the meta label structure from "meta_structure". The key table follows the section
// indices of Items, so its order must not change. Without the object the structure stays cleared,
// and a section without an array stays empty.
void ReadOldMetaStructure(const Json& root, TMetaLabelStructure& meta) {
  static const char* const kSectionKeys[TMetaLabelStructure::kSectionCount] = {
      "start_job", "start_group", "primary", "end_group", "end_job"};
  meta.Clear();
  const Json* obj = JSONObjectMember(root, "meta_structure");
  if (!obj) return;
  for (int i = 0; i < TMetaLabelStructure::kSectionCount; ++i) {
    const Json* section = JSONArrayMember(*obj, kSectionKeys[i]);
    if (!section) continue;
    // An entry that is no object is passed over, unlike in ReadOldObjects, where it ends the
    // conversion.
    for (const Json& entry : *section)
      if (entry.is_object()) ReadOldMetaElement(entry, *meta.Items(i).AddNew());
  }
  meta.SetStructureType(ReadEnumOr(*obj, "type", mtstScript, mtstNormal));
  ReadTextInto(*obj, "script", meta, &TMetaLabelStructure::Script, &TMetaLabelStructure::SetScript);
  // The renaming needs the complete script with its marker, so the stored text is taken back,
  // changed and set again.
  meta.SetScript(RenamePrintDataCalls(meta.Script()));
  ReadBoolInto(*obj, "group_by_template", meta, &TMetaLabelStructure::GroupByTemplate,
               &TMetaLabelStructure::SetGroupByTemplate);
}

// The picture of an element of an early version, kept as an archive entry.
void ReadPictureFromArchive(const TZipReader& zip, const QString& entryName,
                            TLabelElement& element) {
  QByteArray bytes;
  // An entry that cannot be read is no error for the label; the element's picture stays as it was.
  if (!zip.ReadAll(entryName, bytes).IsOk()) return;
  // The buffer works on bytes without a copy, so bytes has to outlive the buffer and the image
  // reader.
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  // The format is known before reading; afterwards the reader no longer reports it.
  const QByteArray format = reader.format();
  const QImage picture = reader.read();
  TLabelImage& image = element.BackgroundImage_StaticBinary();
  // Emptied before the result is tested, so data that does not decode leaves the element without a
  // picture.
  image.Clear();
  if (!picture.isNull()) image.SetGPImage(picture, format);
}

// Reads the elements into the design and settles its layers. Without "Objects" just a
// printer-language label has work to do, namely its upgrade, whose error is thrown here and
// becomes the text returned by ConvertOldLabelTemplate. An "Objects" member that is no array is
// ignored, but a malformed entry within the array throws.
void ReadOldObjects(const Json& root, TDesign& design, TLabelTemplate& label,
                    const TZipReader* zip) {
  const Json* found = JSONMember(root, "Objects");
  if (!found) {
    if (label.TemplateType() == ttPrinterLanguage) {
      const QString error = UpgradeLabelTemplate(label);
      if (!error.isEmpty()) throw TException(error);
    }
  } else if (found->is_array()) {
    for (const Json& entry : *found) {
      if (!entry.is_object()) throw TException(QStringLiteral("No object"));
      const Json* settings = JSONObjectMember(entry, "Object");
      if (!settings) throw TException(QStringLiteral("No object params"));
      // The unique_ptr keeps the element until it is complete; if reading throws, it is destroyed
      // and never reaches the design.
      auto element = std::make_unique<TLabelElement>(&design);
      ReadOldLabelElement(*settings, *element);
      QString entryName;
      // At version 14 "BackgroundImage" holds an entry name and the picture is fetched from the
      // archive; at version 15 the settings reader has already dealt with the key. A label read
      // from a plain JSON file has no archive, so this step is skipped.
      if (label.Version() < kFirstVersionWithInlinePictures && zip &&
          ReadJSONStr(*settings, "BackgroundImage", entryName, true) && !entryName.isEmpty())
        ReadPictureFromArchive(*zip, entryName, *element);
      design.Elements().Add(std::move(element));
    }
    // Has to wait until the elements are added, since before that layers still to be used would
    // count as empty.
    design.DeleteEmptyLayers();
  }
  // Covers a file without layers as well as one whose layers were just deleted, so the design ends
  // with at least one.
  if (design.Layers().IsEmpty()) design.Layers().CreateDefaultLayer();
}

}  // namespace

// Looks the name up in the table with letter case counting. A name not found there, the empty one
// included, gives eltPolygon, so an unfamiliar class does not stop the conversion.
TElementType OldClassToElementType(const QString& className) {
  for (const TClassKind& kind : kOldClasses)
    if (className == QLatin1String(kind.name)) return kind.type;
  return eltPolygon;
}

// Runs the settings reader and rethrows whatever it throws as a TException with a common prefix,
// so callers deal with one exception type. The element may be partly filled by then.
void ReadOldLabelElement(const Json& settings, TLabelElement& element) {
  try {
    ReadOldElementSettings(settings, element);
  } catch (...) {
    throw TException(QStringLiteral("Error: read params from JSON: ") + CurrentExceptionMessage());
  }
}

// Fills the label from the parsed root and returns an error text, empty on success. A null value
// stands for text that did not parse. Nothing is rolled back: an error found after the template
// check can leave the label partly filled.
QString ConvertOldLabelTemplate(const Json* value, TLabelTemplate& label, const TZipReader* zip) {
  if (!value) return QStringLiteral("Invalid JSON");
  const Json& root = *value;
  try {
    // Either of the two root members marks a template. The test comes before the first change, so
    // a foreign JSON file leaves the label as it was.
    if (!JSONMember(root, "KestrelpadTemplate") && !JSONMember(root, "OrvantaTemplate"))
      return QStringLiteral("Not a template");
    // The old form holds a single design, which goes into the first one of the label; one is
    // created if the label has none.
    if (label.Designs().IsEmpty()) label.Designs().CreateDefaultDesign();
    TDesign& design = *label.Designs().First();

    // Must precede the readers below, which branch on the label's version. The template type is
    // needed early too, as ReadOldObjects asks for it when there are no objects.
    ReadIntInto(root, "Version", label, &TLabelTemplate::Version, &TLabelTemplate::SetVersion);
    label.SetTemplateType(ReadEnumOr(root, "TemplateType", ttUnknown, ttNormal));
    ReadTextInto(root, "Script", design, &TDesign::PrinterScript, &TDesign::SetPrinterScript);
    QString date;
    ReadJSONStr(root, "CreateDate", date, true);
    label.SetCreateDate(TextToDateTime(date, false));
    // Emptied so that the creation date cannot pass for the modified date when that key is
    // missing.
    date.clear();
    ReadJSONStr(root, "ModifiedDate", date, true);
    label.SetModifiedDate(TextToDateTime(date, false));
    ReadTextInto(root, "Caption", design, &TDesign::Description, &TDesign::SetDescription);
    // The print settings of the file are read into the label's common settings just below, so the
    // design has to be told to use those.
    design.SetUseCommonPrintSettings(true);

    ReadLabelPrintSettings(root, label.CommonPrintSettings(), true);
    // Layers come before objects, because reading an element has its layer index corrected against
    // the design.
    ReadOldLayers(root, design);
    // Import settings are read from version 14 on; a version 13 file leaves those of the label
    // untouched.
    if (label.Version() >= kFirstVersionWithImportSettings)
      label.ImportSettings().FromJSON(JSONObjectMember(root, "ExtDataList"));
    ReadOldMetaStructure(root, label.MetaLabelStructure());
    ReadOldObjects(root, design, label, zip);

    // Runs while the label still carries the version from the file. Setting the program's version
    // any earlier would hide from the upgrade how old the data is.
    const QString upgradeError = UpgradeLabelTemplate(label);
    if (!upgradeError.isEmpty()) return upgradeError;
    label.CommonPrintSettings().ValidateAndAdjustParameters();
    label.SetVersion(ProgramVersionNumber());
    return {};
  } catch (...) {
    // Errors thrown by the readers, such as "No object" for a bad array entry, leave as returned
    // text and not as exceptions.
    return CurrentExceptionMessage();
  }
}

// Loads the old form from a plain JSON file. With no archive to pass on, pictures that are named
// as archive entries are not loaded.
QString LoadOldLabelTemplateFromJSONFile(const QString& fileName, TLabelTemplate& label) {
  Json obj;
  const QString error = ReadLabelFileJSON(fileName, obj);
  if (!error.isEmpty()) return error;
  return ConvertOldLabelTemplate(&obj, label, nullptr);
}

// Loads the old form from a zip archive, whose entry "Objects.txt" holds the JSON. Failures to
// open the archive or to read the entry are returned before the label is touched.
QString LoadLabelTemplateFromZip(const QString& fileName, TLabelTemplate& label) {
  TZipReader zip;
  const TResult opened = zip.Open(fileName);
  if (!opened.IsOk())
    return zip.NotAZip() ? QStringLiteral("Invalid template (not a zip)") : opened.ErrS;
  QByteArray bytes;
  const TResult read = zip.ReadAll(QStringLiteral("Objects.txt"), bytes);
  if (!read.IsOk()) return read.ErrS;
  Json value;
  QString parseError;
  // A parse failure is passed on as a null value and comes back as "Invalid JSON"; the detailed
  // parser message is not returned.
  const bool parsed = ParseJSONText(QString::fromUtf8(bytes), value, parseError);
  // The archive stays open while the conversion reads the element pictures from it.
  return ConvertOldLabelTemplate(parsed ? &value : nullptr, label, &zip);
}

}  // namespace kp
