// The pages that say how a data source is read and post-processed (Reading, Script,
// Recognition, Process imported data, Events), driven through their controls and checked in
// the saved import settings.
#include "gui/importsettings/SourceControlRules.h"
#include "gui/importsettings/pages/BatchPrintingPage.h"
#include "gui/importsettings/pages/DataFieldsPage.h"
#include "gui/importsettings/pages/EventsPage.h"
#include "gui/importsettings/pages/ProcessImportedDataPage.h"
#include "gui/importsettings/pages/ReadingPage.h"
#include "gui/importsettings/pages/RecognitionPage.h"
#include "gui/importsettings/pages/ScriptPage.h"
#include "pages/PagesFixture.h"

#include "barcode/AllBarcodes.h"
#include "foundation/CodePages.h"
#include "model/data/FieldTypes.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

namespace kp {
namespace {

using ReadingPageTest = test::PagesFixture;

// Checks how pages for a data source load from it and store back to it. The tests add a source,
// build a page on the shared state, call LoadControls, work the controls and compare the saved
// JSON after the store. A page works on the source that state.CurrentImportSettingsIndex names at
// that moment, so the index has to be set before each load and store. Formula and script editors
// come from the installed context, and the page's Hooks stand in for the window around it. This
// first test points the index past the end and expects seven disabled pages that change nothing.
TEST_F(ReadingPageTest, SourcePagesWithoutASourceShowNothingAndStoreNothing) {
  AddSource(Kinds().edtCSV);
  const Json before = SettingsJson();
  state.CurrentImportSettingsIndex = 1;  // past the last source
  std::vector<std::unique_ptr<TImportSettingsPage>> pages;
  pages.push_back(std::make_unique<TReadingPage>(state));
  pages.push_back(std::make_unique<TScriptPage>(state));
  pages.push_back(std::make_unique<TRecognitionPage>(state));
  pages.push_back(std::make_unique<TProcessImportedDataPage>(state));
  pages.push_back(std::make_unique<TEventsPage>(state));
  pages.push_back(std::make_unique<TDataFieldsPage>(state));
  pages.push_back(std::make_unique<TBatchPrintingPage>(state));
  for (const auto& page : pages) {
    page->LoadControls();
    page->StoreControls();
    EXPECT_FALSE(page->isEnabled()) << typeid(*page).name();
  }
  // The whole JSON is compared, so a page that fell back to the existing source 0 would be
  // noticed.
  EXPECT_EQ(SettingsJson(), before);
}

TEST_F(ReadingPageTest, DelimitersAndQuotesShowAsEntriesOrAsTyped) {
  struct Case {
    QString stored;
    int entry;
    QString shown;
  };
  // entry is the index in the drop-down list. Tab and space are shown by name, since the
  // characters themselves can't be seen, and "|" is not in the list, so the index is -1 and the
  // text appears as typed.
  const Case cases[] = {
      {";", 0, ";"}, {"\t", 1, "Tab"}, {",", 2, ","}, {" ", 3, "Space"}, {"|", -1, "|"}};
  TImportDataSource& source = AddSource(Kinds().edtCSV);
  TReadingPage page(state);
  for (const Case& c : cases) {
    source.FieldsDelimiter = c.stored;
    source.FieldsQuoteChar = QStringLiteral("''");
    page.LoadControls();
    EXPECT_EQ(page.cboxFieldsDelimiter->currentIndex(), c.entry) << c.shown.toStdString();
    EXPECT_EQ(page.cboxFieldsDelimiter->currentText(), c.shown);
    EXPECT_EQ(page.cboxFieldQuoteChar->currentIndex(), 2);
    // Emptied after loading, so the delimiter found in the JSON can only have come from the combo
    // box. For the second case the shown "Tab" has to go back as the tab character.
    source.FieldsDelimiter.clear();
    page.StoreControls();
    EXPECT_EQ(Text(SourceJson()["delimiter"]), c.stored) << c.shown.toStdString();
  }
  // A quote typed by hand goes back as typed.
  page.cboxFieldQuoteChar->setEditText(QStringLiteral("~"));
  page.StoreControls();
  EXPECT_EQ(Text(SourceJson()["quoteChar"]), QStringLiteral("~"));
}

TEST_F(ReadingPageTest, FieldLengthsTakeThePlaceOfTheQuoteCharacter) {
  AddSource(Kinds().edtCSV);
  TReadingPage page(state);
  page.LoadControls();
  page.show();
  EXPECT_TRUE(page.cboxFieldQuoteChar->isVisible());
  EXPECT_FALSE(page.edFieldLengths->isVisible());

  // Choosing this entry swaps the two boxes right away, before anything is stored.
  page.cboxFieldsDelimiter->setCurrentIndex(kFieldLengthEntry);
  EXPECT_TRUE(page.edFieldLengths->isVisible());
  EXPECT_FALSE(page.cboxFieldQuoteChar->isVisible());
  QTest::keyClicks(page.edFieldLengths, QStringLiteral(" 10,5,20 "));
  page.StoreControls();
  const Json stored = SourceJson();
  // Fixed-length fields have no stored value of their own: the delimiter holds a marker and the
  // lengths go, trimmed, where the quote character is otherwise kept. That is why only one of the
  // two boxes may be visible.
  EXPECT_EQ(Text(stored["delimiter"]), QStringLiteral("<FieldLength>"));
  EXPECT_EQ(Text(stored["quoteChar"]), QStringLiteral("10,5,20"));

  // A second page on the same source has to recognize the marker and show the stored quote text as
  // lengths, not as a quote character.
  TReadingPage reloaded(state);
  reloaded.LoadControls();
  reloaded.show();
  EXPECT_EQ(reloaded.edFieldLengths->text(), QStringLiteral("10,5,20"));
  EXPECT_TRUE(reloaded.edFieldLengths->isVisible());
  EXPECT_FALSE(reloaded.cboxFieldQuoteChar->isVisible());
  test::SaveScreenshot(reloaded, QStringLiteral("ImportSettings_Reading_FieldLengths"));
}

TEST_F(ReadingPageTest, EncodingIsStoredByTheSourcesNeed) {
  struct Case {
    const char* name;
    const TImportSettingsType* kind;
    bool isInline;
    QString typed;
    int expected;
  };
  // The kind can overrule the typed text: PDF gets the ANSI code page although utf-8 was typed,
  // and inline JSON gets 65001 although 1250 was typed. For CSV the text counts, with an unknown
  // word falling back to ANSI and an empty box to 65001.
  const Case cases[] = {
      {"PDF with UTF-8", Kinds().edtPDF, false, "utf-8", kAnsiCodePage},
      {"JSON file with UTF-8", Kinds().edtJSON, false, "utf-8", 65001},
      {"inline JSON", Kinds().edtJSON, true, "1250", 65001},
      {"CSV with UTF-16", Kinds().edtCSV, false, "utf-16", 1200},
      {"CSV with a code page", Kinds().edtCSV, false, "1250", 1250},
      {"CSV with an unknown text", Kinds().edtCSV, false, "latin", kAnsiCodePage},
      {"CSV with nothing", Kinds().edtCSV, false, "", 65001},
  };
  for (const Case& c : cases) {
    // Emptying the list makes the new source number 0 again, which is the one SourceJson() reads
    // by default. Without it the checks would go on reading the source of the first case.
    settings->Items.clear();
    AddSource(c.kind, c.isInline);
    TReadingPage page(state);
    page.LoadControls();
    // Typed after LoadControls, because loading fills the box from the source and would overwrite
    // it.
    page.cboxSourceEncoding->setEditText(c.typed);
    page.StoreControls();
    // The expected number goes through the same conversion to text as saved encodings do, so the
    // table can hold plain code page numbers.
    EXPECT_EQ(Text(SourceJson()["encoding"]), EncodingToStr(c.expected, false)) << c.name;
  }
  // The "Default" link puts in the ANSI code page.
  TReadingPage page(state);
  // The source of the last case, a CSV file, is still the current one here.
  page.LoadControls();
  auto* link = page.findChild<QLabel*>(QStringLiteral("LinkLabel4"));
  // Ends the test when the label is not found, before the pointer is used.
  ASSERT_NE(link, nullptr);
  // Emitting the label's signal does what a click on the link would, without having to find the
  // link's place in the text.
  link->linkActivated(QStringLiteral("default"));
  EXPECT_EQ(page.cboxSourceEncoding->currentText(), AnsiCodePageText());
}

TEST_F(ReadingPageTest, ShowsTheRowsOfTheSourceKind) {
  struct Case {
    const char* name;
    const TImportSettingsType* kind;
    bool delimiter, encoding, headers, autoDetect, excelFormatting, arrayName;
  };
  // The columns follow the fields of Case. The clipboard differs from a CSV file in two of them:
  // it has a delimiter but neither an encoding nor the last row detection.
  const Case cases[] = {
      {"CSV", Kinds().edtCSV, true, true, true, true, false, false},
      {"workbook", Kinds().edtOffice, false, false, true, true, true, false},
      {"JSON", Kinds().edtJSON, false, true, false, false, false, true},
      {"clipboard", Kinds().edtClipboard, true, false, true, false, false, false},
  };
  for (const Case& c : cases) {
    settings->Items.clear();
    AddSource(c.kind);
    TReadingPage page(state);
    page.LoadControls();
    // isVisible() is true only when the parents are shown too, so without this call each row would
    // read as hidden.
    page.show();
    EXPECT_EQ(page.cboxFieldsDelimiter->isVisible(), c.delimiter) << c.name;
    EXPECT_EQ(page.cboxSourceEncoding->isVisible(), c.encoding) << c.name;
    EXPECT_EQ(page.sedHeadersRow->isVisible(), c.headers) << c.name;
    EXPECT_EQ(page.chbAutoDetectLastRowBasedOnEmptyFields->isVisible(), c.autoDetect) << c.name;
    EXPECT_EQ(page.chboxDoNotUseExcelFormatting->isVisible(), c.excelFormatting) << c.name;
    EXPECT_EQ(page.edPrintDataArrayName->isVisible(), c.arrayName) << c.name;
    // Kinds are compared by pointer, as each is a single shared object. The clipboard case gets no
    // picture.
    if (c.kind == Kinds().edtCSV) Picture(page, QStringLiteral("ImportSettings_Reading_CSV"));
    if (c.kind == Kinds().edtJSON) Picture(page, QStringLiteral("ImportSettings_Reading_JSON"));
    if (c.kind == Kinds().edtOffice)
      Picture(page, QStringLiteral("ImportSettings_Reading_Workbook"));
  }
}

TEST_F(ReadingPageTest, StoresRowsFormattingAndArrayNameAndLoadsThemBack) {
  AddSource(Kinds().edtJSON);
  TReadingPage page(state);
  page.LoadControls();
  // The JSON kind hides the header row and the last row detection, as the test above shows, yet
  // their values are still stored and loaded. Hiding a control must therefore not reset it.
  page.sedHeadersRow->setValue(0);
  page.sedDataFirstRow->setValue(3);
  page.sedDataLastRow->setValue(40);
  // One click turns the box off, so it was on after loading; the saved value below must be false.
  QTest::mouseClick(page.chbAutoDetectLastRowBasedOnEmptyFields, Qt::LeftButton);
  QTest::keyClicks(page.edPrintDataArrayName, QStringLiteral("  items "));
  page.StoreControls();
  const Json stored = SourceJson();
  EXPECT_EQ(stored["headersRow"].get<int>(), 0);
  EXPECT_EQ(stored["dataFirstRow"].get<int>(), 3);
  EXPECT_EQ(stored["dataLastRow"].get<int>(), 40);
  EXPECT_FALSE(stored["autoDetectLastRowBasedOnEmptyFields"].get<bool>());
  EXPECT_EQ(Text(stored["printDataArrayName"]), QStringLiteral("items"));
  // A JSON source has no delimiter, and storing the page must not give it one from the hidden
  // combo box.
  EXPECT_EQ(Text(stored["delimiter"]), QString());

  // This page works on settings read back from the JSON, so the values below have been through
  // both saving and loading.
  TReadingPage reloaded(Reloaded());
  reloaded.LoadControls();
  EXPECT_EQ(reloaded.sedDataFirstRow->value(), 3);
  EXPECT_EQ(reloaded.sedDataLastRow->value(), 40);
  EXPECT_EQ(reloaded.sedHeadersRow->value(), 0);
  EXPECT_FALSE(reloaded.chbAutoDetectLastRowBasedOnEmptyFields->isChecked());
  EXPECT_EQ(reloaded.edPrintDataArrayName->text(), QStringLiteral("items"));
}

using SourceProcessingPagesTest = test::PagesFixture;

TEST_F(SourceProcessingPagesTest, EachPdfSourceKeepsItsOwnBarcodeType) {
  const TAllBarcodes& barcodes = *AllBarcodesForRecognition();
  // The test picks entries 0 and 1 and reads items[0] and items[1], so with fewer than two types
  // it stops here.
  ASSERT_GE(barcodes.Count(), 2);
  AddSource(Kinds().edtPDF);
  AddSource(Kinds().edtPDF);
  AddSource(Kinds().edtCSV);
  TRecognitionPage page(state);
  // One page serves both sources. The load after each switch and the store before the next one
  // keep the choice for source 1 from landing in source 0.
  for (int index : {0, 1}) {
    state.CurrentImportSettingsIndex = index;
    page.LoadControls();
    page.cboxRecognition_BarcodeType->setCurrentIndex(index);
    page.StoreControls();
  }
  state.CurrentImportSettingsIndex = 2;
  page.LoadControls();
  page.cboxRecognition_BarcodeType->setCurrentIndex(1);
  page.StoreControls();  // not a PDF source: nothing stored
  // Read once after all three stores, so an overwrite of an earlier source by a later store would
  // show.
  const Json stored = SettingsJson()["dataSources"];
  EXPECT_EQ(stored[0]["recognitionBarcodeType"].get<int>(), barcodes.items[0].BarcodeType);
  EXPECT_EQ(stored[1]["recognitionBarcodeType"].get<int>(), barcodes.items[1].BarcodeType);
  EXPECT_EQ(stored[2]["recognitionBarcodeType"].get<int>(), 0);
  // The page last showed entry 1, so the caption of entry 0 can only appear if loading takes it
  // from source 0 again.
  state.CurrentImportSettingsIndex = 0;
  page.LoadControls();
  EXPECT_EQ(page.cboxRecognition_BarcodeType->currentText(), barcodes.items[0].BarcodeCaption);
  Picture(page, QStringLiteral("ImportSettings_Recognition"));
}

TEST_F(SourceProcessingPagesTest, FilterFormulaReachesTheSourceOnStoreAndCancelKeepsIt) {
  TImportDataSource& source = AddSource(Kinds().edtCSV);
  source.LoadFilterFormula = QStringLiteral("  #formula#[a] > 1 ");
  // One answer per opened editor: the first click accepts the new formula, the second cancels.
  QList<bool> answers = {true, false};
  InstallImportSettingsContext(test::PageEditors(
      [&](QString& formula, const TDataRec*, QWidget*) {
        if (!answers.takeFirst()) return false;
        formula = QStringLiteral("#formula#[price] > 10");
        return true;
      },
      {}, {}, {}));
  TProcessImportedDataPage page(state);
  page.LoadControls();
  EXPECT_EQ(page.btnImportFilterFormula->text(), QStringLiteral("Change formula"));
  EXPECT_TRUE(page.chboxImport_StringTriming->isChecked());
  QTest::mouseClick(page.btnImportFilterFormula, Qt::LeftButton);
  // The accepted formula is held by the page until StoreControls. The source keeps its old text to
  // the letter, outer spaces included.
  EXPECT_EQ(source.LoadFilterFormula, QStringLiteral("  #formula#[a] > 1 "));  // not yet
  QTest::mouseClick(page.btnImportFilterFormula, Qt::LeftButton);              // cancelled
  QTest::mouseClick(page.chboxImport_StringTriming, Qt::LeftButton);
  page.StoreControls();
  // The cancelled second edit must not undo the first, so the formula accepted there is the one
  // stored.
  const Json stored = SourceJson();
  EXPECT_EQ(Text(stored["importFilterFormula"]), QStringLiteral("#formula#[price] > 10"));
  EXPECT_FALSE(stored["stringTriming"].get<bool>());

  // Loading again has to drop the formula the page still holds, or the button would go on offering
  // a change.
  source.LoadFilterFormula.clear();
  page.LoadControls();
  EXPECT_EQ(page.btnImportFilterFormula->text(), QStringLiteral("Set formula"));
  Picture(page, QStringLiteral("ImportSettings_ProcessImportedData"));
}

TEST_F(SourceProcessingPagesTest, ScriptEditorAppliesTheSourcesScriptThroughTheWindow) {
  TImportDataSource& source = AddSource(Kinds().edtScript);
  source.Script = QStringLiteral("#pascal#begin end.");
  // Editor and hooks write to one list, so it shows their order as well as their number.
  QStringList calls;
  InstallImportSettingsContext(test::PageEditors({},
                                                 [&](TScriptEdit& edit, QWidget*) {
                                                   calls << QStringLiteral("edit ") + edit.Script;
                                                   // A script source may take its script from an
                                                   // external file; the after-import script in the next
                                                   // test may not.
                                                   EXPECT_TRUE(edit.ExternalAllowed);
                                                   edit.Script = QStringLiteral("#javascript#1;");
                                                   edit.UseExternalScript = true;
                                                   edit.ScriptLocation =
                                                       QStringLiteral("/tmp/make.js");
                                                   return true;
                                                 },
                                                 {}, {}));
  TScriptPage page(state);
  page.Hooks.StoreAll = [&] { calls << QStringLiteral("store"); };
  page.Hooks.Apply = [&] { calls << QStringLiteral("apply"); };
  page.LoadControls();
  EXPECT_EQ(page.btnEditScript->text(), QStringLiteral("Edit script"));
  QTest::mouseClick(page.btnEditScript, Qt::LeftButton);
  // The pages are stored before the editor opens, so it starts from current values, and the window
  // applies the settings only after the editor returned true.
  EXPECT_EQ(calls, (QStringList{"store", "edit #pascal#begin end.", "apply"}));
  // The hooks here only log and the test never calls StoreControls, so the click itself has
  // written the script, the file switch and the path to the source.
  const Json stored = SourceJson();
  EXPECT_EQ(Text(stored["script"]), QStringLiteral("#javascript#1;"));
  EXPECT_TRUE(stored["scriptUseFromFile"].get<bool>());
  EXPECT_EQ(Text(stored["scriptFilePath"]), QStringLiteral("/tmp/make.js"));
  Picture(page, QStringLiteral("ImportSettings_Script"));
}

TEST_F(SourceProcessingPagesTest, AfterImportScriptIsTheSourcesOwnTextAndReloadsThePages) {
  AddSource(Kinds().edtCSV);
  QStringList calls;
  // Captured by reference as the editor's result, so the same editor cancels on the first click
  // and accepts on the second.
  bool apply = false;
  InstallImportSettingsContext(test::PageEditors({},
                                                 [&](TScriptEdit& edit, QWidget*) {
                                                   calls << QStringLiteral("edit");
                                                   EXPECT_FALSE(edit.ExternalAllowed);
                                                   // Written even when the editor is then cancelled, so
                                                   // the check after the first click proves that the
                                                   // page discards the changed text.
                                                   edit.Script =
                                                       QStringLiteral("#pascal#ShowMessage('x');");
                                                   return apply;
                                                 },
                                                 {}, {}));
  TEventsPage page(state);
  page.Hooks.StoreAll = [&] { calls << QStringLiteral("store"); };
  page.Hooks.LoadAll = [&](bool tabs) { calls << QStringLiteral("load %1").arg(tabs); };
  page.LoadControls();
  // The saved text is compared with this one, so the test doesn't depend on what a new source
  // starts with.
  const QString before = Text(SourceJson()["onAfterImportScript"]);
  QTest::mouseClick(page.btnOnAfterImport_EditScript, Qt::LeftButton);  // cancelled
  EXPECT_EQ(Text(SourceJson()["onAfterImportScript"]), before);
  apply = true;
  QTest::mouseClick(page.btnOnAfterImport_EditScript, Qt::LeftButton);
  // The cancelled click leaves store and edit only; the accepted one adds the reload. "load 0"
  // means LoadAll was called with false.
  EXPECT_EQ(calls, (QStringList{"store", "edit", "store", "edit", "load 0"}));
  EXPECT_EQ(Text(SourceJson()["onAfterImportScript"]), QStringLiteral("#pascal#ShowMessage('x');"));
  // The LoadAll hook only logs, so the page has to be loaded here before its picture can show the
  // new script.
  page.LoadControls();
  Picture(page, QStringLiteral("ImportSettings_Events"));
}

}  // namespace
}  // namespace kp
