/*
 * Tests the upgrade of labels from older versions to version 2613, which goes step by step in
 * ascending order. A test sets a version on the shared label, adds elements with old content, runs
 * the upgrade and checks the result; Upgraded does this for one element's text. Later steps work
 * on what earlier ones left, so the starting version decides which conversions a text goes
 * through. The last test lets a step fail and checks what remains in the label.
 */
#include "LabelFileTestSupport.h"

#include "template/TemplateUpgrade.h"

#include <functional>

namespace kp {
namespace {

class UpgradeTest : public LabelFileTest {
 protected:
  // An element of the first design with that text, in a label of that version.
  TLabelElement& Element(int version, const QString& text, TElementType type = eltPolygon) {
    // The upgrade picks its steps by this number, so the text added below counts as written by
    // that version.
    label.SetVersion(version);
    TLabelElement* element = AddElement(*label.Designs().First(), type);
    element->SetText(text);
    return *element;
  }
  QString Upgraded(int version, const QString& text) {
    TLabelElement& element = Element(version, text);
    EXPECT_EQ(UpgradeLabelTemplate(label), "");
    // Reads through the reference taken before the upgrade, which relies on elements being changed
    // in place and not replaced.
    return element.Text();
  }
};

TEST_F(UpgradeTest, CurrentLabelsAreLeftAlone) {
  // Both values would change in an older label: the name would be replaced, and an indent of 96
  // would become 25.4.
  TLabelElement& element = Element(2613, QStringLiteral("#formula#[ProductCount]"));
  element.SetTextParagraphIndent(96);
  EXPECT_EQ(UpgradeLabelTemplate(label), "");
  EXPECT_EQ(label.Version(), 2613);
  EXPECT_EQ(element.Text(), "#formula#[ProductCount]");
  EXPECT_FLOAT_EQ(element.TextParagraphIndent(), 96);
  // Running it again changes nothing either.
  label.SetVersion(0);
  // The first run stamps the current version, so the second must find nothing left to do.
  // Comparing the whole JSON also catches changes that no single check looks at.
  EXPECT_EQ(UpgradeLabelTemplate(label), "");
  const QString once = label.ToJSON();
  EXPECT_EQ(UpgradeLabelTemplate(label), "");
  EXPECT_EQ(label.ToJSON(), once);
}

TEST_F(UpgradeTest, BuiltInNamesAreRenamedStepByStep) {
  struct Case {
    int version;
    const char* text;
    const char* upgraded;
  };
  // The marker decides the delimiters: a formula's names stand in brackets, a script's in quotes.
  // The first row passes several steps from version 13, and "productlabelcounter" is found
  // although it is in lower case.
  const Case cases[] = {
      // Step 14 renames plainly, then 1501 and 2613 rename delimited names.
      {13, "#formula#[ProductCount]", "#formula#[TotalDataRecords]"},
      {13, "#formula#[productlabelcounter]", "#formula#[LabelCounterPerRecord]"},
      {13, "#formula#[ProductCounter]", "#formula#[DataRecordCounter]"},
      {1500, "#formula#[DataRecordLabelCounter]+[LabelCount]",
       "#formula#[LabelCounterPerRecord]+[TotalLabels]"},
      {1500, "#pascal#GetFieldValue('DataRecordLabelCounter')",
       "#pascal#GetFieldValue('LabelCounterPerRecord')"},
      {1500, "#javascript#x('PageLabelCount')", "#javascript#x('TotalLabelsPerPage')"},
      // A name in the wrong delimiters, and texts with formulas, are not renamed.
      {1500, "#formula#'LabelCount'", "#formula#'LabelCount'"},
      {1500, "#textWithFormulas#{[LabelCount]}", "#textWithFormulas#{[LabelCount]}"},
      {2612, "#formula#[DataRecordsCounterDec]", "#formula#[DataRecordCounterDec]"},
  };
  for (const Case& c : cases) {
    // Removes the element of the row before. Element() asks for the first design right after this,
    // so clearing has to leave one in place.
    label.Designs().Clear(false);
    EXPECT_EQ(Upgraded(c.version, QString::fromLatin1(c.text)), c.upgraded) << c.text;
    // The version is stamped even where no name was replaced.
    EXPECT_EQ(label.Version(), 2613) << c.text;
  }
}

TEST_F(UpgradeTest, OldLengthsMarkersAndBarcodeTextSizesAreConverted) {
  TDesign& design = *label.Designs().First();
  label.SetVersion(0);
  design.SetPrinterScript(QStringLiteral("^XA"));
  design.Layers().First()->SetConditionalVisibilityFormula(QStringLiteral("[Show]"));
  TLabelElement* text = AddElement(design);
  text->SetTextParagraphIndent(96);
  text->SetConditionalVisibilityFormula(QString());
  TLabelElement* image = AddElement(design);
  image->SetBackgroundImage_LoadDynamicImage(true);
  TLabelElement* keptImage = AddElement(design);
  keptImage->SetBackgroundImage_LoadDynamicImage(true);
  keptImage->SetText(QStringLiteral("[Picture]"));
  TLabelElement* barcode = AddElement(design, eltBarcode);
  barcode->SetFontSize(10);
  barcode->SetWidth(50);
  barcode->SetTextMargins({1, 2, 3, 4});
  ASSERT_EQ(UpgradeLabelTemplate(label), "");

  EXPECT_NEAR(text->TextParagraphIndent(), 25.4, 1e-4);  // 96 pixels at 96 dpi
  EXPECT_EQ(design.PrinterScript(), "#formula#^XA");
  EXPECT_EQ(design.Layers().First()->ConditionalVisibilityFormula(), "#formula#[Show]");
  // An empty formula gets the marker too, so the result is never an empty text here.
  EXPECT_EQ(text->ConditionalVisibilityFormula(), "#formula#");
  // The default formulas carry their marker already and do not get a second one.
  EXPECT_EQ(image->ConditionalVisibilityFormula(), "#formula#");
  EXPECT_EQ(image->Barcode2DComponentData(), "#formula#");
  // A dynamic image without a text gets the default image formula. One that has a text keeps it,
  // and as the next check shows, without a marker being added.
  EXPECT_EQ(image->Text(), "#formula#[ProductImage]");
  EXPECT_EQ(keptImage->Text(), "[Picture]");
  // 10 x 50 x 12 / 7 / 59 = 14.5 gives 14; then 14 x 72 / 96 = 10.5 gives 10.
  EXPECT_FLOAT_EQ(barcode->FontSize(), 10);
  EXPECT_EQ(barcode->TextVerticalAlignment(), taAlignTop);
  // Of the four margins just the second changes, from 2 to 10.
  EXPECT_EQ(barcode->TextMargins(), (TRectF{1, 10, 3, 4}));

  // From version 16 just the second font step is left: 14 x 72 / 96 = 10.5 gives 10. With the
  // first step as well it would be 20 and then 15. The elements added earlier are still in the
  // label and pass the later steps again, so only the new one is checked.
  TLabelElement& later = Element(16, QString(), eltBarcode);
  later.SetFontSize(14);
  later.SetWidth(50);
  ASSERT_EQ(UpgradeLabelTemplate(label), "");
  EXPECT_FLOAT_EQ(later.FontSize(), 10);
}

TEST_F(UpgradeTest, OldFormattingCallsOfScriptsAreRewritten) {
  struct Case {
    int version;
    const char* script;
    const char* converted;
  };
  // The order of the renames matters: "format" has to become "sprintf" before "formatEx" becomes
  // "format", or b's call would end as "sprintf" too. At version 2603 a lone "format" is kept, but
  // next to a "formatEx" in the same script it is rewritten. Texts with the formula marker are
  // left as they are.
  const Case cases[] = {
      {2600, "#pascal#s := Format('%d items', [n]);", "#pascal#s := SPrintF('%d items', [n]);"},
      {2600, "#pascal#s := Format(x, 'y');", "#pascal#s := Format(x, 'y', '');"},
      {2600, "#pascal#s := FormatEx(x, 'y');", "#pascal#s := Format(x, 'y', '');"},
      {2600, "#pascal#s := FormatPascal(a);", "#pascal#s := SPrintF(a);"},
      {2600, "#pascal#s := format(a);", "#pascal#s := format(a);"},  // no "Format" at all
      {2600, "#javascript#a.format(1); b.formatEx(2);", "#javascript#a.sprintf(1); b.format(2);"},
      {2603, "#javascript#a.format(1);", "#javascript#a.format(1);"},
      {2603, "#javascript#a.format(1); b.formatEx(2);", "#javascript#a.sprintf(1); b.format(2);"},
      {2603, "#javascript#a.formatPascal(1);", "#javascript#a.sprintf(1);"},
      {2600, "#formula#Format(1)", "#formula#Format(1)"},
  };
  for (const Case& c : cases) {
    label.Designs().Clear(false);
    EXPECT_EQ(Upgraded(c.version, QString::fromLatin1(c.script)), c.converted) << c.script;
  }
  // The label's and the designs' scripts are rewritten too.
  label.Designs().Clear(false);
  label.SetVersion(2600);
  // Each script is converted by its own marker, so JavaScript and Pascal can stand side by side in
  // one label.
  label.SetOnPrintPrepareScript(QStringLiteral("#javascript#x.format(1)"));
  label.Designs().First()->SetOnAfterPrintScript(QStringLiteral("#pascal#FormatPascal(1)"));
  ASSERT_EQ(UpgradeLabelTemplate(label), "");
  EXPECT_EQ(label.OnPrintPrepareScript(), "#javascript#x.sprintf(1)");
  EXPECT_EQ(label.Designs().First()->OnAfterPrintScript(), "#pascal#SPrintF(1)");
}

// Import settings whose scripts cannot be converted.
class TBrokenImportSettings : public TStoredImportSettings {
 public:
  using TStoredImportSettings::TStoredImportSettings;
  void ConvertAfterImportScripts(const std::function<QString(const QString&)>& convert) override {
    (void)convert;
    // This message has to come back at the end of the upgrade's error text.
    throw TException(QStringLiteral("data source broken"));
  }
};

// Differs from the plain services just in the import settings it creates, which puts the failure
// into a label without changing the label itself.
class TBrokenImportServices : public TPlainTemplateServices {
 public:
  std::unique_ptr<ILabelImportSettings> CreateImportSettings(TLabelTemplate* owner) const override {
    return std::make_unique<TBrokenImportSettings>(owner);
  }
};

TEST_F(UpgradeTest, FailedStepIsReportedAndTheVersionNotStamped) {
  // Set before the label is created, so that it gets its import settings from these services
  // whenever it asks for them.
  objects.TemplateServices(std::make_unique<TBrokenImportServices>());
  TLabelTemplate broken;
  const QString text = ElementLabelText(1400, R"({"text":"#formula#[LabelCount]"})");
  const QString error = LabelTemplateFromJSONText(text, broken);
  // The exception does not leave the upgrade but turns into a text that names the last version
  // reached, 1501 after a start at 1400.
  EXPECT_EQ(error, "Error upgrading the label beyond version 1501: data source broken");
  // The steps before the failure stay done; the program's version is not stamped.
  EXPECT_EQ(broken.Version(), 1501);
  // The rename belongs to step 1501, which was complete before the import settings threw.
  EXPECT_EQ(broken.Designs().First()->Elements().First()->Text(), "#formula#[TotalLabels]");
}

}  // namespace
}  // namespace kp
