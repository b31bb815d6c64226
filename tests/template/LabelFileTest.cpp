/*
 * Loads and saves whole label files and checks the exact bytes, keys, messages and fallbacks of
 * the format. A read goes from the file's bytes to a JSON object, then to label, designs and
 * elements, with upgrade steps that depend on the version in the file; only a read that succeeds
 * stamps the label with the program's version. A save goes the other way and is refused for a
 * label that is newer than the program or whose file was missing. Because existing files must stay
 * readable and unchanged, key order, spelling and number forms are all treated as part of the
 * format.
 */
#include "LabelFileTestSupport.h"

#include "foundation/Conversions.h"
#include "foundation/FormatSettings.h"
#include "template/LabelFileValues.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>

#include <cstdlib>
#include <ctime>
#include <stdexcept>
#include <string>
#include <vector>

namespace kp {
namespace {

// Gives the keys in the order the object holds them. The comparisons below therefore rely on a
// JSON type that keeps the order of insertion and does not sort.
std::vector<std::string> KeysOf(const Json& obj) {
  std::vector<std::string> keys;
  for (const auto& [key, value] : obj.items()) keys.push_back(key);
  return keys;
}

// Import settings that cannot be written.
class TFailingImportSettings : public TStoredImportSettings {
 public:
  using TStoredImportSettings::TStoredImportSettings;
  // Throws while the label is being written, which is the moment that matters for
  // FailedSaveKeepsThePreviousFile.
  QString ToJSON(Json& obj) const override {
    (void)obj;
    // The text comes back unchanged as the result of SaveToLocation.
    throw TException(QStringLiteral("import settings refused"));
  }
};

class TFailingImportServices : public TPlainTemplateServices {
 public:
  // Any label that asks these services for its import settings gets the failing kind.
  std::unique_ptr<ILabelImportSettings> CreateImportSettings(TLabelTemplate* owner) const override {
    return std::make_unique<TFailingImportSettings>(owner);
  }
};

// First checks that the fixture is read in full, then that saving, reading and saving again gives
// the same bytes. The second half alone would not notice a value that the reader drops, as it
// would be absent from both saved files.
TEST_F(LabelFileTest, CurrentFileOfEveryElementKindLoadsAndSavesIdenticalBytes) {
  ASSERT_EQ(label.LoadFromLocation(Fixture("all_kinds.ktpl")), "");
  EXPECT_FALSE(label.Modified());
  EXPECT_FALSE(label.IsLabelMissing());
  EXPECT_EQ(label.VersionOnLoad(), 2630);
  // After a read the label carries the program's version; what the file said survives in
  // VersionOnLoad, which the refusal to save newer labels needs.
  EXPECT_EQ(label.Version(), ProgramVersionNumber());
  EXPECT_EQ(label.Location(), Fixture("all_kinds.ktpl"));
  // The location as written in the file, in contrast to the path it was opened from.
  EXPECT_EQ(label.LocationOnLoad(), "%LABELS%/Shelf/all_kinds.ktpl");
  EXPECT_EQ(label.Guid(), "6B1F2E1A-0C3D-4E5F-8A9B-0C1D2E3F4A5B");
  EXPECT_EQ(FormatDateTimeText(false, false, true, label.CreateDate()).left(4), "2024");
  EXPECT_EQ(label.ModifiedDate(), 0);
  EXPECT_TRUE(label.StorePrintDataInLabel());
  EXPECT_EQ(label.PrintData(), R"({"fields":[]})");
  EXPECT_EQ(label.EmbeddedPrintDataUsage(), dsuForce);
  EXPECT_EQ(label.ImportDataUsage(), dsuDeny);

  const TLabelPrintSettings& common = label.CommonPrintSettings();
  EXPECT_FLOAT_EQ(common.Height(), 50.5f);
  EXPECT_FLOAT_EQ(common.MarginsTop(), 12.7f);
  EXPECT_EQ(common.VerticalCount(), 5);
  EXPECT_EQ(common.PrintDirection(), pdTopToBottomAndLeftToRight);
  EXPECT_EQ(common.PrinterSelectionMethod(), psmSelected);
  EXPECT_EQ(common.PrinterDefaultSource(), 3);
  EXPECT_EQ(common.SourceLayoutLocation(), "%STOCK%/A4x10.json");

  ASSERT_EQ(label.Designs().Count(), 2);
  const TDesign& front = *label.Designs().First();
  EXPECT_EQ(front.Guid(), "D1");
  EXPECT_EQ(front.BrushType(), ebtSolid);
  EXPECT_EQ(front.BrushColor1(), 0xFAFAFAu);
  EXPECT_EQ(front.BrushOpacity1(), 80);
  EXPECT_FLOAT_EQ(front.PrintSettings().Width(), 40);
  EXPECT_EQ(front.OnAfterPrintScript(), "#pascal#begin end.");
  ASSERT_EQ(front.Layers().Count(), 2);
  EXPECT_EQ(front.Layers().Items(1)->ConditionalVisibilityFormula(), "#formula#[Top]");

  const TLabelElements& elements = front.Elements();
  // Ends the test on another count, because the elements are taken by index from here on.
  ASSERT_EQ(elements.Count(), 11);
  const TLabelElement& title = *elements.Items(0);
  EXPECT_EQ(title.Name(), "Title");
  EXPECT_EQ(title.LayerIndex(), 1);
  EXPECT_EQ(title.ContentType(), ctFormula);
  EXPECT_EQ(title.TextFormat(), etfPlainWithTags);
  EXPECT_EQ(title.TextAlignment(), taRightJustify);
  EXPECT_EQ(title.TextVerticalAlignment(), taAlignBottom);
  EXPECT_EQ(title.TextMargins(), (TRectF{1, 3, 2, 4}));
  EXPECT_EQ(title.FontStyle(), TFontStyles(fsBold | fsUnderline));
  // Red: the lowest byte of a colour value is the red one.
  EXPECT_EQ(title.FontColor1(), 0x0000FFu);
  // "No colour" is kept apart from black, which is 0.
  EXPECT_EQ(title.FontColor2(), clNone);
  EXPECT_EQ(title.BorderType(), ebtClear);
  EXPECT_EQ(title.BorderDashStyle(), DashStyleDot);
  EXPECT_EQ(title.AnchorTopType(), oatObjectLeft);
  EXPECT_EQ(title.AnchorTopObjectID(), 9);
  EXPECT_TRUE(title.Locked());

  const TLabelElement& drawn = *elements.Items(1);
  EXPECT_EQ(drawn.PolygonType(), posUser);
  ASSERT_EQ(drawn.Points().Count(), 3);
  EXPECT_FLOAT_EQ(drawn.Points().Items(2)->LocationX(), -0.25f);
  EXPECT_FALSE(drawn.Sides().Items(1)->Visible());
  EXPECT_EQ(elements.Items(2)->Points().Count(), 10);  // a star of five tips
  EXPECT_EQ(elements.Items(3)->ElementType(), eltRoundRectangle);
  EXPECT_EQ(elements.Items(4)->BrushType(), ebtGradientLinear);
  EXPECT_EQ(elements.Items(5)->ElementType(), eltLine);
  // A line's height is its border width, so 0.3 may stay below the minimum of 1 that other kinds
  // have.
  EXPECT_FLOAT_EQ(elements.Items(5)->Height(), 0.3f);
  EXPECT_EQ(elements.Items(6)->SweepAngle(), 120);
  EXPECT_EQ(elements.Items(7)->ElementType(), eltArc);

  const TLabelElement& code = *elements.Items(8);
  EXPECT_EQ(code.BarcodeType(), 58);
  EXPECT_EQ(code.BarcodeOption1(), 1);  // from the catalogue
  EXPECT_EQ(code.BarcodeOption2(), 3);
  EXPECT_EQ(code.BarcodeECI(), 26);
  EXPECT_TRUE(code.BarcodeGSAsSeparatorInsteadOfFNC1());
  EXPECT_EQ(code.BrushType(), ebtSolid);  // a barcode's white background

  const TLabelElement& counter = *elements.Items(9);
  EXPECT_EQ(counter.CounterSettings().Name(), "Serial");
  // Does not fit 32 bits, so the counter's numbers need a 64-bit type all the way through the
  // reader.
  EXPECT_EQ(counter.CounterSettings().StartNumber(), 5000000000LL);
  EXPECT_EQ(counter.CounterSettings().IncrementBy(), -1);
  EXPECT_TRUE(counter.RecordDetailsSettings().Enabled());
  EXPECT_EQ(counter.RecordDetailsSettings().RepeatDirection(), lerdRight);

  const TLabelElement& logo = *elements.Items(10);
  ASSERT_TRUE(logo.BackgroundImage_StaticBinary().HasImage());
  const QImage picture = logo.BackgroundImage_StaticBinary().GPImage();
  EXPECT_EQ(picture.size(), QSize(2, 2));
  // One pixel away from the origin, so that swapped rows and columns would show.
  EXPECT_EQ(picture.pixelColor(1, 0), QColor(0, 255, 0));
  EXPECT_EQ(logo.BackgroundImage_StaticSVG(), "<svg/>");
  EXPECT_EQ(logo.BackgroundImageFillType(), bftRealSize);

  const TDesign& entry = *label.Designs().Items(1);
  EXPECT_EQ(entry.DesignType(), dtForm);
  const TLabelElement& button = *entry.Elements().First();
  EXPECT_EQ(button.FormControlType(), fctButton);
  EXPECT_EQ(button.FormControlProps().DataField(), "Qty");
  EXPECT_EQ(button.FormControlProps().ButtonOnClickAction(), bcaPrint);

  const TMetaLabelStructureElement& meta = *label.MetaLabelStructure().PrimaryTemplates().First();
  EXPECT_EQ(meta.ConditionalPrintFormula(), "#formula#[A]=1");
  EXPECT_EQ(meta.PrintQuantityFormula(), "#formula#2");
  EXPECT_TRUE(label.MetaLabelStructure().GroupByTemplate());
  EXPECT_EQ(label.PrintDataEntrySettings().FieldDisplayMode(), fdUserDefined);
  EXPECT_EQ(label.PrintDataEntrySettings().UserDefinedFields.Count(), 2);
  EXPECT_EQ(label.RecordsMapping().Mode(), rmmCustom);

  // Saved, read back and saved again: the same bytes.
  const QString saved = TempPath(QStringLiteral("saved.ktpl"));
  ASSERT_EQ(label.SaveToLocation(saved), "");
  // Saving to a given path writes a copy and leaves the label attached to the file it was opened
  // from.
  EXPECT_EQ(label.Location(), Fixture("all_kinds.ktpl"));
  const QByteArray first = ReadBytes(saved);
  TLabelTemplate again;
  ASSERT_EQ(again.LoadFromLocation(saved), "");
  // Without a path the label is saved to its own location. That is why a second label is used: the
  // first still points at the fixture and would overwrite it.
  ASSERT_EQ(again.SaveToLocation(), "");
  EXPECT_EQ(ReadBytes(saved), first);

  // Byte-order mark, one line of compact JSON, CR LF.
  EXPECT_TRUE(first.startsWith("\xEF\xBB\xBF{\"Kestrelpad\":\"Label\",\"version\":"));
  EXPECT_TRUE(first.endsWith("}\r\n"));
  // The only line feed is the one at the end, so the JSON is on one line.
  EXPECT_EQ(first.count('\n'), 1);
  Json written;
  QString error;
  ASSERT_TRUE(ParseJSONText(QString::fromUtf8(first), written, error));
  // The file records the path it was saved to, not the label's own location.
  EXPECT_EQ(written["location"], saved.toStdString());
  // The import settings come back as they were read, key order included.
  EXPECT_EQ(KeysOf(written["importSettings"]),
            (std::vector<std::string>{"version", "items", "b", "a"}));
  // The import settings are kept as JSON without being interpreted, so the placeholder in the path
  // is still there.
  EXPECT_EQ(written["importSettings"]["items"][0]["path"], "%DATA%/items.csv");
  // The picture as Base64 in lines of 76 characters.
  const QString base64 = QString::fromStdString(
      written["designs"][0]["elements"][10]["backgroundImage"]["staticBinaryBase64"]);
  const QStringList lines = base64.split(QStringLiteral("\r\n"));
  // The picture has to need more than one line, or the line breaks would not be tested.
  ASSERT_GE(lines.size(), 2);
  EXPECT_EQ(lines[0].size(), 76);
  EXPECT_LE(lines.last().size(), 76);
}

// Compares whole key lists, so a key that is missing, added or moved fails. Some keys are written
// only when there is something to store, and the setup fills those in first to make them appear.
TEST_F(LabelFileTest, WriterKeepsTheKeysAndOrderOfTheFormat) {
  TDesign& design = *label.Designs().First();
  // Without this the design's "printJobPrintSettings" key is left out, as the last check of this
  // test shows.
  design.SetPrintJobPrintSettings(QStringLiteral("{}"));
  TLabelElement* element = AddElement(design, eltBarcode);
  // 0 is a value that was set and must be written; only -1 is left out.
  element->SetBarcodeOption1(0);
  element->SetBarcodeOption2(1);
  element->SetBarcodeOption3(2);
  element->SetBarcodeDotSize(0.5f);
  element->SetBackgroundImage_StaticSVG(QStringLiteral("<svg/>"));
  QImage picture(1, 1, QImage::Format_RGB32);
  picture.fill(Qt::red);
  element->BackgroundImage_StaticBinary().SetGPImage(picture);
  // One entry in this list and in the user-defined fields below, so that the keys of an entry can
  // be looked at.
  label.MetaLabelStructure().PrimaryTemplates().AddNew();
  label.PrintDataEntrySettings().UserDefinedFields.AddField(QStringLiteral("A"), QString());

  Json root = Json::object();
  label.ToJSON(root);
  using Keys = std::vector<std::string>;
  EXPECT_EQ(KeysOf(root),
            (Keys{"Kestrelpad", "version", "createDate", "modifiedDate", "guid", "location",
                  "labelType", "storePrintDataInLabel", "commonPrintSettings", "designs",
                  "metaStructure", "importSettings", "printDataEntrySettings", "recordsMapping",
                  "printDataSourcesUsage", "printData", "onPrintPrepareScript"}));
  EXPECT_EQ(KeysOf(root["commonPrintSettings"]), (Keys{"width",
                                                       "height",
                                                       "verticalRadius",
                                                       "horizontalRadius",
                                                       "paperHeight",
                                                       "paperWidth",
                                                       "landscapeOrientation",
                                                       "marginsLeft",
                                                       "marginsRight",
                                                       "marginsTop",
                                                       "marginsBottom",
                                                       "horizontalCount",
                                                       "verticalCount",
                                                       "horizontalGap",
                                                       "verticalGap",
                                                       "autoPlacement",
                                                       "printDirection",
                                                       "sourceLayoutLocation",
                                                       "printerSelectionMethod",
                                                       "selectedPrinter",
                                                       "printerDefaultSource"}));
  // A reference into root, so root must stay unchanged while it is used.
  const Json& designObj = root["designs"][0];
  EXPECT_EQ(
      KeysOf(designObj),
      (Keys{"type", "name", "guid", "description", "useCommonPrintSettings",
            "printJobPrintSettings", "printerScript", "brush", "printSettings", "elements",
            "layers", "onBeforePrintScript", "onAfterPrintScript", "onBeforeFormShowScript"}));
  EXPECT_EQ(KeysOf(designObj["brush"]), (Keys{"type", "color1", "opacity"}));
  EXPECT_EQ(KeysOf(designObj["layers"][0]),
            (Keys{"name", "conditionalVisibility", "conditionalVisibilityFormula"}));
  const Json& e = designObj["elements"][0];
  // The list is the same for each kind: a barcode also writes its star, form control and counter
  // keys.
  EXPECT_EQ(KeysOf(e), (Keys{"id",
                             "name",
                             "type",
                             "subType",
                             "layerIndex",
                             "left",
                             "top",
                             "width",
                             "height",
                             "maxHeight",
                             "maxWidth",
                             "minHeight",
                             "minWidth",
                             "angle",
                             "flipType",
                             "fitToTextSize",
                             "text",
                             "textOptions",
                             "font",
                             "border",
                             "brush",
                             "backgroundImage",
                             "barcode",
                             "anchors",
                             "conditionalVisibility",
                             "conditionalVisibilityFormula",
                             "notPrintable",
                             "locked",
                             "roundingPercent",
                             "roundingRatioPercent",
                             "starPoints",
                             "starDepth",
                             "startAngle",
                             "sweepAngle",
                             "sides",
                             "points",
                             "formControlProps",
                             "counterSettings",
                             "recordDetailsSettings"}));
  // Odd spellings such as "verticalALignment" here and "strikethrought" in the font are the
  // format's own. Correcting one would make existing files lose that setting.
  EXPECT_EQ(KeysOf(e["textOptions"]),
            (Keys{"format",           "alignment",       "verticalALignment", "alignmentJustify",
                  "lineSpacing",      "charSpacing",     "arcAngle",          "faceTextInward",
                  "paragraphSpacing", "paragraphIndent", "opacity",           "brushType",
                  "gradientAngle",    "verticalText",    "wrapCharacters",    "margins",
                  "prefix",           "postfix",         "paddingWidth",      "paddingChar",
                  "paddingAlignment"}));
  EXPECT_EQ(KeysOf(e["textOptions"]["margins"]), (Keys{"left", "right", "top", "bottom"}));
  EXPECT_EQ(KeysOf(e["font"]), (Keys{"name", "size", "color1", "color2", "bold", "italic",
                                     "underline", "strikethrought", "autoSize", "autoSizeType",
                                     "autoSizeMinSize", "autoSizeMaxSize"}));
  EXPECT_EQ(KeysOf(e["border"]), (Keys{"width", "color1", "color2", "type", "dashStyle", "opacity",
                                       "opacity2", "gradientAngle", "dotWidth"}));
  EXPECT_EQ(KeysOf(e["brush"]), (Keys{"type", "hatchStyle", "color1", "color2", "gradientAngle",
                                      "opacity", "opacity2"}));
  EXPECT_EQ(KeysOf(e["backgroundImage"]),
            (Keys{"staticSvg", "staticBinaryBase64", "fillType", "fitToTextSize", "opacity",
                  "rotateFlipType", "loadDynamicImage", "margins"}));
  EXPECT_EQ(KeysOf(e["barcode"]),
            (Keys{"type", "showText", "checksum", "dontShowErrors", "option1", "option2", "option3",
                  "dotSize", "gs1Mode", "optionX", "twoDComponentType", "eci", "fastEncoding",
                  "GSAsSeparatorInsteadOfFNC1"}));
  EXPECT_EQ(KeysOf(e["anchors"]),
            (Keys{"leftType", "rightType", "topType", "bottomType", "leftElementID",
                  "rightElementID", "topElementID", "bottomElementID", "margins"}));
  // A barcode has four sides and four points, so the first entry of each list exists.
  EXPECT_EQ(KeysOf(e["sides"][0]), (Keys{"visible"}));
  EXPECT_EQ(KeysOf(e["points"][0]), (Keys{"locationX", "locationY"}));
  EXPECT_EQ(KeysOf(e["formControlProps"]),
            (Keys{"dataField", "initValueSource", "isButtonCloseForm", "buttonOnClickScript",
                  "buttonOnClickAction", "inputFieldType", "inputFieldMask"}));
  EXPECT_EQ(KeysOf(e["counterSettings"]),
            (Keys{"name", "scope", "useDefaultStartNumber", "startNumber", "repeatTimes",
                  "incrementBy", "resetAfter", "copiesPerSerialNumber", "storeLastPrintedNumber",
                  "forCurrentDesignOnly"}));
  EXPECT_EQ(
      KeysOf(e["recordDetailsSettings"]),
      (Keys{"enabled", "startFromRecord", "maximumRecords", "repeatDirection", "repeatSpacing"}));
  EXPECT_EQ(KeysOf(root["metaStructure"]), (Keys{"startJob", "startGroup", "primary", "endGroup",
                                                 "endJob", "type", "script", "groupByLabel"}));
  EXPECT_EQ(KeysOf(root["metaStructure"]["primary"][0]),
            (Keys{"labelLocation", "formulaToGetLabelLocation", "groupFieldName",
                  "conditionalPrint", "conditionalPrintFormula", "printQuantityFormula"}));
  EXPECT_EQ(KeysOf(root["printDataEntrySettings"]),
            (Keys{"defaultPrintQuantity", "showPrintQuantityField", "repeatDataEntry",
                  "fieldDisplayMode", "userDefinedFields"}));
  EXPECT_EQ(KeysOf(root["printDataEntrySettings"]["userDefinedFields"][0]),
            (Keys{"name", "defaultValue"}));
  EXPECT_EQ(KeysOf(root["recordsMapping"]), (Keys{"mode", "parts", "manualData"}));
  EXPECT_EQ(KeysOf(root["printDataSourcesUsage"]),
            (Keys{"embeddedPrintData", "importData", "dataEntryWindow"}));

  // Value forms: a design of a fresh label has no print job settings, and unset barcode
  // options are left out.
  EXPECT_EQ(root["printDataEntrySettings"]["fieldDisplayMode"], "allInLabel");
  // Enumerations like this one are stored as words, while others, such as the alignment below, are
  // numbers.
  EXPECT_EQ(root["printDataSourcesUsage"]["importData"], "auto");
  // A fresh label has no creation date, and a date of 0 is written as an empty string.
  EXPECT_EQ(root["createDate"], "");
  EXPECT_EQ(e["font"]["color1"], "#000000");
  EXPECT_EQ(e["brush"]["color1"], "#ffffff");
  EXPECT_EQ(e["textOptions"]["verticalALignment"], 1);  // centred
  // 0.005 is stored as a float; widened to a double and written with 15 significant digits it
  // becomes this text.
  EXPECT_EQ(e["border"]["dotWidth"].dump(), "0.00499999988824129");
  element->SetBarcodeOption2(-1);
  element->SetBarcodeDotSize(-1);
  // A new object, since writing into an old one could leave keys from the earlier call.
  Json again = Json::object();
  element->ToJSON(again);
  EXPECT_FALSE(again["barcode"].contains("option2"));
  EXPECT_FALSE(again["barcode"].contains("dotSize"));
  // The list still has a first design after this, a new one without print job settings. The
  // element and its design must not be used from here on.
  label.Designs().Clear(false);
  Json plain = Json::object();
  label.Designs().First()->ToJSON(plain);
  EXPECT_FALSE(plain.contains("printJobPrintSettings"));
}

// An element of every stored kind, read back from its own object and written again, gives
// the object the fixture holds (one compact line per kind, written by the writer before the
// kinds had a table of their own).
TEST_F(LabelFileTest, ElementsOfEveryKindAreWrittenAsTheFixtureHoldsThem) {
  // A label separate from the fixture's, so that the elements written and those read back do not
  // share a design.
  TLabelTemplate source;
  TDesign& design = *source.Designs().First();
  std::vector<std::string> written;
  // Includes eltUnknown. A new kind makes this loop one longer, so the fixture needs another line
  // at the matching place.
  for (int kind = eltPolygon; kind <= eltUnknown; ++kind) {
    TLabelElement& e = *AddElement(design, static_cast<TElementType>(kind));
    e.SetName(QStringLiteral("Kind%1").arg(kind));
    // Picks a sub-kind other than the usual one for the two kinds that differ, so that a wrong
    // source for "subType" would change the text.
    e.SetPolygonType(kind == eltPolygon ? posStar : posRect);
    e.SetFormControlType(kind == eltFormControl ? fctButton : fctInputField);
    e.SetLeft(2.5f);
    e.SetWidth(20);
    // Height, angle and border width are values the kinds treat differently: a line takes its
    // height from the border width, and a form control keeps its angle at 0.
    e.SetHeight(7);
    e.SetAngle(30);
    e.SetBorderWidth(0.3f);
    e.SetText(QStringLiteral("#formula#[A]"));
    e.CounterSettings().SetName(QStringLiteral("Serial"));
    e.FormControlProps().SetDataField(QStringLiteral("Qty"));
    Json obj = Json::object();
    e.ToJSON(obj);
    const TLabelElement& back = ReadElement(QString::fromStdString(obj.dump()));
    Json again = Json::object();
    back.ToJSON(again);
    // Reading and writing must agree with each other. The fixture below is needed as well, since a
    // change made to both sides alike would pass this check.
    EXPECT_EQ(again.dump(), obj.dump()) << "kind " << kind;
    written.push_back(obj.dump());
  }
  const QByteArray fixture = ReadBytes(Fixture(QStringLiteral("every_kind_elements.jsonl")));
  // Trimmed first, or the line feed at the end of the file would give an empty last entry and a
  // wrong count.
  const QList<QByteArray> lines = fixture.trimmed().split('\n');
  // Ends the test on a difference, because the loop takes the lines by the same index.
  ASSERT_EQ(lines.size(), static_cast<qsizetype>(written.size()));
  for (std::size_t i = 0; i < written.size(); ++i)
    EXPECT_EQ(written[i], lines[static_cast<qsizetype>(i)].toStdString()) << "kind " << i;
}

// Numbers are floats in memory and are written as doubles with up to 15 significant digits. Files
// therefore contain 12.6999998092651 for 12.7, and a shorter form would change the bytes of
// existing labels.
TEST_F(LabelFileTest, NumbersColoursAndDatesUseTheFileForms) {
  struct Case {
    float value;
    const char* text;
  };
  const Case numbers[] = {{12, "12"},
                          {-3, "-3"},
                          {0.5f, "0.5"},
                          {12.7f, "12.6999998092651"},
                          {0.1f, "0.100000001490116"},
                          {210, "210"}};
  for (const Case& c : numbers) EXPECT_EQ(SingleToJSON(c.value).dump(), c.text) << c.text;
  // The bytes run the other way round in the text: 0x00BBCCAA has red AA, green CC and blue BB,
  // giving "#aaccbb".
  EXPECT_EQ(ColorToJSON(0x00BBCCAA), "#aaccbb");
  // An empty string, so that no colour is not mistaken for black.
  EXPECT_EQ(ColorToJSON(clNone), "");
  EXPECT_EQ(DateTimeToJSON(0), "");

  // Numbers and Booleans may come as strings; either decimal separator is read.
  TLabelElement& element =
      ReadElement(R"({"left":"12,5","top":"3.25","locked":"TRUE","fitToTextSize":1})");
  EXPECT_FLOAT_EQ(element.Left(), 12.5f);
  EXPECT_FLOAT_EQ(element.Top(), 3.25f);
  // The word is accepted in any case, here as "TRUE".
  EXPECT_TRUE(element.Locked());
  // The number 1 counts as true.
  EXPECT_TRUE(element.FitToTextSize());
}

// The design made up for a file without one is marked until the label is changed.
TEST_F(LabelFileTest, AFileWithoutADesignIsMarkedUntilAChange) {
  const QString file = TempPath(QStringLiteral("designs.ktpl"));
  // The list is there, but its one entry is no object, so it yields no design and a default one is
  // made up.
  WriteBytes(file, R"({"Kestrelpad":"Label","designs":[7]})");
  ASSERT_EQ(label.LoadFromLocation(file), "");
  EXPECT_EQ(label.Designs().Count(), 1);
  EXPECT_TRUE(label.NoDesignInFile());
  TLabelTemplate copy;
  copy.Assign(&label);
  // Assign carries the mark along; a copy is just as much without a design of its own.
  EXPECT_TRUE(copy.NoDesignInFile());
  // A change anywhere in the label ends the mark, here one made through the design.
  label.Designs().First()->SetName(QStringLiteral("Edited"));
  EXPECT_FALSE(label.NoDesignInFile());

  WriteBytes(file, R"({"Kestrelpad":"Label","designs":[{"name":"A"}]})");
  ASSERT_EQ(label.LoadFromLocation(file), "");
  EXPECT_FALSE(label.NoDesignInFile());
}

// Failures come in two sorts. Text that is no label is refused before anything is touched, while
// an error inside a label ends the read where it stands and leaves a partly filled label. Callers
// can tell the second from a completed read by the version, which is not stamped.
TEST_F(LabelFileTest, ReadFailuresGiveTheirTexts) {
  EXPECT_EQ(LabelTemplateFromJSON(nullptr, label), "Invalid JSON.");
  // Gives the label a value that the refused texts below must leave alone.
  label.SetGuid(QStringLiteral("kept"));
  // "[1]" and a bare string are valid JSON but hold no object, and they get the same message as
  // text that does not parse.
  for (const char* text : {"[1]", "nonsense", "\"Label\""})
    EXPECT_EQ(LabelTemplateFromJSONText(QString::fromLatin1(text), label), "Invalid JSON.") << text;
  // The marker is compared with its case, so "label" is refused, and a number in its place is
  // refused too.
  for (const char* text : {"{}", R"({"Kestrelpad":"label"})", R"({"Kestrelpad":1})"})
    EXPECT_EQ(LabelTemplateFromJSONText(QString::fromLatin1(text), label),
              "Not a Kestrelpad label.")
        << text;
  // None of the refused texts reset the label.
  EXPECT_EQ(label.Guid(), "kept");

  const QString notJson = TempPath(QStringLiteral("broken.ktpl"));
  // The byte-order mark must be skipped before parsing; the object breaks off after the key.
  WriteBytes(notJson, "\xEF\xBB\xBF{\"Kestrelpad\":");
  EXPECT_TRUE(LoadLabelTemplateFromFile(notJson, label)
                  .startsWith("Error reading file. Error parsing JSON: line 1, column "));
  // Why a file holds no label object, as the reader can tell.
  struct Case {
    const char* name;
    QByteArray bytes;
    QString reason;
  };
  // The UTF-16 bytes are given with their length, 6, because they contain zero bytes at which a
  // plain string would end.
  const Case cases[] = {
      {"array", "[]", "Error parsing JSON: the file holds no JSON object."},
      {"empty", "\xEF\xBB\xBF \r\n", "The file is empty."},
      {"UTF-16", QByteArray("\xFF\xFE{\0}\0", 6), "The file is not UTF-8 text"},
      {"lone surrogate", R"({"Kestrelpad":"Label","guid":"\ud800"})", "surrogate U+D800..U+DBFF"},
  };
  for (const Case& c : cases) {
    // The same file is overwritten by each case.
    const QString file = TempPath(QStringLiteral("case.ktpl"));
    WriteBytes(file, c.bytes);
    const QString error = LoadLabelTemplateFromFile(file, label);
    EXPECT_TRUE(error.startsWith("Error reading file. ")) << c.name << ": " << error.toStdString();
    EXPECT_TRUE(error.contains(c.reason)) << c.name << ": " << error.toStdString();
  }

  // An element entry that is no object, and a picture that does not decode, end the read;
  // what was read stays and the version is not stamped.
  EXPECT_EQ(LabelTemplateFromJSONText(ElementLabelText(2630, "{},7"), label), "No element");
  EXPECT_EQ(label.Version(), 2630);
  // The empty object before the bad entry was read and stays.
  EXPECT_EQ(label.Designs().First()->Elements().Count(), 1);
  const QString badPicture = R"({"backgroundImage":{"staticBinaryBase64":"bm90IGEgcGljdHVyZQ=="}})";
  // Only the presence of a message is checked here, not its wording.
  EXPECT_FALSE(LabelTemplateFromJSONText(ElementLabelText(2630, badPicture), label).isEmpty());
  EXPECT_EQ(label.Version(), 2630);
}

// The reader is chosen by the extension with its case, not by looking at the content: the same
// text is accepted as "label.KTPZ" and refused as "label.ktpz".
TEST_F(LabelFileTest, ExtensionChoosesTheReader) {
  // ".ktpz" in capitals is the current form, not a zip.
  const QString capitals = TempPath(QStringLiteral("label.KTPZ"));
  // Blank lines after the object are allowed.
  WriteBytes(capitals, LabelText(2630).toUtf8() + "\r\n \r\n");
  EXPECT_EQ(LoadLabelTemplateFromFile(capitals, label), "");
  const QString zipped = TempPath(QStringLiteral("label.ktpz"));
  WriteBytes(zipped, LabelText(2630).toUtf8());
  EXPECT_EQ(LoadLabelTemplateFromFile(zipped, label), "Invalid template (not a zip)");
  const QString oldJson = TempPath(QStringLiteral("label.ktpj"));
  WriteBytes(oldJson, LabelText(2630).toUtf8());
  // The older JSON form has its own check, so a current label under that extension is refused.
  EXPECT_EQ(LoadLabelTemplateFromFile(oldJson, label), "Not a template");
}

// With no version in the file the label counts as version 0, and the upgrade steps run from the
// first one on. Two of them add a formula marker, and a value that already has one must not get
// another.
TEST_F(LabelFileTest, MarkerAloneGivesADefaultLabelUpgradedFromTheStart) {
  ASSERT_EQ(LabelTemplateFromJSONText(QStringLiteral(R"({"Kestrelpad":"Label"})"), label), "");
  ASSERT_EQ(label.Designs().Count(), 1);
  const TDesign& design = *label.Designs().First();
  ASSERT_EQ(design.Layers().Count(), 1);
  EXPECT_EQ(label.VersionOnLoad(), 0);
  EXPECT_EQ(label.Version(), ProgramVersionNumber());
  // The first upgrade steps put the formula marker on formulas, but never a second one.
  EXPECT_EQ(design.Layers().First()->ConditionalVisibilityFormula(), "#formula#");
  EXPECT_EQ(design.PrinterScript(), "#formula#");
}

// The same time stamp is read under two versions. Up to 2624 the "Z" is ignored and the clock
// stays 10:20:30; from 2625 it means UTC and is converted to local time, which three hours to the
// east is 13:20:30.
TEST_F(LabelFileTest, DatesOfOlderFilesAreTakenAsWritten) {
  // Three hours east of UTC for this test.
  const QByteArray oldZone = qgetenv("TZ");
  // The sign is reversed in this POSIX form: "-3" is east of UTC.
  qputenv("TZ", "XYZ-3");
  // Makes the C library take up the changed variable.
  tzset();
  const QString stamp = QStringLiteral(R"("createDate":"2024-03-05T10:20:30.000Z")");
  ASSERT_EQ(LabelTemplateFromJSONText(LabelText(2624, stamp), label), "");
  // Kept as text while the test's zone is in force, because the zone is put back before the
  // comparisons.
  const QString keptClock = FormatDateTimeText(false, false, false, label.CreateDate());
  ASSERT_EQ(LabelTemplateFromJSONText(LabelText(2625, stamp), label), "");
  const QString localClock = FormatDateTimeText(false, false, false, label.CreateDate());
  // A date without zone is used as written in both.
  ASSERT_EQ(
      LabelTemplateFromJSONText(
          LabelText(2625, QStringLiteral(R"("createDate":"2024-03-05T10:20:30.000")")), label),
      "");
  const QString unzoned = FormatDateTimeText(false, false, false, label.CreateDate());
  // Null means the variable did not exist. Setting it to an empty value instead would not be the
  // same, so it is removed.
  if (oldZone.isNull())
    qunsetenv("TZ");
  else
    qputenv("TZ", oldZone);
  tzset();
  EXPECT_EQ(keptClock.right(8), "10:20:30");
  EXPECT_EQ(localClock.right(8), "13:20:30");
  EXPECT_EQ(unzoned.right(8), "10:20:30");
}

// A layer without a name is named by its position counted from 1. Elements refer to layers by an
// index counted from 0, and one that points at no layer is moved to the first.
TEST_F(LabelFileTest, LayersAreNamedByPositionAndElementsKeptOnThem) {
  const QString text = LabelText(
      2630,
      QStringLiteral(R"("designs":[{"layers":[{"name":"A"},{},{"name":""},5],)"
                     R"("elements":[{"layerIndex":3},{"layerIndex":4},{"layerIndex":-1}]}])"));
  ASSERT_EQ(LabelTemplateFromJSONText(text, label), "");
  const TDesign& design = *label.Designs().First();
  // The number 5 still becomes a layer; dropping it would shift the index of the layers after it.
  ASSERT_EQ(design.Layers().Count(), 4);
  EXPECT_EQ(design.Layers().Items(1)->Name(), "2");
  EXPECT_EQ(design.Layers().Items(2)->Name(), "3");
  EXPECT_EQ(design.Layers().Items(3)->Name(), "4");  // an entry that is no object keeps its place
  // 3 is the last valid index for four layers, while 4 and -1 on the next elements are outside and
  // become 0.
  EXPECT_EQ(design.Elements().Items(0)->LayerIndex(), 3);
  EXPECT_EQ(design.Elements().Items(1)->LayerIndex(), 0);
  EXPECT_EQ(design.Elements().Items(2)->LayerIndex(), 0);
}

// Depends on the order of reading: the upgrade stamps the version between the two designs, so one
// file is read under two versions.
TEST_F(LabelFileTest, PrinterLanguageDesignWithoutElementsIsUpgradedAtOnce) {
  // The first design has no elements: the printer-language label is upgraded there, and the
  // second design's polygon is read under the stamped version (kind from "subType").
  const QString designs = QStringLiteral(
      R"("designs":[{"name":"A"},{"elements":[{"type":0,"subType":2,"polygonType":1}]}])");
  // The label type is given as the string "1" and is accepted as a number.
  ASSERT_EQ(LabelTemplateFromJSONText(LabelText(1000, R"("labelType":"1",)" + designs), label), "");
  EXPECT_EQ(label.TemplateType(), ttPrinterLanguage);
  EXPECT_EQ(label.Designs().Items(1)->Elements().First()->PolygonType(), posRhomb);
  ASSERT_EQ(LabelTemplateFromJSONText(LabelText(1000, R"("labelType":0,)" + designs), label), "");
  // With an ordinary label the version is still 1000 when the polygon is read, so "polygonType" 1
  // counts and gives a triangle.
  EXPECT_EQ(label.Designs().Items(1)->Elements().First()->PolygonType(), posTri);
}

// Words are matched without regard to case or surrounding blanks, numbers may be strings or have a
// fraction, and what is not recognised falls back to the default instead of failing the read.
TEST_F(LabelFileTest, LabelSettingsReadLeniently) {
  struct Case {
    const char* members;
    TFieldDisplayMode mode;
    TDataSourceUsage embedded;
    TDataSourceUsage importData;
    int parts;
  };
  // The first case reads " ONLYEMPTY " and "FoRcE", and cuts 2.5 parts to 2. The second has two
  // unknown words and mode 12, which is out of range, and takes its parts from the string "7".
  const Case cases[] = {
      {R"("printDataEntrySettings":{"fieldDisplayMode":" ONLYEMPTY "},)"
       R"("printDataSourcesUsage":{"embeddedPrintData":"FoRcE"},"recordsMapping":{"parts":2.5})",
       fdOnlyEmpty, dsuForce, dsuAuto, 2},
      {R"("printDataEntrySettings":{"fieldDisplayMode":"sometimes"},)"
       R"("printDataSourcesUsage":{"importData":"deny","embeddedPrintData":"never"},)"
       R"("recordsMapping":{"parts":"7","mode":12})",
       fdAllInLabel, dsuAuto, dsuDeny, 7},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(LabelTemplateFromJSONText(LabelText(2630, QString::fromLatin1(c.members)), label),
              "");
    EXPECT_EQ(label.PrintDataEntrySettings().FieldDisplayMode(), c.mode) << c.members;
    EXPECT_EQ(label.EmbeddedPrintDataUsage(), c.embedded) << c.members;
    EXPECT_EQ(label.ImportDataUsage(), c.importData) << c.members;
    // Given in neither case, so it must stay on automatic.
    EXPECT_EQ(label.DataEntryUsage(), dsuAuto) << c.members;
    EXPECT_EQ(label.RecordsMapping().Parts(), c.parts) << c.members;
    EXPECT_EQ(label.RecordsMapping().Mode(), rmmDefault) << c.members;
  }
  // User-defined fields without a name are skipped; print settings fall back for the two
  // ranged keys and validate sizes.
  ASSERT_EQ(LabelTemplateFromJSONText(
                LabelText(2630, QStringLiteral(
                                    R"("printDataEntrySettings":{"userDefinedFields":)"
                                    R"([{"name":"A"},{"defaultValue":"x"},{"name":"","x":1},3]},)"
                                    R"("commonPrintSettings":{"width":0,"height":-3,)"
                                    R"("printDirection":5,"printerSelectionMethod":"x"})")),
                label),
            "");
  // Of the four entries only "A" counts: one has no name, one has an empty name and one is no
  // object.
  ASSERT_EQ(label.PrintDataEntrySettings().UserDefinedFields.Count(), 1);
  EXPECT_EQ(label.PrintDataEntrySettings().UserDefinedFields.First()->DefaultValue, "");
  // Neither 0 nor -3 is a usable size; both become 5.
  EXPECT_FLOAT_EQ(label.CommonPrintSettings().Width(), 5);
  EXPECT_FLOAT_EQ(label.CommonPrintSettings().Height(), 5);
  // 5 is past the last direction, and "x" in the next check is no number at all.
  EXPECT_EQ(label.CommonPrintSettings().PrintDirection(), pdLeftToRightAndTopToBottom);
  EXPECT_EQ(label.CommonPrintSettings().PrinterSelectionMethod(), psmLastUsed);
}

// Loading a newer or missing file still leaves a usable label in memory, so the protection sits in
// SaveToLocation, which must refuse both before it touches the disk.
TEST_F(LabelFileTest, SavingCreatesTheFolderAndRefusesWhatWouldLoseWork) {
  const QString nested = TempPath(QStringLiteral("a/b/label.ktpl"));
  // Neither "a" nor "a/b" exists yet.
  ASSERT_EQ(label.SaveToLocation(nested), "");
  EXPECT_TRUE(QFileInfo(nested).isFile());
  EXPECT_FALSE(label.Modified());

  // Read from a newer program: refused with both versions.
  WriteBytes(nested, LabelText(9999).toUtf8());
  // A newer version is no reason to refuse reading.
  ASSERT_EQ(label.LoadFromLocation(nested), "");
  EXPECT_TRUE(label.IsLabelNewerThanProgram());
  const QString newer = label.SaveToLocation();
  // Versions are shown as major and minor, 9999 as 99.99. The 26.34 is the running program's
  // version, so this text has to follow when that changes.
  EXPECT_TRUE(
      newer.contains(QStringLiteral("older version of Kestrelpad (26.34) than this label "
                                    "(99.99)")))
      << newer.toStdString();
  // The refused save left the file byte for byte as it was.
  EXPECT_EQ(ReadBytes(nested), LabelText(9999).toUtf8());

  // A missing file: the system's message, one default design, and saving refused.
  const QString missing = TempPath(QStringLiteral("missing.ktpl"));
  const QString error = label.LoadFromLocation(missing);
  EXPECT_FALSE(error.isEmpty());
  EXPECT_TRUE(label.IsLabelMissing());
  EXPECT_EQ(label.Designs().Count(), 1);
  // The label keeps the path that failed, because the message below has to name it.
  EXPECT_EQ(label.Location(), missing);
  EXPECT_FALSE(label.Modified());
  EXPECT_EQ(label.SaveToLocation(),
            "Label file not found. Original file: \r\n" + missing +
                "\r\n\r\nThe label was moved, renamed, or deleted outside Kestrelpad.\r\n\r\n"
                "Locate the label file manually or close this tab.");
  // The refusal also means that the missing file is not created anew with the default design.
  EXPECT_FALSE(QFileInfo::exists(missing));
  // Creating from a location gives null when the read fails, whereas LoadFromLocation leaves a
  // marked default label behind.
  EXPECT_EQ(TLabelTemplate::CreateFromLocation(missing), nullptr);
  const auto created = TLabelTemplate::CreateFromLocation(nested);
  ASSERT_NE(created, nullptr);
  EXPECT_EQ(created->Location(), nested);
}

// The failure comes from the import settings in the middle of writing the label, after a good file
// is already at the target. That file must survive, so the target may not be opened for writing
// before the whole text exists or has been written elsewhere.
TEST_F(LabelFileTest, FailedSaveKeepsThePreviousFile) {
  const QString target = TempPath(QStringLiteral("kept.ktpl"));
  ASSERT_EQ(label.SaveToLocation(target), "");
  const QByteArray before = ReadBytes(target);
  // Installed after the first save, which needs settings that can be written, and before the
  // failing label is built.
  objects.TemplateServices(std::make_unique<TFailingImportServices>());
  TLabelTemplate failing;
  EXPECT_EQ(failing.SaveToLocation(target), "import settings refused");
  EXPECT_EQ(ReadBytes(target), before);
  // Nothing else may remain in the folder either, such as a half-written temporary file.
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("kept.ktpl")});
}

}  // namespace
}  // namespace kp
