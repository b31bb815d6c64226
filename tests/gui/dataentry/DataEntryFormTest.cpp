// The data entry form window: a form design with every control kind, the values typed land in
// the record and in the printed PDF; names, tags and tab order of the created controls; how
// each control writes each field type; the printer chosen on the form; closing without
// printing; form names per label, the label choice in first-form-only mode, the panels and the
// window's size.
#include "DataEntryTestFixture.h"

#include "support/Screenshot.h"

#include "gui/dataentry/EditMask.h"
#include "gui/dataentry/frmDataEntryForm.h"
#include "gui/printing/windows/DesignerPrintWindows.h"

#include "foundation/Geometry.h"
#include "model/data/DataRec.h"
#include "model/requests/APIParams.h"
#include "print/job/PrintHelper.h"
#include "render/VisualDesign.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

namespace kp {
namespace {

using test::DataEntryTest;
using test::WhenModal;

// The tests build labels in memory and open their form in one of two ways: Execute runs it as a
// modal window, with the user's steps queued beforehand through WhenModal, while Prepare builds
// the controls without showing the window, so they can be inspected directly. Controls are found
// by the position of their element in the design, which makes the order of the Add calls part of
// what the tests rely on.
class DataEntryFormTest : public DataEntryTest {
 protected:
  // Designs "Label" (prints the fields) and "Entry" (the form: a title, then one control of
  // every kind, a print button and a close button).
  std::unique_ptr<TVisualLabel> ParcelLabel() {
    auto label = NewLabel(QStringLiteral("Parcel"));
    TDesign& print = AddDesign(*label, QStringLiteral("Label"), dtLabel, 100, 60);
    const char* fields[] = {"Name", "Count", "Color", "Size", "Fragile", "Shipped"};
    // Each field gets a line of its own, 8 mm apart: Name at 5 mm, Count at 13 and Shipped at 45,
    // within the label's 60 mm. The text is a formula such as "#formula#[Name]", so the PDF shows
    // the record's value.
    for (int i = 0; i < 6; ++i)
      AddText(print, QStringLiteral("#formula#[%1]").arg(QString::fromLatin1(fields[i])), 5,
              5 + 8.f * static_cast<float>(i), 90);
    Field(QStringLiteral("Name"));
    Field(QStringLiteral("Count"), ptInteger);
    Field(QStringLiteral("Color"));
    Field(QStringLiteral("Size"));
    Field(QStringLiteral("Fragile"));
    Field(QStringLiteral("Shipped"), ptDate);
    // The order of the elements gives the controls their numbers: the title is 1, Name 2, Count 3,
    // Shipped 4, Color 5, Fragile 6, Size 7, Print 8 and Close 9. An element added in between
    // shifts the numbers used in the tests.
    TDesign& form = AddDesign(*label, QStringLiteral("Entry"), dtForm, 120, 92);
    AddText(form, QStringLiteral("Parcel entry"), 5, 2);
    AddControl(form, fctInputField, QStringLiteral("Name"), QString(), 5, 12);
    AddControl(form, fctInputField, QStringLiteral("Count"), QStringLiteral("3"), 5, 22)
        .FormControlProps()
        .SetInputFieldType(iftNumber);
    AddControl(form, fctInputField, QStringLiteral("Shipped"),
               QStringLiteral("2026-12-01T10:30:00"), 5, 32)
        .FormControlProps()
        .SetInputFieldType(iftDate);
    // The initial text holds one choice per line. The form starts on the first, here "Red".
    AddControl(form, fctDropdown, QStringLiteral("Color"), QStringLiteral("Red\nGreen\nBlue"), 5,
               42);
    AddControl(form, fctCheckbox, QStringLiteral("Fragile"), QStringLiteral("Fragile"), 5, 52);
    AddControl(form, fctList, QStringLiteral("Size"), QStringLiteral("S\nM\nL"), 62, 12, 50, 24);
    AddButton(form, QStringLiteral("Print"), bcaPrint, true, 5, 78);
    // This button has no action and just closes the window, which counts as canceling.
    AddButton(form, QStringLiteral("Close"), bcaNone, true, 35, 78);
    return label;
  }

  // The suffix is the element's position in the design, counted from 1. The result is null if
  // there is no control of that number or if it is of another class, so a wrong control type shows
  // up as well.
  template <class C>
  static C* Control(const TfrmDataEntryForm& window, int suffix) {
    return window.findChild<C*>(QStringLiteral("defc_%1").arg(suffix));
  }
  // The record stores its values by field, so the name is first looked up in the catalogue.
  static QVariant Value(const TDataRec* record, const QString& field) {
    return record->GetValue(AllFieldsMain()->GetFieldByTemplateVarName(field));
  }
};

TEST_F(DataEntryFormTest, TypedValuesLandInTheRecordAndInThePrintedPdf) {
  std::unique_ptr<TVisualLabel> label = ParcelLabel();
  // The label is saved because the request names it by its location, and Execute loads it from
  // there.
  const QString location = Save(*label, QStringLiteral("Parcel"));
  const QString pdf = out + QStringLiteral("parcel.pdf");
  TAPIParams request;
  request.LabelName = location;
  request.PrinterName = kBuiltInPrinterPDF;
  request.OutputFile = pdf;
  request.EnableUI = true;
  bool seen = false;
  // The steps must be queued before Execute, which does not return until the window closes. The
  // flag seen is checked afterwards, so the test cannot pass without the form having opened.
  WhenModal<TfrmDataEntryForm>([&](TfrmDataEntryForm& window) {
    seen = true;
    EXPECT_EQ(window.windowTitle(),
              QStringLiteral("Entry - data entry for \"Parcel\" - Kestrelpad"));
    // The controls stand where their elements do.
    auto* name = Control<QLineEdit>(window, 2);
    ASSERT_NE(name, nullptr);
    // Design positions are in millimeters. At 96 dpi, 5 mm are 5 * 96 / 25.4 = 18.9 pixels; the
    // tolerance of one pixel allows for rounding.
    EXPECT_NEAR(name->x(), 5 * window.logicalDpiX() / 25.4, 1);
    auto* count = Control<QSpinBox>(window, 3);
    auto* shipped = Control<QDateTimeEdit>(window, 4);
    auto* color = Control<QComboBox>(window, 5);
    auto* fragile = Control<QCheckBox>(window, 6);
    auto* size = Control<QListWidget>(window, 7);
    ASSERT_TRUE(count && shipped && color && fragile && size);
    // Before anything is typed, the controls show the initial values of their elements, converted
    // to the type of the input.
    EXPECT_EQ(count->value(), 3);
    EXPECT_EQ(shipped->dateTime(), QDateTime(QDate(2026, 12, 1), QTime(10, 30)));
    EXPECT_EQ(color->count(), 3);
    EXPECT_EQ(color->currentText(), QStringLiteral("Red"));
    EXPECT_EQ(fragile->text(), QStringLiteral("Fragile"));
    EXPECT_FALSE(fragile->isChecked());
    EXPECT_EQ(size->currentItem()->text(), QStringLiteral("S"));
    QTest::keyClicks(name, QStringLiteral("Ann Smith"));
    count->setValue(42);
    // Index 2 is "Blue" and row 1 of the list below is "M"; the record gets these texts, not the
    // indexes.
    color->setCurrentIndex(2);
    fragile->setChecked(true);
    size->setCurrentRow(1);
    test::SaveScreenshot(window, QStringLiteral("data-entry-form"));
    // Collected here by hand so that the record can be checked while the window is still open. The
    // click on Print comes after these checks because it ends the form.
    window.CollectValues();
    EXPECT_EQ(Value(window.DR, "Name").toString(), QStringLiteral("Ann Smith"));
    EXPECT_EQ(Value(window.DR, "Count"), QVariant(42));
    EXPECT_EQ(Value(window.DR, "Color").toString(), QStringLiteral("Blue"));
    EXPECT_EQ(Value(window.DR, "Fragile").toString(), QStringLiteral("true"));
    EXPECT_EQ(Value(window.DR, "Size").toString(), QStringLiteral("M"));
    // Just the start is compared, up to the minutes, so the way seconds are written does not
    // matter.
    EXPECT_TRUE(Value(window.DR, "Shipped").toString().startsWith("2026-12-01T10:30"));
    auto* print = Control<QPushButton>(window, 8);
    ASSERT_NE(print, nullptr);
    // As the default button, Print also answers the Enter key.
    EXPECT_TRUE(print->isDefault());
    QTest::mouseClick(print, Qt::LeftButton);
  });
  QString printer;
  // No record and no label are given: the form takes both the label and the printer from the
  // request.
  const TPrintResult result = TfrmDataEntryForm::Execute(&request, nullptr, nullptr, QString(),
                                                         false, QString(), printer, 0, false);
  ASSERT_TRUE(seen);
  EXPECT_TRUE(result.IsOK()) << result.ErrS().toStdString();
  // The request is as it was before the click.
  EXPECT_EQ(request.LabelName, location);
  // "true" is how the ticked check box prints, since Fragile gets its value as text.
  const QString text = test::PdfText(pdf);
  for (const char* value : {"Ann Smith", "42", "Blue", "M", "true"})
    EXPECT_TRUE(text.contains(QString::fromLatin1(value))) << value << " in " << text.toStdString();
}

TEST_F(DataEntryFormTest, ThePrintOperationAsksThroughTheFormAndPrintsWhatWasEntered) {
  std::unique_ptr<TVisualLabel> label = ParcelLabel();
  // The label is used straight from memory, without a save and a load, so its visual designs are
  // created by hand before the print operation needs them.
  label->CreateVisualDesigns();
  label->SetDataEntryUsage(dsuForce);
  // The print operation opens the form through these windows. They are taken out again right after
  // the run, before the assertions, so a failed one cannot leave them in place.
  objects.PrintWindows(std::make_unique<TDesignerPrintWindows>());
  const QString pdf = out + QStringLiteral("entered.pdf");
  // The answer to the question for a file name: the PDF is written there and read back below.
  ui->FilesToSave = {pdf};
  bool seen = false;
  WhenModal<TfrmDataEntryForm>([&](TfrmDataEntryForm& window) {
    seen = true;
    // Direct mode: the label's quantity field shows with its default.
    EXPECT_FALSE(window.panPrintQuantity->isHidden());
    // The quantity of 2 is what makes "Bob Lee" appear twice in the one PDF.
    window.edPrintQuantity->setText(QStringLiteral("2"));
    QTest::keyClicks(Control<QLineEdit>(window, 2), QStringLiteral("Bob Lee"));
    QTest::mouseClick(Control<QPushButton>(window, 8), Qt::LeftButton);
  });
  // The label and the usage go in through the configuration; the form is asked for by dsuForce,
  // set here and on the label.
  const TPrintResult result = TPrintHelper::RunPrintOperation(
      TPrintConfig::Init().WithVisualLabel(label.get()).WithDataEntryUsage(dsuForce));
  objects.PrintWindows(nullptr);
  ASSERT_TRUE(seen);
  EXPECT_TRUE(result.IsOK()) << result.ErrS().toStdString();
  const QString text = test::PdfText(pdf);
  EXPECT_EQ(text.count(QStringLiteral("Bob Lee")), 2) << text.toStdString();
}

TEST_F(DataEntryFormTest, TheFormPreviewPrintsTheLabelInMemoryAndShowsItsErrors) {
  // Never saved: the preview prints the label as the designer holds it.
  std::unique_ptr<TVisualLabel> label = ParcelLabel();
  label->CreateVisualDesigns();
  struct Case {
    const char* what;
    QString outputFile;
    bool shown;  // the print error in a message
  };
  // The folder "none" does not exist, so the second output file cannot be written and printing
  // fails after the click.
  const Case cases[] = {
      {"printed", out + QStringLiteral("preview.pdf"), false},
      {"error shown although the button closes", dir.path() + QStringLiteral("/none/x.pdf"), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TAPIParams request;
    request.EnableUI = true;
    request.PrinterName = kBuiltInPrinterPDF;
    request.OutputFile = c.outputFile;
    // Messages pile up in ui, so those of the previous case would otherwise count for this one.
    ui->Texts.clear();
    WhenModal<TfrmDataEntryForm>([&](TfrmDataEntryForm& window) {
      // The last argument of Execute sets this flag; the other tests pass false there.
      EXPECT_TRUE(window.IsTest);
      QTest::keyClicks(Control<QLineEdit>(window, 2), QStringLiteral("Preview Person"));
      QTest::mouseClick(Control<QPushButton>(window, 8), Qt::LeftButton);
    });
    QString printer;
    // Both a request and a label are given. The label comes from memory, while the request
    // supplies the printer and the output file.
    TfrmDataEntryForm::Execute(&request, nullptr, label.get(), QStringLiteral("Entry"), false,
                               QString(), printer, 0, true);
    EXPECT_EQ(!ui->Texts.isEmpty(), c.shown) << ui->Texts.join(u'|').toStdString();
    // Only a run without an error leaves a PDF to read.
    if (!c.shown) {
      EXPECT_TRUE(test::PdfText(c.outputFile).contains(QStringLiteral("Preview Person")));
    }
  }
}

TEST_F(DataEntryFormTest, ControlsAreNamedByTheirElementsAndTabFromTheLastToTheFirst) {
  auto label = NewLabel(QStringLiteral("Small"));
  TDesign& form = AddDesign(*label, QStringLiteral("Form"), dtForm, 80, 40);
  AddText(form, QStringLiteral("Title"), 2, 2);
  AddControl(form, fctInputField, QStringLiteral("Name"), QString(), 2, 12);
  AddButton(form, QStringLiteral("OK"), bcaNone, true, 2, 24);
  label->CreateVisualDesigns();
  // Declared before the window, so the record outlives the window that writes to it.
  TDataRec record;
  TfrmDataEntryForm window;
  // Prepare returns an error text, and an empty one means that the form was built.
  ASSERT_EQ(window.Prepare(nullptr, &record, label.get(), QString(), false, QString(), QString(), 0,
                           false),
            QString());
  std::vector<QString> names;
  // The name and the "Tag" property carry the same element number. The title takes number 1 but
  // gets no control, so the numbers start at 2.
  for (const QWidget* control : window.CreatedControls())
    names.push_back(control->objectName() + u'/' + control->property("Tag").toString());
  // Built from the last element to the first: the button first.
  EXPECT_EQ(names, (std::vector<QString>{"defc_3/3", "defc_2/2"}));
  // The index counts from 0, the names from 1: index 2 is "defc_3". Index 0 is the title, which
  // has no control, so the lookup gives null.
  QWidget* button = window.FindControlByElementIndex(2);
  QWidget* edit = window.FindControlByElementIndex(1);
  ASSERT_TRUE(button && edit);
  EXPECT_EQ(window.FindControlByElementIndex(0), nullptr);
  // The tab order follows the order of creation, so Tab leads from the button back to the input
  // field.
  EXPECT_EQ(button->nextInFocusChain(), edit);
  // One label: no label panel; the client size is the form's.
  EXPECT_TRUE(window.panLabels->isHidden());
  // The horizontal resolution is used for the height as well. At 96 dpi, 40 mm are 151.2 pixels,
  // so 151, and 80 mm are 302.4, so 302.
  EXPECT_EQ(window.height(), qRound(40 * window.logicalDpiX() / 25.4));
  EXPECT_EQ(window.width(), qRound(80 * window.logicalDpiX() / 25.4));
}

TEST_F(DataEntryFormTest, EachControlWritesEachFieldTypeAsItsTableSays) {
  auto label = NewLabel(QStringLiteral("Types"));
  TDesign& form = AddDesign(*label, QStringLiteral("Form"), dtForm, 100, 60);
  AddControl(form, fctCheckbox, QStringLiteral("BoxAsDate"), QStringLiteral("A"), 2, 2);
  AddControl(form, fctCheckbox, QStringLiteral("BoxAsText"), QStringLiteral("B"), 2, 10);
  AddControl(form, fctCheckbox, QStringLiteral("BoxAsNumber"), QStringLiteral("C"), 2, 18);
  // A date input on a Boolean field has no conversion: the record is left without a value.
  AddControl(form, fctInputField, QStringLiteral("WhenAsBoolean"), QStringLiteral("2026-01-02"), 2,
             26)
      .FormControlProps()
      .SetInputFieldType(iftDate);
  // The initial text "x" cannot be read as a number, so the input starts at 0, which the Boolean
  // field receives as false.
  AddControl(form, fctInputField, QStringLiteral("SpinAsBoolean"), QStringLiteral("x"), 2, 34)
      .FormControlProps()
      .SetInputFieldType(iftNumber);
  // A mask on a number field is not used.
  form.Elements().Last()->FormControlProps().SetInputFieldMask(QStringLiteral("999"));
  // A decimal comma is accepted: "2,5" is stored as 2.5.
  AddControl(form, fctInputField, QStringLiteral("TextAsFloat"), QStringLiteral("2,5"), 2, 42);
  // No such field is set up below. Preparing and collecting the form has to add it to the
  // catalogue, or its value would have nowhere to go.
  AddControl(form, fctInputField, QStringLiteral("Unknown field"), QStringLiteral("kept"), 2, 50);
  Field(QStringLiteral("BoxAsDate"), ptDate);
  Field(QStringLiteral("BoxAsText"));
  Field(QStringLiteral("BoxAsNumber"), ptInteger);
  Field(QStringLiteral("WhenAsBoolean"), ptBoolean);
  Field(QStringLiteral("SpinAsBoolean"), ptBoolean);
  Field(QStringLiteral("TextAsFloat"), ptFloat);
  label->CreateVisualDesigns();
  TDataRec record;
  TfrmDataEntryForm window;
  window.Prepare(nullptr, &record, label.get(), QString(), false, QString(), QString(), 0, false);
  struct Case {
    const char* field;
    // Applied to the check boxes; for the other controls it makes no difference.
    bool checked;
    QVariant expected;  // invalid: nothing written
  };
  // A check box writes what suits the field: the texts "-1" and "0" for a date, "true" and "false"
  // for a text, and the number 1 for an integer when ticked.
  const Case cases[] = {
      {"BoxAsDate", true, QStringLiteral("-1")},
      {"BoxAsDate", false, QStringLiteral("0")},
      {"BoxAsText", true, QStringLiteral("true")},
      {"BoxAsText", false, QStringLiteral("false")},
      {"BoxAsNumber", true, 1},
      {"WhenAsBoolean", true, QVariant()},
      {"SpinAsBoolean", true, false},
      {"TextAsFloat", true, 2.5},
      {"Unknown field", true, QStringLiteral("kept")},
  };
  // This form has no title, so the numbers start with the first check box and the fifth element is
  // the number input.
  auto* spin = window.findChild<QSpinBox*>(QStringLiteral("defc_5"));
  ASSERT_NE(spin, nullptr);
  EXPECT_EQ(spin->value(), 0);  // "x" is no number
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field);
    for (QCheckBox* box : window.findChildren<QCheckBox*>()) box->setChecked(c.checked);
    // The record is emptied before each collection. A value left from the previous round would
    // hide the case where nothing is written.
    record.ClearFieldsValues(false);
    window.CollectValues();
    TFieldProps* field = AllFieldsMain()->GetFieldByTemplateVarName(QString::fromLatin1(c.field));
    ASSERT_NE(field, nullptr);
    // Here the record must hold no entry for the field, which is more than holding an empty value.
    if (!c.expected.isValid())
      EXPECT_FALSE(record.IsValueExists(field));
    else
      EXPECT_EQ(record.GetValue(field), c.expected);
  }
  // The unknown field was added to the catalogue as a text field.
  EXPECT_EQ(AllFieldsMain()->GetFieldByTemplateVarName("Unknown field")->FieldDataType(), ptString);
}

TEST_F(DataEntryFormTest, StoredEditMasksBecomeInputMasks) {
  // The two notations use swapped digits: a stored 0 is a required digit, which Qt writes as 9,
  // and a stored 9 is an optional one, which Qt writes as 0. So "00:00" becomes "99:99". Of the
  // parts after the semicolons, the blank character is kept and the flag before it dropped. "D"
  // has a meaning of its own in Qt and is escaped to stay literal, "_" becomes a space, and "<>",
  // which ends case conversion, becomes "!".
  const struct {
    const char* stored;
    const char* qt;
  } masks[] = {
      {"!(999) 000-0000;1;_", "(000) 999-9999;_"},
      {">LL-0000", ">AA-9999"},
      {"<>aaa;0", "!nnn"},
      {"\\A-cC", "\\A-xX"},
      {"00:00", "99:99"},
      {"D#_0", "\\D# 9"},
      {"", ""},
  };
  for (const auto& m : masks)
    EXPECT_EQ(EditMaskToInputMask(QString::fromLatin1(m.stored)), QString::fromLatin1(m.qt))
        << m.stored;

  // A masked input field takes what fits its mask.
  auto label = NewLabel(QStringLiteral("Masked"));
  TDesign& form = AddDesign(*label, QStringLiteral("Form"), dtForm, 80, 20);
  // The blanks around this mask must not become part of it; the value expected below has none.
  AddControl(form, fctInputField, QStringLiteral("Phone"), QString(), 2, 2)
      .FormControlProps()
      .SetInputFieldMask(QStringLiteral(" !(999) 000-0000;1;_ "));
  label->CreateVisualDesigns();
  TDataRec record;
  TfrmDataEntryForm window;
  window.Prepare(nullptr, &record, label.get(), QString(), false, QString(), QString(), 0, false);
  auto* edit = Control<QLineEdit>(window, 1);
  ASSERT_NE(edit, nullptr);
  // The "x" fits no digit place and is dropped. The brackets, the space and the hyphen are not
  // typed: they come from the mask and are part of the stored value.
  QTest::keyClicks(edit, QStringLiteral("030x5550123"));
  window.CollectValues();
  EXPECT_EQ(Value(&record, "Phone").toString(), QStringLiteral("(030) 555-0123"));
}

TEST_F(DataEntryFormTest, OnlyTheFirstPrinterListChoosesThePrinter) {
  auto label = NewLabel(QStringLiteral("Printers"));
  TDesign& form = AddDesign(*label, QStringLiteral("Form"), dtForm, 100, 40);
  // Two controls list the printers, in a dropdown and in a list, so the test can tell which one
  // decides. The third control has neither a source nor initial choices and stays empty.
  AddControl(form, fctDropdown, QString(), QString(), 2, 2)
      .FormControlProps()
      .SetInitValueSource(ivsPrinterList);
  AddControl(form, fctList, QString(), QString(), 2, 12, 50, 20)
      .FormControlProps()
      .SetInitValueSource(ivsPrinterList);
  AddControl(form, fctDropdown, QString(), QString(), 60, 2);
  label->CreateVisualDesigns();
  TDataRec record;
  TfrmDataEntryForm window;
  window.Prepare(nullptr, &record, label.get(), QString(), false, QString(), QString(), 0, false);
  auto* first = window.findChild<QComboBox*>(QStringLiteral("defc_1"));
  auto* second = window.findChild<QListWidget*>(QStringLiteral("defc_2"));
  auto* empty = window.findChild<QComboBox*>(QStringLiteral("defc_3"));
  ASSERT_TRUE(first && second && empty);
  // The built-in printers by their display names, then the installed ones.
  const QStringList shown = TPrintSettings::GetBuiltInPrintersForShow();
  // One more than the built-in printers: the test setup has a single installed printer, "Office",
  // and it comes last.
  ASSERT_EQ(first->count(), shown.size() + 1);
  EXPECT_EQ(first->itemText(first->count() - 1), QStringLiteral("Office"));
  EXPECT_EQ(empty->count(), 0);
  EXPECT_EQ(empty->currentIndex(), -1);
  first->setCurrentIndex(first->count() - 1);
  // The second list now points at another printer, and it is changed last. The result is still
  // "Office", so the later change does not count.
  second->setCurrentRow(0);
  EXPECT_EQ(window.GetSelectedPrinterName(), QStringLiteral("Office"));
  // A built-in printer is listed by its display name but returned by its internal one. The check
  // that the two differ makes sure that a conversion really took place.
  first->setCurrentIndex(0);
  EXPECT_EQ(window.GetSelectedPrinterName(),
            TPrintSettings::GetPrinterNameFromNameForShow(shown.first()));
  EXPECT_NE(window.GetSelectedPrinterName(), shown.first());
}

TEST_F(DataEntryFormTest, ClosingWithoutAPrintButtonCancels) {
  std::unique_ptr<TVisualLabel> label = ParcelLabel();
  label->CreateVisualDesigns();
  // Preset to a text so that the last check of the test can see it replaced.
  QString printer = QStringLiteral("given");
  // Neither a request nor a label: nothing opens.
  EXPECT_TRUE(TfrmDataEntryForm::Execute(nullptr, nullptr, nullptr, QString(), false, QString(),
                                         printer, 0, false)
                  .IsOK());
  struct Case {
    const char* how;
    std::function<void(TfrmDataEntryForm&)> close;
  };
  // Element 9 is the "Close" button of ParcelLabel(), which closes the window without printing.
  const Case cases[] = {
      {"close box", [](TfrmDataEntryForm& w) { w.close(); }},
      {"closing button without action",
       [](TfrmDataEntryForm& w) {
         QTest::mouseClick(w.findChild<QPushButton*>(QStringLiteral("defc_9")), Qt::LeftButton);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    TDataRec record;
    // Queued anew in each round, as each round opens a window of its own.
    WhenModal<TfrmDataEntryForm>([&](TfrmDataEntryForm& w) { c.close(w); });
    const TPrintResult result = TfrmDataEntryForm::Execute(nullptr, &record, label.get(), QString(),
                                                           false, QString(), printer, 0, false);
    // Both ways of closing give the same result: an error text for the cancellation rather than an
    // OK.
    EXPECT_EQ(result.NonPrintJobError, kOperationCanceledByUser);
  }
  // A direct-mode click sets the printer chosen on the form: none here.
  EXPECT_EQ(printer, QString());
}

TEST_F(DataEntryFormTest, FormNamesPerLabelAndTheLabelChoice) {
  QStringList locations;
  // The labels have the same two forms, "Default" first, with different sizes. The height of the
  // window therefore tells which form is in use.
  for (const char* name : {"A", "B", "C"}) {
    auto label = NewLabel(QString::fromLatin1(name));
    AddDesign(*label, QStringLiteral("Print"), dtLabel, 50, 30);
    AddControl(AddDesign(*label, QStringLiteral("Default"), dtForm, 60, 30), fctInputField,
               QStringLiteral("Name"), QString(), 2, 2);
    AddControl(AddDesign(*label, QStringLiteral("Special"), dtForm, 90, 45), fctInputField,
               QStringLiteral("Name"), QString(), 2, 2);
    locations << Save(*label, QString::fromLatin1(name));
  }
  struct Case {
    const char* formName;  // null: no option
    QStringList expected;
  };
  // The option holds one form name per label, separated by "|", and case does not matter.
  // "Special||special" gives the second label no name, so it uses its first form, "Default".
  // "Special" alone reaches the first label, and the other two fall back in the same way.
  const Case cases[] = {
      {"Special||special", {"Special", "Default", "Special"}},
      {"Special", {"Special", "Default", "Default"}},
      {nullptr, {"Default", "Default", "Default"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.formName ? c.formName : "none");
    TAPIParams request;
    // Several labels are requested by joining their locations with "|", in the order in which the
    // window lists them.
    request.LabelName = locations.join(u'|');
    if (c.formName) request.Options.insert("formName", QString::fromLatin1(c.formName));
    TfrmDataEntryForm window;
    ASSERT_EQ(window.Prepare(&request, nullptr, nullptr, QString(), false, QString(), QString(), 0,
                             false),
              QString());
    QStringList forms;
    for (const auto& label : window.VisualLabelList) forms << label->GetDesign()->Source->Name();
    EXPECT_EQ(forms, c.expected);
    EXPECT_FALSE(window.panLabels->isHidden());
    EXPECT_EQ(window.cbLabel->count(), 3);
    // The form's height and the label panel.
    const int form = qRound(MmToPixels(c.expected[0] == "Special" ? 45 : 30, window.logicalDpiX()));
    EXPECT_EQ(window.height(), form + window.panLabels->sizeHint().height());
  }

  // First form only: another label keeps the controls and their values and changes the caption.
  TAPIParams request;
  request.LabelName = locations.join(u'|');
  request.Options.insert("useFirstFormOnly", QString());
  TfrmDataEntryForm window;
  ASSERT_EQ(
      window.Prepare(&request, nullptr, nullptr, QString(), false, QString(), QString(), 0, false),
      QString());
  auto* edit = window.findChild<QLineEdit*>(QStringLiteral("defc_1"));
  ASSERT_NE(edit, nullptr);
  // Neither the initial text nor a value from the record, so it survives only if the control is
  // not built again.
  edit->setText(QStringLiteral("kept"));
  window.cbLabel->setCurrentIndex(1);
  // Comparing the pointers shows that it is the very same control and not a new one with the same
  // name and text.
  EXPECT_EQ(window.findChild<QLineEdit*>(QStringLiteral("defc_1")), edit);
  EXPECT_EQ(edit->text(), QStringLiteral("kept"));
  // The two differ in this mode: the selected label is the one picked in the box, "B", while the
  // current label is the one whose form is on screen, "A".
  EXPECT_EQ(window.GetSelectedLabel(), window.VisualLabelList[1].get());
  EXPECT_EQ(window.GetCurrentLabel(), window.VisualLabelList[0].get());
  EXPECT_EQ(window.windowTitle(),
            QString::fromUtf8("Default from \"A\" - data entry for \"B\" · Kestrelpad"));
  window.show();
  test::SaveScreenshot(window, QStringLiteral("data-entry-form-three-labels"));

  // A label that is not there: its error, no window.
  TAPIParams missing;
  missing.LabelName =
      locations[0] + QStringLiteral("|") + dir.path() + QStringLiteral("/Gone.ktpl");
  QString printer;
  const TPrintResult result = TfrmDataEntryForm::Execute(&missing, nullptr, nullptr, QString(),
                                                         false, QString(), printer, 0, false);
  EXPECT_TRUE(result.NonPrintJobError.startsWith("The label was not found"))
      << result.NonPrintJobError.toStdString();
}

TEST_F(DataEntryFormTest, PrintQuantityPanelUnlessAControlTakesTheQuantity) {
  for (const bool bound : {false, true}) {
    SCOPED_TRACE(bound ? "bound" : "not bound");
    auto label = NewLabel(QStringLiteral("Quantity"));
    TDesign& form = AddDesign(*label, QStringLiteral("Form"), dtForm, 80, 30);
    // The lower-case name must still be recognized as the quantity field. The control then takes
    // the place of the panel.
    AddControl(form, fctInputField,
               bound ? QStringLiteral("printquantity") : QStringLiteral("Name"), QString(), 2, 2);
    label->CreateVisualDesigns();
    TDataRec record;
    TfrmDataEntryForm window;
    // The fifth argument asks for the quantity and the sixth is its default. The blanks around the
    // 5 are cut off before it is shown.
    window.Prepare(nullptr, &record, label.get(), QString(), true, QStringLiteral(" 5 "), QString(),
                   0, false);
    EXPECT_EQ(window.panPrintQuantity->isHidden(), bound);
    // Without the panel there is no quantity text to check, and the height below includes the
    // panel.
    if (bound) continue;
    EXPECT_EQ(window.edPrintQuantity->text(), QStringLiteral("5"));
    window.edPrintQuantity->setText(QStringLiteral("7"));
    // The panel's text is collected together with the controls and goes into the catalogue's own
    // quantity field.
    window.CollectValues();
    EXPECT_EQ(record.GetValue(AllFieldsMain()->PrintQuantity).toString(), QStringLiteral("7"));
    // The panel adds to the form's height instead of covering part of it: at 96 dpi, 113 pixels
    // for the 30 mm plus the panel's own height.
    EXPECT_EQ(window.height(), qRound(MmToPixels(30, window.logicalDpiX())) +
                                   window.panPrintQuantity->sizeHint().height());
  }
}

}  // namespace
}  // namespace kp
