// The barcode, image, shape, serial number, record details and form control pages inside the
// element property dialog: controls set as a user would, the dialog applied, and the label's
// saved JSON checked; the barcode preview read back with zxing.
#include "barcode/AllBarcodes.h"
#include "barcode/AllEci.h"
#include "barcode/BarcodeTypes.h"
#include "foundation/Fonts.h"
#include "foundation/UserInteraction.h"
#include "gui/designer/propertydialog/DataSourcePage.h"
#include "gui/designer/propertydialog/ElementProperties.h"
#include "gui/designer/propertydialog/ElementPropertyPage.h"
#include "gui/designer/propertypages/BarcodePage.h"
#include "gui/designer/propertypages/BarcodePreview.h"
#include "gui/designer/propertypages/BorderPage.h"
#include "gui/designer/propertypages/ColorSwatch.h"
#include "gui/designer/propertypages/CounterSettingsPage.h"
#include "gui/designer/propertypages/FormControlPage.h"
#include "gui/designer/propertypages/ImagePage.h"
#include "gui/designer/propertypages/ShapePage.h"
#include "model/data/AllFieldsMain.h"
#include "model/settings/UnitOfLength.h"
#include "render/VisualDesign.h"
#include "render/VisualLabel.h"
#include "render/VisualLabelElement.h"
#include "render/VisualLabelElements.h"
#include "support/BarcodeReading.h"
#include "support/PlainLabel.h"
#include "support/Screenshot.h"
#include "support/TestCoreObjects.h"
#include "template/Design.h"
#include "template/LabelElement.h"
#include "template/LabelElements.h"
#include "template/LabelImage.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace kp {
namespace {

// Tests the property pages through the real element dialog, working its controls by object name or
// through the pages' accessors. The fixture builds a label in millimetres, Add puts elements on
// it, and Open makes a dialog for one or several of them. After Apply the tests mostly look at the
// label's JSON, fetched by Stored, so what they check is what a label file would hold. Questions
// and file dialogs end in a recording interaction instead of a window.
const QString kPagesFont = QStringLiteral("Liberation Sans");

// Looks a control up by class and object name anywhere below the root, on pages that are not
// showing too. A missing one is reported with ADD_FAILURE, because ASSERT macros cannot be used in
// a function that returns a value.
template <class TWidget>
TWidget* Control(const QWidget& root, const char* name) {
  auto* widget = root.findChild<TWidget*>(QLatin1String(name));
  if (widget == nullptr) ADD_FAILURE() << "no control " << name;
  return widget;
}

// Records every question; file dialogs answer with the file the test names.
class TRecordingInteraction : public THeadlessUserInteraction {
 public:
  // Confirms each question at once; the tests read the kept texts to see which message the user
  // would have got.
  int ExecuteQuestion(std::unique_ptr<TQRecord>& record) override {
    Questions.append(record->Txt);
    return mrOk;
  }
  // An empty SaveAs plays a user who cancels, any other value one who picked that file. The
  // suggested name and the filter are recorded together, so a test can check which file type was
  // offered.
  int SelectFileToSave(const QString&, const QString& fileName, const QString& filter,
                       const QString&, const QString&, TWindowHandle, QString& chosen) override {
    SaveRequests.append(fileName + u' ' + filter);
    chosen = SaveAs;
    return SaveAs.isEmpty() ? mrCancel : mrOk;
  }
  QStringList Questions;
  QStringList SaveRequests;
  QString SaveAs;
};

// Holds the label and the recording interaction, and has the helpers that take an element from
// creation through the dialog to its stored JSON.
class ElementPagesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetDefaultFontName(kPagesFont);
    SetDefaultFontFamily(kPagesFont);
    auto interaction = std::make_unique<TRecordingInteraction>();
    // Taken before the move; the core objects own the interaction from the next line on.
    user = interaction.get();
    objects.UserInteraction(std::move(interaction));
    // Fixes the unit, so that lengths typed into the dialogs do not depend on a default setting.
    objects.Settings().UserSettings.UnitOfLengthClass.SetUnitOfLength(uolMM);
    // This call and the two after it are made for their effect, as the returned references are not
    // used here.
    objects.Fields();
    objects.Barcodes();
    objects.Eci();
    label = std::make_unique<TVisualLabel>();
    test::SetOneLabelPerPage(label->Designs().First()->ActualPrintSettings(), 80, 50);
    label->CreateVisualDesigns();
  }

  // Creates the template element in the design's source first, then the visual element that refers
  // to it. Both are owned by the design, and the caller gets a plain pointer that lasts as long as
  // the label keeps the element.
  TVisualLabelElement* Add(TElementType type) {
    TVisualDesign& design = *label->GetDesign();
    auto element = test::NewPlainElement(*design.Source, type, 5, 5, 40, 20, kPagesFont);
    TLabelElement* added = design.Source->Elements().Add(std::move(element));
    return design.VisualElements->Add(std::make_unique<TVisualLabelElement>(added, &design, false));
  }
  TVisualLabelElement* AddBarcode(int type) {
    TVisualLabelElement* element = Add(eltBarcode);
    element->Source()->SetBarcodeType(type);
    // The content is a formula, not a printable value, so the preview tests type a literal value
    // into the sample field.
    element->Source()->SetText(QStringLiteral("#formula#[Code]"));
    return element;
  }

  // With no selection given, the element is the only one selected. A test for several elements
  // passes the list, and the first argument is then the focused one.
  std::unique_ptr<TElementProperties> Open(TVisualLabelElement* element,
                                           std::vector<TVisualLabelElement*> selection = {}) {
    if (selection.empty()) selection = {element};
    return std::make_unique<TElementProperties>(selection, element, essNormal, nullptr, false);
  }
  // The dialog shown on the page, so that its widgets have their sizes.
  static void ShowOn(TElementProperties& dialog, const char* page) {
    dialog.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    // Showing comes first and the page change second; the events processed at the end let pending
    // layout and paint work run before a test takes sizes or pictures.
    EXPECT_TRUE(dialog.ShowPage(QString::fromLatin1(page)));
    QApplication::processEvents();
  }
  template <class TPage>
  static TPage* PageOf(TElementProperties& dialog, const char* id) {
    // A missing page and a page of another class both give null here, which the next line reports
    // together with the page's id.
    auto* page = dynamic_cast<TPage*>(dialog.Page(QString::fromLatin1(id)));
    EXPECT_NE(page, nullptr) << id;
    return page;
  }
  static TBarcodePage* Barcode(TElementProperties& d) {
    return PageOf<TBarcodePage>(d, PropertyPageIds::Barcode);
  }

  // The element's object as the label file stores it.
  nlohmann::json Stored(const TVisualLabelElement* element) const {
    // Goes through the whole label's JSON and not through the element's getters, so a value that
    // is set but not saved is noticed.
    const auto file = nlohmann::json::parse(label->ToJSON().toStdString());
    // Searched by ID, as a test may have added several elements. The match is returned by value
    // because the parsed file ends with this function.
    for (const auto& e : file.at("designs").at(0).at("elements"))
      if (e.at("id") == element->Source()->ID()) return e;
    ADD_FAILURE() << "no element";
    // A null value: reading a key from it with at() throws, so the test stops there as well.
    return {};
  }

  // Declared before the label, so the core objects are still there while the label is destroyed.
  test::TTestCoreObjects objects;
  TRecordingInteraction* user = nullptr;
  std::unique_ptr<TVisualLabel> label;
};

// The symbology chosen in the grid, as a click there and the type timer do it.
void Choose(TBarcodePage& page, int type) {
  // A failed assertion leaves only this helper, which then skips the notification below; the
  // calling test goes on.
  ASSERT_TRUE(page.SelectBarcodeType(type)) << type;
  // Called directly, so that the tests do not have to wait for the timer.
  page.BarcodeTypeChosen();
}

// Runs one dialog through several symbologies and reads each preview picture back with a barcode
// reader, which shows that the drawn code is complete and holds the right value.
TEST_F(ElementPagesTest, BarcodePreviewIsDrawnAsPrintedAndDecodesToTheSample) {
  struct Case {
    int type;
    bool gs1;
    const char* sample;
    const char* decoded;
  };
  // The EAN sample already includes its check digit: the weighted sum of the first twelve digits
  // is 17 + 3 x 22 = 83, and 7 makes it 90. The GS1 sample is typed with brackets around the
  // identifiers 01 and 17, which are not part of the encoded data, so the expected text lacks
  // them.
  const Case cases[] = {
      {13, false, "5901234123457", "5901234123457"},                              // EAN-13
      {20, false, "KP-2024-0042", "KP-2024-0042"},                                // Code 128
      {58, false, "https://example.org/kp?id=7", "https://example.org/kp?id=7"},  // QR Code
      {71, true, "(01)09506000134352(17)251231", "010950600013435217251231"},     // GS1 DataMatrix
  };
  TVisualLabelElement* element = AddBarcode(20);
  auto dialog = Open(element);
  ShowOn(*dialog, PropertyPageIds::Barcode);
  TBarcodePage* page = Barcode(*dialog);
  for (const Case& c : cases) {
    Choose(*page, c.type);
    // A click toggles, so it is made only when the box is still off.
    if (c.gs1 && !page->GS1Mode()->isChecked()) page->GS1Mode()->click();
    page->SampleEdit()->setText(QString::fromLatin1(c.sample));
    // Draws at once, so the picture checked next belongs to the sample just typed.
    page->DrawBarcodePreview();
    EXPECT_TRUE(page->Preview()->Error().isEmpty())
        << c.type << page->Preview()->Error().toStdString();
    EXPECT_EQ(test::ReadBarcodeText(page->Preview()->Image()), c.decoded) << c.type;
    if (c.type == 58) test::SaveScreenshot(*dialog, QStringLiteral("ElementPages_BarcodeQR"));
  }
  // An empty sample field draws the symbology's own sample.
  page->SampleEdit()->clear();
  page->DrawBarcodePreview();
  EXPECT_NE(test::ReadBarcodeText(page->Preview()->Image()), "<none>");
}

// Follows the options through several changes of symbology within one dialog, with an Apply in
// between, to show which values come from the catalogue and which from the element.
TEST_F(ElementPagesTest, BarcodeApplyWritesTheSymbologyAndItsDefaults) {
  const TAllBarcodes& catalogue = objects.Barcodes();
  const TBarcode* qr = catalogue.GetBarcodeByBarcodeType(58);
  ASSERT_NE(qr, nullptr);
  TVisualLabelElement* element = AddBarcode(20);
  // Set before the dialog opens, so the element brings an option value of its own that must not
  // show up as the choice for QR.
  element->Source()->SetBarcodeOption1(-1);
  auto dialog = Open(element);
  TBarcodePage* page = Barcode(*dialog);
  Choose(*page, 58);
  // Asks isHidden and not isVisible: this dialog is never shown, so isVisible would be false for
  // every control, while isHidden tells what the page itself has hidden.
  EXPECT_FALSE(page->OptionPanel(0)->isHidden()) << "QR has an error correction level";
  // Values and ValueCaptions run in parallel, so the default's position in the first gives the
  // text to expect from the second.
  EXPECT_EQ(
      page->OptionBox(0)->currentText(),
      qr->Options[0].ValueCaptions.value(qr->Options[0].Values.indexOf(qr->Options[0].DefValue)));
  // The box lists the values in catalogue order, so its last entry has to be stored as the last of
  // Values.
  page->OptionBox(0)->setCurrentIndex(page->OptionBox(0)->count() - 1);
  page->ShowText()->setChecked(false);
  // Found by the number attached to the entry, not by its position in the list; the same number is
  // expected in the JSON.
  page->EciBox()->setCurrentIndex(page->EciBox()->findData(26));
  ASSERT_TRUE(dialog->Apply());
  nlohmann::json barcode = Stored(element).at("barcode");
  EXPECT_EQ(barcode.at("type"), 58);
  EXPECT_EQ(barcode.at("option1"), qr->Options[0].Values.last());
  EXPECT_EQ(barcode.at("eci"), 26);

  // Another symbology starts at its defaults; back on QR the defaults show too, not the
  // element's earlier options.
  Choose(*page, 20);
  Choose(*page, 58);
  // The element now holds the last value from the Apply above, yet the box has to show the
  // default. Changing the symbology therefore starts from the catalogue, even when it returns to
  // the stored one.
  EXPECT_EQ(page->OptionBox(0)->currentIndex(),
            qr->Options[0].Values.indexOf(qr->Options[0].DefValue));

  // A natural GS1 symbology: the box is checked and locked, and the element stores it off.
  Choose(*page, 16);
  EXPECT_TRUE(page->GS1Mode()->isChecked());
  // Locked, as this symbology is GS1 by its nature and the user has nothing to decide.
  EXPECT_FALSE(page->GS1Mode()->isEnabled());
  ASSERT_TRUE(dialog->Apply());
  barcode = Stored(element).at("barcode");
  EXPECT_EQ(barcode.at("type"), 16);
  // The checked box is not copied into the element: the flag stays false where the symbology
  // implies GS1.
  EXPECT_EQ(barcode.at("gs1Mode"), false);

  // Applying again leaves the ECI list as it was: "None" and one entry per character set.
  ASSERT_TRUE(dialog->Apply());
  ASSERT_TRUE(dialog->Apply());
  // The count would grow if an Apply filled the box again without emptying it first.
  EXPECT_EQ(page->EciBox()->count(), static_cast<int>(objects.Eci().items.size()));
  EXPECT_EQ(page->EciBox()->itemText(0), QStringLiteral("None"));
}

// Separates two ideas of the current symbology: the row visible in the grid and the focused type
// that a search can hide.
TEST_F(ElementPagesTest, BarcodeSearchHidesRowsAndApplyKeepsTheFocusedSymbology) {
  TVisualLabelElement* element = AddBarcode(58);
  auto dialog = Open(element);
  TBarcodePage* page = Barcode(*dialog);
  // The element holds QR Code, whose name does not contain "128", so the search removes its row.
  page->SearchEdit()->setText(QStringLiteral("128"));
  QAbstractItemModel* rows = page->Grid()->model();
  // Makes sure the loop below has rows to check, since an empty grid would pass it.
  ASSERT_GT(rows->rowCount(), 0);
  for (int row = 0; row < rows->rowCount(); ++row)
    EXPECT_TRUE(rows->index(row, 0).data().toString().contains(QStringLiteral("128")));
  // The focused QR row is filtered out: no options shown, and Apply still writes QR.
  page->BarcodeTypeChosen();
  // Without an argument only a row that the search leaves counts as selected. With true, the call
  // two lines further down still finds the focused QR Code.
  EXPECT_EQ(page->GetSelectedBarcode(), nullptr);
  EXPECT_TRUE(page->OptionPanel(0)->isHidden());
  ASSERT_NE(page->GetSelectedBarcode(true), nullptr);
  ASSERT_TRUE(dialog->Apply());
  // A search is only a view on the list, so applying while it is active must not change the
  // element.
  EXPECT_EQ(Stored(element).at("barcode").at("type"), 58);
}

// Takes an invalid value through the preview, the refused OK and the corrected Apply.
TEST_F(ElementPagesTest, ValueTheSymbologyCannotEncodeShowsTheErrorAndKeepsTheLabel) {
  TVisualLabelElement* element = AddBarcode(20);
  auto dialog = Open(element);
  ShowOn(*dialog, PropertyPageIds::Barcode);
  TBarcodePage* page = Barcode(*dialog);
  Choose(*page, 13);  // EAN-13 takes digits only
  page->SampleEdit()->setText(QStringLiteral("ABC"));
  page->DrawBarcodePreview();
  // Kept so that the message box can be compared with the very text the preview shows.
  const QString error = page->Preview()->Error();
  EXPECT_FALSE(error.isEmpty());
  EXPECT_EQ(test::ReadBarcodeText(page->Preview()->Image()), "<none>");
  test::SaveScreenshot(*dialog, QStringLiteral("ElementPages_BarcodeError"));
  // OK refuses: the message shows the encoder's text, the label keeps Code 128 and the page
  // keeps the user's choice for correction.
  dialog->OkButton()->click();
  // Still open after OK, so the user can correct the value instead of losing the input.
  EXPECT_TRUE(dialog->isVisible());
  // Has to stop the test when the list is empty, because last() needs at least one entry.
  ASSERT_FALSE(user->Questions.isEmpty());
  EXPECT_TRUE(user->Questions.last().contains(error)) << user->Questions.last().toStdString();
  // Element and page differ on purpose here: the label still holds type 20 while the page keeps
  // the chosen 13 and the sample "ABC".
  EXPECT_EQ(Stored(element).at("barcode").at("type"), 20);
  EXPECT_EQ(page->GetSelectedBarcode()->BarcodeType, 13);
  EXPECT_EQ(page->SampleEdit()->text(), QStringLiteral("ABC"));
  // Corrected, it goes through.
  page->SampleEdit()->setText(QStringLiteral("5901234123457"));
  // The same dialog is used again, which shows that a refused attempt does not block a later one.
  ASSERT_TRUE(dialog->Apply());
  EXPECT_EQ(Stored(element).at("barcode").at("type"), 13);
}

// Covers the two kinds of form control that show different panels, an input field and a button.
// Record details are set along with the input field.
TEST_F(ElementPagesTest, RecordDetailsAndFormControlSettingsAreStored) {
  TVisualLabelElement* input = Add(eltFormControl);
  // Set before the dialog opens, so that the page is already built for an input field.
  input->Source()->SetFormControlType(fctInputField);
  input->Source()->SetText(QStringLiteral("x"));
  {
    auto dialog = Open(input);
    // The details panel only appears once this box is on, and the values below are typed into that
    // panel.
    Control<QCheckBox>(*dialog, "chbRD_Enabled")->click();
    EXPECT_FALSE(Control<QWidget>(*dialog, "panRecordDetails")->isHidden());
    // Each setting gets a value different from its neighbours, so two swapped fields would show in
    // the JSON.
    Control<QSpinBox>(*dialog, "sedRD_StartFromRecord")->setValue(3);
    Control<QSpinBox>(*dialog, "sedRD_MaximumRecords")->setValue(5);
    Control<QDoubleSpinBox>(*dialog, "sedRD_RepeatSpacing")->setValue(2.5);
    Control<QComboBox>(*dialog, "cbRD_RepeatDirection")->setCurrentIndex(1);
    Control<QComboBox>(*dialog, "cbFC_InitValueSource")->setCurrentIndex(1);
    auto* type = Control<QComboBox>(*dialog, "cbFC_InputFieldType");
    // The spaces around the mask are deliberate: the stored value is expected without them.
    Control<QLineEdit>(*dialog, "edFC_InputFieldMask")->setText(QStringLiteral("  000-000 "));
    EXPECT_FALSE(Control<QWidget>(*dialog, "edFC_InputFieldMask")->isHidden());
    // Changing to a number only hides the mask; the text typed before is still stored, as the
    // check on "000-000" further down shows.
    type->setCurrentIndex(1);
    EXPECT_TRUE(Control<QWidget>(*dialog, "edFC_InputFieldMask")->isHidden())
        << "a number has no mask";
    EXPECT_TRUE(Control<QWidget>(*dialog, "panFC_Button")->isHidden());
    ShowOn(*dialog, PropertyPageIds::FormControl);
    test::SaveScreenshot(*dialog, QStringLiteral("ElementPages_FormControl"));
    dialog->ShowPage(QString::fromLatin1(PropertyPageIds::RecordDetails));
    test::SaveScreenshot(*dialog, QStringLiteral("ElementPages_RecordDetails"));
    ASSERT_TRUE(dialog->Apply());
  }
  const nlohmann::json stored = Stored(input);
  // A reference into the stored object, which therefore has to stay alive until the last check on
  // it.
  const nlohmann::json& details = stored.at("recordDetailsSettings");
  EXPECT_EQ(details.at("enabled"), true);
  EXPECT_EQ(details.at("startFromRecord"), 3);
  EXPECT_EQ(details.at("maximumRecords"), 5);
  // Compared as float with a small tolerance, because the number went through JSON text.
  EXPECT_FLOAT_EQ(details.at("repeatSpacing").get<float>(), 2.5F);
  EXPECT_EQ(details.at("repeatDirection"), 1);
  const nlohmann::json& control = stored.at("formControlProps");
  EXPECT_EQ(control.at("initValueSource"), 1);
  EXPECT_EQ(control.at("inputFieldType"), 1);
  EXPECT_EQ(control.at("inputFieldMask"), "000-000");
  EXPECT_EQ(control.at("dataField"), "");

  // A button: no data field, its script edited in the script editor and applied at once.
  TVisualLabelElement* button = Add(eltFormControl);
  button->Source()->SetFormControlType(fctButton);
  TDesignerContext context;
  // Plays the script editor: it replaces the text and returns true, as if the user had accepted
  // the change.
  context.Editors.EditFormula = [](QString& text, TContentType, TVisualLabelElement&, TDataRec*) {
    text = QStringLiteral("#javascript#print();");
    return true;
  };
  InstallDesignerContext(context);
  auto dialog = Open(button);
  EXPECT_TRUE(Control<QWidget>(*dialog, "panFC_DataField")->isHidden());
  EXPECT_FALSE(Control<QWidget>(*dialog, "panFC_Button")->isHidden());
  Control<QComboBox>(*dialog, "cbFC_ButtonOnClickAction")->setCurrentIndex(2);
  Control<QCheckBox>(*dialog, "chbFC_IsButtonCloseForm")->setChecked(false);
  // No Apply follows. This click alone stores the new script, and with it the action and the check
  // box changed just before, as the three checks below show.
  Control<QPushButton>(*dialog, "btnFC_ButtonOnClickScript")->click();
  InstallDesignerContext({});
  const nlohmann::json buttonProps = Stored(button).at("formControlProps");
  EXPECT_EQ(buttonProps.at("buttonOnClickScript"), "#javascript#print();");
  EXPECT_EQ(buttonProps.at("buttonOnClickAction"), 2);
  EXPECT_EQ(buttonProps.at("isButtonCloseForm"), false);
}

// Checks the counter's settings, the formula that refers to them and the data field that a named
// counter brings with it.
TEST_F(ElementPagesTest, SerialNumberSettingsKeepTheCounterFieldInTheFormula) {
  TVisualLabelElement* counter = Add(eltCounter);
  counter->Source()->SetText(QStringLiteral("#formula#[Counter Calculated Value]"));
  {
    auto dialog = Open(counter);
    auto* page = PageOf<TCounterSettingsPage>(*dialog, PropertyPageIds::CounterSettings);
    // The formula buttons of the data source page sit in "Customization".
    auto* customization = Control<QWidget>(*dialog, "gboxCustomization");
    // The button belongs to the data source page but has to sit inside this page's group, so its
    // place in the widget tree is checked.
    EXPECT_TRUE(customization->isAncestorOf(Control<QWidget>(*dialog, "btnChangeFormula")));
    // Typed with spaces around it; the stored name and the field name below must both be without
    // them.
    Control<QLineEdit>(*dialog, "edCounterName")->setText(QStringLiteral("  Parcel  "));
    Control<QComboBox>(*dialog, "cbScope")->setCurrentIndex(2);
    Control<QSpinBox>(*dialog, "sedIncrementBy")->setValue(5);
    Control<QSpinBox>(*dialog, "sedRepeatTimes")->setValue(2);
    EXPECT_TRUE(Control<QWidget>(*dialog, "panStartNumber")->isHidden());
    // The box starts checked, so this click turns the default off and brings up the panel for an
    // own start number.
    page->UseDefaultStartNumber()->click();
    EXPECT_FALSE(Control<QWidget>(*dialog, "panStartNumber")->isHidden());
    page->StartNumber()->setText(QStringLiteral("1000"));
    EXPECT_TRUE(page->SetNewStartNumberButton()->isHidden());
    ShowOn(*dialog, PropertyPageIds::CounterSettings);
    test::SaveScreenshot(*dialog, QStringLiteral("ElementPages_SerialNumber"));
    ASSERT_TRUE(dialog->Apply());
    // The second Apply runs on an element that already has these settings and must lead to the
    // same result.
    ASSERT_TRUE(dialog->Apply());
  }
  const nlohmann::json stored = Stored(counter);
  const nlohmann::json& settings = stored.at("counterSettings");
  EXPECT_EQ(settings.at("name"), "Parcel");
  EXPECT_EQ(settings.at("scope"), 2);
  EXPECT_EQ(settings.at("incrementBy"), 5);
  EXPECT_EQ(settings.at("repeatTimes"), 2);
  EXPECT_EQ(settings.at("useDefaultStartNumber"), false);
  // Typed as text but stored as a number, so 1000 is compared without quotes.
  EXPECT_EQ(settings.at("startNumber"), 1000);
  // Only containment is checked: the formula may change around the field, but the field has to
  // stay in it.
  EXPECT_TRUE(QString::fromStdString(stored.at("text").get<std::string>())
                  .contains(QStringLiteral("[Counter Calculated Value]")));
  // Asserted first, because the next line dereferences it.
  ASSERT_NE(AllFieldsMain(), nullptr);
  // The field's name is the prefix "counter." and the trimmed counter name, so "  Parcel  " is
  // found as "counter.Parcel".
  EXPECT_NE(AllFieldsMain()->GetFieldByTemplateVarName(QStringLiteral("counter.Parcel")), nullptr);
}

// Goes through changes that rebuild an element, where other edits of the same Apply give way, and
// through edits of sides, which wait in the dialog until Apply.
TEST_F(ElementPagesTest, ShapeKindAndSidesReachTheElementOnApply) {
  // A new kind wins over other edits of the same apply: they show the element's values again.
  TVisualLabelElement* box = Add(eltPolygon);
  box->Source()->SetText(QStringLiteral("x"));
  // A known size to compare with: the dialog asks for 20 together with the new shape, and 10 must
  // remain.
  box->Source()->SetFontSize(10);
  {
    auto dialog = Open(box);
    auto* shape = PageOf<TShapePage>(*dialog, PropertyPageIds::Shape);
    // The buttons in the group have the element types as their ids, so the type itself finds the
    // button.
    shape->ShapeGroup()->button(eltEllipse)->click();
    Control<QDoubleSpinBox>(*dialog, "sedFontSize")->setValue(20);
    ASSERT_TRUE(dialog->Apply());
  }
  EXPECT_EQ(Stored(box).at("type"), static_cast<int>(eltEllipse));
  EXPECT_FLOAT_EQ(box->Source()->FontSize(), 10);

  // A user-defined polygon: sides added and removed on the working copies, at least three.
  TVisualLabelElement* user = Add(eltPolygon);
  // In the rest of this test "user" means this element; it hides the fixture's pointer to the
  // interaction.
  user->Source()->SetText(QStringLiteral("x"));
  user->Source()->SetPolygonType(posUser);
  const int sides = user->Source()->Sides().Count();
  // The later checks count relative to this number and take sides away until three are left, so it
  // must not start lower.
  ASSERT_GE(sides, 3);
  {
    auto dialog = Open(user);
    auto* border = PageOf<TBorderPage>(*dialog, PropertyPageIds::Border);
    EXPECT_FALSE(Control<QWidget>(*dialog, "panSides")->isHidden());
    border->AddSide();
    EXPECT_EQ(border->SidesList()->count(), sides + 1);
    // Closing without apply leaves the element's sides.
  }
  // The added side existed in the closed dialog only, so the element's count is unchanged.
  EXPECT_EQ(user->Source()->Sides().Count(), sides);
  {
    auto dialog = Open(user);
    auto* border = PageOf<TBorderPage>(*dialog, PropertyPageIds::Border);
    border->AddSide();
    // Rows count from 0, so with the old number of sides as index this is the row just added.
    border->SidesList()->setCurrentRow(sides);
    border->LocationX()->setValue(50);
    border->LocationY()->setValue(25);
    ShowOn(*dialog, PropertyPageIds::Border);
    test::SaveScreenshot(*dialog, QStringLiteral("ElementPages_BorderSides"));
    ASSERT_TRUE(dialog->Apply());
    EXPECT_EQ(user->Source()->Sides().Count(), sides + 1);
    // The boxes take percentages and the file stores fractions: 50 becomes 0.5 and 25 becomes
    // 0.25.
    EXPECT_FLOAT_EQ(Stored(user).at("points").at(sides).at("locationX").get<float>(), 0.5F);
    EXPECT_FLOAT_EQ(Stored(user).at("points").at(sides).at("locationY").get<float>(), 0.25F);
    while (border->SidesList()->count() > 3) {
      // A row is selected anew in each round, since the removal acts on the current one.
      border->SidesList()->setCurrentRow(0);
      border->RemoveSide();
    }
    // One call more than allowed: with three sides left it must do nothing.
    border->RemoveSide();
    EXPECT_EQ(border->SidesList()->count(), 3) << "a shape keeps three sides";
    ASSERT_TRUE(dialog->Apply());
    EXPECT_EQ(user->Source()->Sides().Count(), 3);
    // Points and sides are kept in separate lists, which have to shrink together.
    EXPECT_EQ(user->Source()->Points().Count(), 3);
  }

  // A new star with an unchecked side in the same apply: the star's sides are all rebuilt.
  TVisualLabelElement* star = Add(eltPolygon);
  star->Source()->SetText(QStringLiteral("x"));
  star->Source()->SetPolygonType(posStar);
  {
    auto dialog = Open(star);
    auto* shape = PageOf<TShapePage>(*dialog, PropertyPageIds::Shape);
    EXPECT_FALSE(Control<QWidget>(*dialog, "gboxStarParams")->isHidden());
    // Two points more than the star has, so the value really changes and its sides have to be
    // built anew.
    shape->StarPoints()->setValue(star->Source()->StarPoints() + 2);
    // Refers to a side of the old star, which the rebuild replaces within the same Apply.
    Control<QListWidget>(*dialog, "chboxSides")->item(0)->setCheckState(Qt::Unchecked);
    ShowOn(*dialog, PropertyPageIds::Shape);
    test::SaveScreenshot(*dialog, QStringLiteral("ElementPages_Shape"));
    ASSERT_TRUE(dialog->Apply());
  }
  // All sides are visible again, the first one too, so the unchecked box did not carry over to the
  // new star.
  for (const auto& side : Stored(star).at("sides")) EXPECT_EQ(side.at("visible"), true);

  // With two elements selected the kind cannot be changed.
  auto two = Open(box, {box, star});
  EXPECT_TRUE(Control<QWidget>(*two, "ObjectShape")->isHidden());
  // Saving as a picture is also switched off while two elements are selected.
  EXPECT_FALSE(Control<QToolButton>(*two, "btnSaveAsPicture")->isEnabled());
}

// Uses one element with a raster picture and an SVG at once, to show which of the two each part of
// the page works on.
TEST_F(ElementPagesTest, ImagePageStoresThePictureAndSavesTheShownOne) {
  const QString svg = QStringLiteral(
      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"120\" height=\"60\">"
      "<rect x=\"0\" y=\"0\" width=\"60\" height=\"60\" fill=\"#ff0000\"/>"
      "<rect x=\"60\" y=\"0\" width=\"60\" height=\"60\" fill=\"#0000ff\"/></svg>");
  // At 20 x 10 it cannot be mistaken for the 120 x 60 SVG when the saved file is measured.
  QImage raster(20, 10, QImage::Format_ARGB32);
  raster.fill(Qt::green);
  TVisualLabelElement* picture = Add(eltPolygon);
  picture->Source()->SetText(QStringLiteral("x"));
  picture->Source()->BackgroundImage_StaticBinary().SetGPImage(raster);
  picture->Source()->SetBackgroundImage_StaticSVG(svg);
  // Declared before the dialog, so the directory is removed only after the dialog is gone.
  QTemporaryDir dir;
  auto dialog = Open(picture);
  ShowOn(*dialog, PropertyPageIds::Image);
  auto* page = PageOf<TImagePage>(*dialog, PropertyPageIds::Image);
  // Both: the SVG is previewed and offers its two colours.
  EXPECT_FALSE(page->PreviewLabel()->pixmap().isNull());
  // This label only shows when there is no picture, as the check after DeletePicture confirms.
  EXPECT_TRUE(page->PictureInfo()->isHidden());
  EXPECT_FALSE(page->Swatch(1)->isHidden());
  // The SVG uses two fills, so swatches 0 and 1 are in use and the third stays hidden.
  EXPECT_TRUE(page->Swatch(2)->isHidden());
  // The red byte is the lowest one in this order, so #ff0000 from the SVG reads as 0x0000FF.
  EXPECT_EQ(page->Swatch(0)->Color(), 0x0000FFu) << "red as 00BBGGRR";
  // Green is the middle byte in both orders, so 0x00FF00 appears as #00ff00 in the SVG text.
  page->RecolorSwatch(0, 0x00FF00);
  EXPECT_TRUE(
      page->SvgEdit()->toPlainText().contains(QStringLiteral("#00ff00"), Qt::CaseInsensitive));
  test::SaveScreenshot(*dialog, QStringLiteral("ElementPages_Image"));
  // "Save as..." on the preview saves the raster picture as PNG, on the SVG tab the SVG text.
  user->SaveAs = dir.filePath(QStringLiteral("shown.png"));
  page->SaveAs();
  // The size tells the source: 20 x 10 is the raster picture, although the preview shows the SVG.
  EXPECT_EQ(QImage(user->SaveAs).size(), raster.size());
  // What SaveAs writes depends on the open tab; index 1 is the SVG text.
  page->Tabs()->setCurrentIndex(1);
  user->SaveAs = dir.filePath(QStringLiteral("shown.svg"));
  page->SaveAs();
  QFile saved(user->SaveAs);
  ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
  EXPECT_TRUE(saved.readAll().startsWith("<svg"));
  EXPECT_TRUE(user->SaveRequests.last().contains(QStringLiteral("SVG|*.svg")));

  // Flip, opacity, margins and the dynamic image; deleting the picture stores none.
  Control<QComboBox>(*dialog, "cboxBackgroundRotateFlipType")->setCurrentIndex(2);
  // The value has to come back as 40 in the JSON, the same scale as in the box.
  Control<QSpinBox>(*dialog, "udBackgroundImageOpacity")->setValue(40);
  // A negative margin is allowed and has to keep its sign in the file.
  Control<QSpinBox>(*dialog, "udBackgroundImageMargins_Top")->setValue(-10);
  page->LoadDynamic()->click();
  EXPECT_FALSE(Control<QWidget>(*dialog, "panFormulaToGetImageLink")->isHidden());
  // Removes both forms of the picture; the settings made above are kept and still stored.
  page->DeletePicture();
  EXPECT_FALSE(page->PictureInfo()->isHidden());
  ASSERT_TRUE(dialog->Apply());
  const nlohmann::json image = Stored(picture).at("backgroundImage");
  // The keys are left out altogether, so a deleted picture does not remain as an empty entry.
  EXPECT_FALSE(image.contains("staticSvg"));
  EXPECT_FALSE(image.contains("staticBinaryBase64"));
  // The list position is not the stored value: entry 2 of the box is written as 6.
  EXPECT_EQ(image.at("rotateFlipType"), 6);
  EXPECT_EQ(image.at("opacity"), 40);
  EXPECT_EQ(image.at("loadDynamicImage"), true);
  EXPECT_FLOAT_EQ(image.at("margins").at("top").get<float>(), -10);

  // A load error is shown and logged and the page keeps what it had.
  page->SelectSource = [&dir](QString& source) {
    // The source is a prefix naming the kind of load, directly followed by the path. The file was
    // never created, so the load has to fail.
    source = QStringLiteral("LoadImage_FromFile") + dir.filePath(QStringLiteral("missing.png"));
    return QString();
  };
  page->AddPicture();
  // Checked before last(), which needs a list that is not empty.
  ASSERT_FALSE(user->Questions.isEmpty());
  EXPECT_TRUE(user->Questions.last().startsWith(QStringLiteral("Error load image: ")));
  // The picture had been deleted before, so keeping what the page had means that there is still
  // none.
  EXPECT_TRUE(page->BackgroundImage().isNull());
}

}  // namespace
}  // namespace kp
