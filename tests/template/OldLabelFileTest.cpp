/*
 * Tests the conversion of labels in an older form into the current label model, using an archive,
 * a JSON file and small JSON texts written inline. Convert clears the shared label, parses a text
 * and hands its root object to the converter; ConvertElement wraps one element's settings in a
 * minimal root object of a chosen version, and First then reads the resulting element. Errors come
 * back as texts, with an empty text for success, so the return value has to be checked before the
 * label is read.
 */
#include "LabelFileTestSupport.h"

#include "template/OldLabelFile.h"

#include <QImage>

namespace kp {
namespace {

class OldLabelTest : public LabelFileTest {
 protected:
  // Converts an old root object given as JSON text into the (cleared) label.
  QString Convert(const QString& text) {
    // One test converts many texts into the same label, so what the last one left has to go first;
    // otherwise First() could return an element of an earlier case.
    label.Clear(false, true);
    Json value;
    QString error;
    // A text that does not parse gives the parser's message and the converter is not called, so a
    // typing error in a test's JSON shows as a non-empty result and not as a wrong label.
    if (!ParseJSONText(text, value, error)) return error;
    return ConvertOldLabelTemplate(&value, label, nullptr);
  }
  // An old label of that version with one element of those settings.
  QString ConvertElement(int version, const QString& settings) {
    // The first arg fills %1, the lowest marker, and the second fills %2. The settings go in last,
    // so a percent sign in them cannot be taken for a marker.
    return Convert(
        QStringLiteral(R"({"KestrelpadTemplate":1,"Version":%1,"Objects":[{"Object":%2}]})")
            .arg(version)
            .arg(settings));
  }
  // Dereferences without a check, so call it after a conversion that gave an empty text and at
  // least one element. Fetch it again after the next conversion, since Convert clears the label.
  TLabelElement& First() { return *label.Designs().First()->Elements().First(); }
};

TEST_F(OldLabelTest, ZippedLabelOfVersion14ConvertsWithColoursAndPictures) {
  ASSERT_EQ(label.LoadFromLocation(Fixture("old_v14.ktpz")), "");
  // The version on load is reported as 0 and not as the file's 14, while the version in memory is
  // already the program's, because upgrading is part of loading an old label.
  EXPECT_EQ(label.VersionOnLoad(), 0);
  EXPECT_EQ(label.Version(), ProgramVersionNumber());
  EXPECT_TRUE(label.Guid().isEmpty());
  // Converting and upgrading change much of the label, yet a label that was just loaded must not
  // count as modified.
  EXPECT_FALSE(label.Modified());
  ASSERT_EQ(label.Designs().Count(), 1);
  const TDesign& design = *label.Designs().First();
  EXPECT_EQ(design.Description(), "Old shelf label");
  EXPECT_TRUE(design.UseCommonPrintSettings());
  const TLabelPrintSettings& common = label.CommonPrintSettings();
  EXPECT_FLOAT_EQ(common.Height(), 36.5f);
  EXPECT_FLOAT_EQ(common.VerticalGap(), 0.5f);  // written with a decimal comma
  EXPECT_EQ(common.PrintDirection(), pdTopToBottomAndLeftToRight);
  EXPECT_EQ(common.SelectedPrinter(), "Shelf printer");

  // The unused third layer is gone; the unnamed second one is named by its position.
  ASSERT_EQ(design.Layers().Count(), 2);
  EXPECT_EQ(design.Layers().Items(1)->Name(), "2");
  EXPECT_EQ(design.Layers().Items(1)->ConditionalVisibilityFormula(), "#formula#[Promo]");

  ASSERT_EQ(design.Elements().Count(), 4);
  const TLabelElement& text = *design.Elements().Items(0);
  EXPECT_EQ(text.LayerIndex(), 1);
  EXPECT_FLOAT_EQ(text.Angle(), 270);
  EXPECT_EQ(text.Text(), "#formula#[TotalDataRecords]");  // upgraded from version 14
  EXPECT_EQ(text.TextVerticalAlignment(), taAlignBottom);
  EXPECT_EQ(text.FontColor1(), 0x0000FFu);  // the colour numbers of version 14: red
  // Colour numbers hold blue in the high byte and red in the low one, so 0x800000 is a dark blue.
  EXPECT_EQ(text.BorderColor1(), 0x800000u);
  EXPECT_EQ(text.BrushColor1(), 0xFFFFFFu);
  EXPECT_EQ(text.FontStyle(), TFontStyles(fsBold));
  EXPECT_EQ(text.FontAutoSize_MinSize(), 5);
  EXPECT_EQ(text.FontAutoSize_MaxSize(), 50);
  // Asserted and not just expected, because the size and pixel checks below need a decoded
  // picture.
  ASSERT_TRUE(text.BackgroundImage_StaticBinary().HasImage());
  const QImage picture = text.BackgroundImage_StaticBinary().GPImage();
  EXPECT_EQ(picture.size(), QSize(2, 2));
  // pixelColor takes the column and then the row, so this is the lower left pixel. QColor's
  // arguments run red, green, blue, the reverse of the label's colour numbers, so this is blue.
  EXPECT_EQ(picture.pixelColor(0, 1), QColor(0, 0, 255));

  const TLabelElement& qr = *design.Elements().Items(1);
  EXPECT_EQ(qr.ElementType(), eltBarcode);
  EXPECT_EQ(qr.BarcodeECI(), 26);
  EXPECT_EQ(qr.BarcodeOption1(), 1);  // the catalogue's default
  // Each of the two steps drops its fraction: 5.8 becomes 5, and 3.75 becomes 3. Dropping it once
  // at the end would give 5.8 x 72 / 96 = 4.36 and so 4, which this check tells apart.
  EXPECT_FLOAT_EQ(qr.FontSize(), 3);  // 10 x 20 x 12 / 7 / 59 = 5.8, then 5 x 72 / 96 = 3.75
  // A picture named but missing in the archive: no picture, no error.
  EXPECT_FALSE(design.Elements().Items(2)->BackgroundImage_StaticBinary().HasImage());
  EXPECT_EQ(design.Elements().Items(3)->BorderColor1(), 0x00FF00u);

  const TMetaLabelStructure& meta = label.MetaLabelStructure();
  EXPECT_EQ(meta.StructureType(), mtstScript);
  EXPECT_EQ(meta.Script(), "#pascal#x := GetPrintData(1);");
  EXPECT_TRUE(meta.GroupByTemplate());
  const TMetaLabelStructureElement& entry = *meta.PrimaryTemplates().First();
  EXPECT_EQ(entry.TemplateLocation(), "Other.ktpz");
  EXPECT_EQ(entry.FormulaToGetTemplateName(), "#formula#[Name]");
  EXPECT_EQ(entry.PrintQuantityFormula(), "#formula#");

  // The label hands out its import settings by their interface. The cast to a reference throws if
  // the object is of another class, so a wrong type fails the test here instead of reading foreign
  // memory.
  const auto& imported = dynamic_cast<const TStoredImportSettings&>(label.ImportSettings());
  EXPECT_EQ(imported.Settings()["Sources"][0]["Kind"], "CSV");

  // Saving writes the current form.
  const QString saved = TempPath(QStringLiteral("converted.ktpl"));
  // The second label knows nothing but the saved file, so the colour and the picture must really
  // have been written and not just be held in memory.
  ASSERT_EQ(label.SaveToLocation(saved), "");
  TLabelTemplate current;
  ASSERT_EQ(current.LoadFromLocation(saved), "");
  EXPECT_EQ(current.Designs().First()->Elements().First()->FontColor1(), 0x0000FFu);
  EXPECT_TRUE(
      current.Designs().First()->Elements().First()->BackgroundImage_StaticBinary().HasImage());
}

TEST_F(OldLabelTest, JsonLabelOfVersion15ConvertsEveryClass) {
  ASSERT_EQ(label.LoadFromLocation(Fixture("old_v15.ktpj")), "");
  const TLabelElements& elements = label.Designs().First()->Elements();
  ASSERT_EQ(elements.Count(), 7);
  const TLabelElement& ellipse = *elements.Items(0);
  EXPECT_EQ(ellipse.ElementType(), eltEllipse);
  EXPECT_EQ(ellipse.BrushColor1(), 0x00FF00u);  // "#rrggbb" from version 15
  EXPECT_EQ(ellipse.BorderColor1(), 0xFF0000u);
  EXPECT_EQ(ellipse.FontColor1(), clNone);
  EXPECT_EQ(ellipse.FontColor2(), clNone);  // missing
  EXPECT_EQ(ellipse.FontAutoSize_MinSize(), 7);
  ASSERT_TRUE(ellipse.BackgroundImage_StaticBinary().HasImage());  // Base64 in the object
  EXPECT_EQ(ellipse.BackgroundImage_StaticBinary().GPImage().pixelColor(1, 1),
            QColor(255, 255, 255));

  const TLabelElement& code = *elements.Items(1);
  EXPECT_EQ(code.ElementType(), eltBarcode);
  EXPECT_EQ(code.BarcodeECI(), 26);
  // Both steps come out whole here, so nothing is dropped, unlike the QR code of the version 14
  // label.
  EXPECT_FLOAT_EQ(code.FontSize(), 9);  // 7 x 59 x 12 / 7 / 59 = 12, then 12 x 72 / 96
  EXPECT_EQ(elements.Items(2)->ElementType(), eltArc);
  EXPECT_EQ(elements.Items(3)->ElementType(), eltPie);
  EXPECT_EQ(elements.Items(4)->ElementType(), eltRoundRectangle);
  EXPECT_EQ(elements.Items(4)->RoundingPercent(), 25);
  const TLabelElement& unknown = *elements.Items(5);
  EXPECT_EQ(unknown.ElementType(), eltPolygon);
  EXPECT_EQ(unknown.PolygonType(), posUser);
  // Visibility belongs to the single side, so the hidden one must arrive at its own index. The
  // points are counted first, as they make up the shape of this user-defined polygon.
  ASSERT_EQ(unknown.Points().Count(), 3);
  EXPECT_FALSE(unknown.Sides().Items(1)->Visible());
  // A picture that does not decode is left out.
  EXPECT_FALSE(elements.Items(6)->BackgroundImage_StaticBinary().HasImage());
  EXPECT_EQ(label.Designs().First()->Layers().Count(), 1);
}

TEST_F(OldLabelTest, MarkerAndStructureFailuresGiveTheirTexts) {
  // The converter takes the root by pointer and answers null with a text instead of reading
  // through it.
  EXPECT_EQ(ConvertOldLabelTemplate(nullptr, label, nullptr), "Invalid JSON");
  // A version and a width do not make a template; one of the marker keys has to be present.
  EXPECT_EQ(Convert(R"({"Version":15,"Width":10})"), "Not a template");
  // The presence of the key decides and not its value: null passes, and so does this second marker
  // name.
  EXPECT_EQ(Convert(R"({"OrvantaTemplate":null})"), "");
  // An entry of "Objects" has to be an object that holds its settings under "Object". A number and
  // an object with another key are told apart by their texts.
  EXPECT_EQ(Convert(R"({"KestrelpadTemplate":1,"Objects":[1]})"), "No object");
  EXPECT_EQ(Convert(R"({"KestrelpadTemplate":1,"Objects":[{"Obj":{}}]})"), "No object params");
  // No layers and no objects: one design with its default layer.
  ASSERT_EQ(Convert(R"({"KestrelpadTemplate":1})"), "");
  ASSERT_EQ(label.Designs().Count(), 1);
  EXPECT_EQ(label.Designs().First()->Layers().Count(), 1);

  // A .ktoz or .ktpz file that holds no archive gives the same text, even when it is empty, while
  // the .ktpj file below gets the JSON parser's message.
  const QString textFile = TempPath(QStringLiteral("text.ktoz"));
  WriteBytes(textFile, "not a zip at all");
  EXPECT_EQ(LoadLabelTemplateFromFile(textFile, label), "Invalid template (not a zip)");
  const QString empty = TempPath(QStringLiteral("empty.ktpz"));
  WriteBytes(empty, QByteArray());
  EXPECT_EQ(LoadLabelTemplateFromFile(empty, label), "Invalid template (not a zip)");
  // The wording for a file that does not exist is left open; it just must not look like success.
  EXPECT_FALSE(LoadLabelTemplateFromFile(TempPath(QStringLiteral("none.ktpz")), label).isEmpty());
  const QString broken = TempPath(QStringLiteral("broken.ktpj"));
  WriteBytes(broken, "{");
  // The reader's text comes first and the parser's follows with its position. The comparison stops
  // before the column number, so the parser's further wording is not pinned down.
  EXPECT_TRUE(LoadLabelTemplateFromFile(broken, label)
                  .startsWith("Error reading file. Error parsing JSON: line 1, column "));
}

TEST_F(OldLabelTest, ClassNamesMapToElementKinds) {
  struct Case {
    const char* name;
    TElementType type;
  };
  // Names are compared exactly: "qrobject" in lower case and the empty name match nothing and
  // become polygons, the same kind that "PolygonalObject" gives. Two old classes share the barcode
  // kind.
  const Case cases[] = {
      {"PolygonalObject", eltPolygon}, {"RoundRectangularObject", eltRoundRectangle},
      {"EllipticObject", eltEllipse},  {"LineObject", eltLine},
      {"PieObject", eltPie},           {"ArcObject", eltArc},
      {"QRObject", eltBarcode},        {"1DObject", eltBarcode},
      {"qrobject", eltPolygon},        {"", eltPolygon}};
  for (const Case& c : cases)
    EXPECT_EQ(OldClassToElementType(QString::fromLatin1(c.name)), c.type) << c.name;
}

TEST_F(OldLabelTest, VersionRulesOfTheOldForm) {
  // One element's settings in a given version, and the text the element must have after the
  // conversion.
  struct Case {
    int version;
    const char* settings;
    const char* text;
  };
  // Before version 12 "ScriptType" gives the marker (missing: formula); from 12 it is ignored.
  const Case scripts[] = {
      {11, R"({"Text":"x","ScriptType":1})", "#pascal#x"},
      {11, R"({"Text":"x"})", "#formula#x"},
      {11, R"({"Text":"#formula#x","ScriptType":2})", "x"},
      {12, R"({"Text":"x","ScriptType":1})", "x"},
      // The image link formula of versions below 14, marked once.
      {11, R"({"BackgroundImage_FormulaToGetImageLink":"[Img]"})", "#formula#[Img]"},
      {11, R"({"BackgroundImage_FormulaToGetImageLink":"#formula#[Img]"})", "#formula#[Img]"},
      {13, R"({"Text":"t","BackgroundImage_FormulaToGetImageLink":"#formula#"})", "t"},
  };
  // In the third row type 2 adds no marker and the one already in the text is taken off, which
  // leaves "x". In the last row the link is a bare marker without a formula, so it does not
  // replace the text "t".
  for (const Case& c : scripts) {
    ASSERT_EQ(ConvertElement(c.version, QString::fromLatin1(c.settings)), "") << c.settings;
    EXPECT_EQ(First().Text(), c.text) << c.settings;
  }
  // Colours: numbers up to version 14, texts from 15.
  ASSERT_EQ(ConvertElement(14, R"({"FontColor1":255})"), "");
  EXPECT_EQ(First().FontColor1(), 0x0000FFu);
  // The text runs red, green, blue and the number blue, green, red, so "#ff0000" here and the 255
  // of version 14 give the same 0x0000FF.
  ASSERT_EQ(ConvertElement(15, R"({"FontColor1":"#ff0000"})"), "");
  EXPECT_EQ(First().FontColor1(), 0x0000FFu);
  // ECI: the multi-language flag below version 16.
  ASSERT_EQ(ConvertElement(15, R"({"BarcodeUseMultiLangECI":true,"BarcodeECI":3})"), "");
  EXPECT_EQ(First().BarcodeECI(), 26);
  // The same settings one version later: the flag has no say any more, and the stored 3 is kept
  // instead of 26.
  ASSERT_EQ(ConvertElement(16, R"({"BarcodeUseMultiLangECI":true,"BarcodeECI":3})"), "");
  EXPECT_EQ(First().BarcodeECI(), 3);
  // The old method number becomes a flag: 1 switches dynamic loading on.
  ASSERT_EQ(ConvertElement(15, R"({"BackgroundImage_GettingMethod":1})"), "");
  EXPECT_TRUE(First().BackgroundImage_LoadDynamicImage());

  // Import settings from version 14.
  ASSERT_EQ(Convert(R"({"KestrelpadTemplate":1,"Version":13,"ExtDataList":{"k":1}})"), "");
  // At version 13 the list is passed over without an error, and the settings stay empty.
  EXPECT_TRUE(
      dynamic_cast<const TStoredImportSettings&>(label.ImportSettings()).Settings().empty());
  // The same list one version later is taken over as it stands, so "k" can be read back.
  ASSERT_EQ(Convert(R"({"KestrelpadTemplate":1,"Version":14,"ExtDataList":{"k":1}})"), "");
  EXPECT_EQ(dynamic_cast<const TStoredImportSettings&>(label.ImportSettings()).Settings()["k"], 1);
}

}  // namespace
}  // namespace kp
