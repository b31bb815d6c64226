// Scan and print: matching as a table (found, not found, letter case, several found, the
// description), the cleaned scan and the pasted lists, the record and quantity printed per
// entry; the window scanning and printing at once or collecting, the list commands, the
// colours, and the settings kept in the user settings.
#include "DataEntryTestFixture.h"

#include "support/Screenshot.h"

#include "gui/dataentry/ScanMatching.h"
#include "gui/dataentry/frmScanAndPrintSettings.h"

#include "foundation/Result.h"
#include "model/data/DataRec.h"
#include "model/data/DataRecords.h"
#include "model/settings/UserSettings.h"
#include "print/job/PrintResult.h"

#include <QAbstractItemModel>
#include <QCheckBox>
#include <QComboBox>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTableView>
#include <QTest>

namespace kp {
namespace {

using test::DataEntryTest;

// The fixture links a small table of records, a label that prints Name and Code, and a matcher
// that points at both. Tests call the matcher directly or go through a window, which shares the
// matcher and the scan and print settings. What the window prints is seen in two ways: the records
// handed to its callback, and the text of the PDF.
class ScanAndPrintTest : public DataEntryTest {
 protected:
  void SetUp() override {
    DataEntryTest::SetUp();
    code = Field(QStringLiteral("Code"));
    name = Field(QStringLiteral("Name"));
    name->Caption = QStringLiteral("Product");
    // B-2 stands twice, to show which of several records is taken, and D-4 has no name, to show
    // how a missing value is described.
    const char* rows[][2] = {
        {"A-1", "Apples"}, {"B-2", "Bread"}, {"B-2", "Butter"}, {"C-3", "Cheese"}, {"D-4", ""}};
    for (const auto& row : rows) {
      auto record = std::make_unique<TDataRec>();
      record->SetValue(code, QString::fromLatin1(row[0]));
      if (*row[1]) record->SetValue(name, QString::fromLatin1(row[1]));
      // The quantity is stored as text and differs from the current record's 1 set below, so a
      // test can tell which record a quantity came from.
      record->SetValue(AllFieldsMain()->PrintQuantity, QStringLiteral("2"));
      records.Add(std::move(record));
    }
    label = NewLabel(QStringLiteral("Shelf"));
    TDesign& design = AddDesign(*label, QStringLiteral("Label"), dtLabel, 80, 30);
    AddText(design, QStringLiteral("#formula#[Name]"), 4, 4);
    AddText(design, QStringLiteral("#formula#[Code]"), 4, 14);
    label->CreateVisualDesigns();
    TDataRec current;
    // No row of the table is called "Current", so this name in a result proves that the label's
    // own record was used.
    current.SetValue(name, QStringLiteral("Current"));
    current.SetValue(AllFieldsMain()->PrintQuantity, QStringLiteral("1"));
    label->SetDynamicData(&current);
    matcher.BarcodeFP = code;
    matcher.DataRecords = &records;
    matcher.VisualLabel = label.get();
    // The matcher gets the address of the vector, not its content, so a test can assign other
    // fields to descriptive and the next lookup uses them.
    matcher.ProductDescriptiveFields = &descriptive;
  }

  TScanAndPrint& Settings() { return objects.Settings().UserSettings.ScanAndPrint; }
  std::unique_ptr<TfrmScanAndPrintSettings> Window() {
    // The window works on the live settings object, so tests can look at Settings() directly after
    // a click. The callback notes the record of each printed entry.
    return std::make_unique<TfrmScanAndPrintSettings>(
        Settings(), matcher, [this](TDataRec* record) { printed.push_back(record); });
  }
  static void Scan(TfrmScanAndPrintSettings& window, const QString& text) {
    // The text goes in key by key and ends with Return, the way a keyboard-wedge scanner delivers
    // a code.
    QTest::keyClicks(window.edScan, text);
    QTest::keyClick(window.edScan, Qt::Key_Return);
  }
  QStringList Column(const TfrmScanAndPrintSettings& window, int column) {
    QStringList texts;
    // The rows are counted in the list held by the settings, while the texts come from the window.
    // Column 0 is the row number, 1 the barcode and 2 the status.
    for (int row = 0; row < static_cast<int>(Settings().ScannedBarcodeList.Items.size()); ++row)
      texts << window.CellText(row, column);
    return texts;
  }

  TFieldProps* code = nullptr;
  TFieldProps* name = nullptr;
  TDataRecords records;
  std::unique_ptr<TVisualLabel> label;
  // Tests that check descriptions replace this single null entry with real fields.
  std::vector<TFieldProps*> descriptive{nullptr};
  TScanMatcher matcher;
  // These pointers refer to entries of records and are not owned. A null stands for a barcode that
  // was printed without a record in the table.
  std::vector<TDataRec*> printed;
};

TEST_F(ScanAndPrintTest, MatchingTakesTheFirstRecordWithExactlyTheBarcode) {
  // The order here is the order in the description. Name appears under its caption "Product", Code
  // under its own name.
  descriptive = {name, code};
  struct Case {
    const char* barcode;
    int record;  // -1: not found
    const char* description;
  };
  const Case cases[] = {
      {"A-1", 0, "Product: Apples · Code: A-1"},
      {"B-2", 1, "Product: Bread · Code: B-2"},  // the first of two
      {"b-2", -1, ""},                           // letter case counts
      {"B-2 ", -1, ""},                          // the whole text
      {"D-4", 4, "Code: D-4"},                   // an empty value is left out
      {"", -1, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.barcode);
    TScannedBarcode entry;
    entry.Barcode = QString::fromLatin1(c.barcode);
    // The old error is put in so that the last check of the loop proves that a lookup clears it,
    // whether or not a record is found.
    entry.ErrorText = QStringLiteral("old");
    matcher.LookupBarcode(entry);
    EXPECT_EQ(entry.Status, c.record < 0 ? sbsNotFound : sbsFound);
    EXPECT_EQ(entry.MatchedRecord, c.record < 0 ? nullptr : records.Items[c.record].get());
    EXPECT_EQ(entry.DisplayText, QString::fromUtf8(c.description));
    EXPECT_EQ(entry.ErrorText, QString());
  }
  // A long value is cut to 50 characters.
  records.Items[0]->SetValue(name, QString(70, u'x'));
  TScannedBarcode entry;
  entry.Barcode = QStringLiteral("A-1");
  descriptive = {name};
  matcher.LookupBarcode(entry);
  // The limit counts the value alone: of 70 characters 50 remain, and the 9 characters of
  // "Product: " come on top.
  EXPECT_EQ(entry.DisplayText, QStringLiteral("Product: ") + QString(50, u'x'));
}

TEST_F(ScanAndPrintTest, ScannedAndPastedTexts) {
  // A symbology identifier is a bracket, a capital letter and one more character: "]C1(01)123"
  // loses its first three characters. "]x1A" stays whole because the x is a small letter. Spaces
  // and line ends around the code go as well, so a scan of nothing but a line end becomes empty.
  const struct {
    const char* text;
    const char* cleaned;
  } scans[] = {{"]C1(01)123\r\n", "(01)123"},
               {"]Q3ABC  \n", "ABC"},
               {"]x1A", "]x1A"},
               {" A-1\r", "A-1"},
               {"\r\n", ""}};
  for (const auto& c : scans)
    EXPECT_EQ(TScanMatcher::CleanScannedText(QString::fromLatin1(c.text)),
              QString::fromLatin1(c.cleaned))
        << c.text;
  // Comma, space, semicolon and line ends all separate barcodes. Empty pieces are dropped, so the
  // blank line at the end of the second text adds no entry and separators alone give an empty
  // list.
  EXPECT_EQ(TScanMatcher::SplitPastedText("A,B C;D"), QStringList({"A", "B", "C", "D"}));
  EXPECT_EQ(TScanMatcher::SplitPastedText("A-1\r\nB-2\r\n\r\n"), QStringList({"A-1", "B-2"}));
  EXPECT_EQ(TScanMatcher::SplitPastedText(" ;, "), QStringList());
}

TEST_F(ScanAndPrintTest, RecordToPrintAndItsQuantity) {
  TScannedBarcode found;
  found.Barcode = QStringLiteral("C-3");
  matcher.LookupBarcode(found);
  TScannedBarcode unknown;
  unknown.Barcode = QStringLiteral("Z-9");
  matcher.LookupBarcode(unknown);
  TFieldProps* quantity = AllFieldsMain()->PrintQuantity;
  struct Case {
    const char* what;
    THowToGetQuantityToPrint how;
    QVariant expected;
  };
  // Each source has its own value, 2 in the table, 5 as the answer and 7 in the settings, so a
  // mix-up shows at once. The fixed quantity arrives as a number, the other two as text.
  const Case cases[] = {{"from the table", hgqpFromTable, QStringLiteral("2")},
                        {"asked", hgqpAsk, QStringLiteral("5")},
                        {"fixed", hgqpSpecified, 7}};
  TScanAndPrint& settings = Settings();
  settings.QuantityToPrint = 7;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    settings.HowToGetQuantityToPrint = c.how;
    // The answer "5" is passed in all three cases but may count only when the quantity is asked
    // for.
    const std::unique_ptr<TDataRec> record =
        matcher.RecordToPrint(found, settings, QStringLiteral("5"));
    EXPECT_EQ(record->GetValue(name).toString(), QStringLiteral("Cheese"));
    EXPECT_EQ(record->GetValue(quantity), c.expected);
  }
  // Not in the print data: the label's current record with the barcode put in.
  const std::unique_ptr<TDataRec> record = matcher.RecordToPrint(unknown, settings, QString());
  // The name is kept from the label's current record, while Code, the barcode field, now holds the
  // scanned Z-9.
  EXPECT_EQ(record->GetValue(name).toString(), QStringLiteral("Current"));
  EXPECT_EQ(record->GetValue(code).toString(), QStringLiteral("Z-9"));

  // The quantity question: the label's default quantity offered, an empty answer prints none.
  label->PrintDataEntrySettings().SetDefaultPrintQuantity(QStringLiteral(" 3 "));
  QString asked;
  // Inputs supplies the text typed into the question and Answers the button pressed. Both the
  // answer " 4 " and the default " 3 " are trimmed, hence "4" as the result and a question
  // starting with "3".
  ui->Inputs = {QStringLiteral(" 4 ")};
  ui->Answers = {mrOk};
  EXPECT_TRUE(matcher.AskQuantity(asked));
  EXPECT_EQ(asked, QStringLiteral("4"));
  EXPECT_TRUE(ui->Texts.back().startsWith(QStringLiteral("3")));
  ui->Inputs = {QStringLiteral("  ")};
  ui->Answers = {mrOk};
  // A blank answer counts as no quantity even though OK was pressed; Cancel below gives the same
  // result.
  EXPECT_FALSE(matcher.AskQuantity(asked));
  ui->Answers = {mrCancel};
  EXPECT_FALSE(matcher.AskQuantity(asked));

  // The outcome of a print.
  std::vector<TScannedBarcode*> entries{&found, &unknown};
  // One result object goes through three outcomes. Cancelling leaves the entries as they were, an
  // error marks them with its text, and success marks them as printed. The order matters, because
  // the last step also shows that an entry in error can become printed.
  TPrintResult result;
  result.NonPrintJobError = kOperationCanceledByUser;
  TResult message;
  EXPECT_FALSE(TScanMatcher::ApplyPrintOutcome(entries, result, message));
  EXPECT_EQ(message.ErrS, QStringLiteral("Operation canceled by user."));
  EXPECT_EQ(found.Status, sbsFound);
  result.NonPrintJobError = QStringLiteral("Printer offline");
  EXPECT_FALSE(TScanMatcher::ApplyPrintOutcome(entries, result, message));
  EXPECT_EQ(found.Status, sbsError);
  EXPECT_EQ(unknown.ErrorText, QStringLiteral("Printer offline"));
  result.NonPrintJobError.clear();
  EXPECT_TRUE(TScanMatcher::ApplyPrintOutcome(entries, result, message));
  // The unknown barcode becomes printed too: the outcome is applied to the entries handed in,
  // whether or not they had matched a record.
  EXPECT_EQ(unknown.Status, sbsPrinted);
}

TEST_F(ScanAndPrintTest, ImmediateModePrintsAScannedBarcodeAtOnce) {
  // No mode is set here, so the window runs in the one that the fixture's Clear leaves, which
  // prints at once.
  std::unique_ptr<TfrmScanAndPrintSettings> window = Window();
  window->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  const QString pdf = out + QStringLiteral("bread.pdf");
  // This answers the PDF printer's question for a file name; each print job in the test needs a
  // new entry.
  ui->FilesToSave = {pdf};
  // A scanner's Enter ends the code; its symbology identifier goes.
  Scan(*window, QStringLiteral("]C1B-2"));
  EXPECT_EQ(window->edScan->text(), QString());
  // The record must be the very object in the table, the first of the two B-2 rows, and the
  // callback must have run just once.
  ASSERT_EQ(printed, std::vector<TDataRec*>{records.Items[1].get()});
  EXPECT_EQ(Column(*window, 2), QStringList({"Printed."}));
  const QString text = test::PdfText(pdf);
  EXPECT_TRUE(text.contains(QStringLiteral("Bread"))) << text.toStdString();
  EXPECT_FALSE(text.contains(QStringLiteral("Butter")));

  // Unknown, with "Print barcode even if..." off: the message, nothing printed.
  Scan(*window, QStringLiteral("b-2"));
  EXPECT_EQ(ui->Texts.back(), QStringLiteral("Barcode \"b-2\" is not found."));
  EXPECT_EQ(printed.size(), 1u);
  // The lambda asks the model anew on each call, so the same cell, the status of the second entry
  // "b-2", can be compared before and after the option changes.
  const auto colour = [&window] {
    const QAbstractItemModel* model = window->gridBarcodes->model();
    return model->data(model->index(1, 2), Qt::ForegroundRole);
  };
  EXPECT_EQ(colour().value<QColor>(), QColor(224, 96, 0));
  // With it on: the label's current record with the scanned barcode, and the default colour.
  window->chbPrintEvenIfBarcodeIsNotInTheTable->setChecked(true);
  EXPECT_TRUE(Settings().PrintEvenIfBarcodeIsNotInTheTable);
  // An invalid value means that the model names no colour and the view uses its own.
  EXPECT_FALSE(colour().isValid());
  const QString unknownPdf = out + QStringLiteral("unknown.pdf");
  ui->FilesToSave = {unknownPdf};
  Scan(*window, QStringLiteral("Z-9"));
  ASSERT_EQ(printed.size(), 2u);
  // Z-9 has no record in the table, so the callback receives null, although a label was printed.
  EXPECT_EQ(printed.back(), nullptr);
  const QString unknown = test::PdfText(unknownPdf);
  EXPECT_TRUE(unknown.contains(QStringLiteral("Current")) && unknown.contains("Z-9"))
      << unknown.toStdString();
  // The failed scan stays in the list between the printed ones, and the first entry shows the
  // barcode without its "]C1".
  EXPECT_EQ(Column(*window, 1), QStringList({"B-2", "b-2", "Z-9"}));
  EXPECT_EQ(Column(*window, 0), QStringList({"1", "2", "3"}));
  test::SaveScreenshot(*window, QStringLiteral("scan-and-print"));
  window->pcMain->setCurrentIndex(1);
  test::SaveScreenshot(*window, QStringLiteral("scan-and-print-settings"));
}

TEST_F(ScanAndPrintTest, CollectedBarcodesPrintInOneJobWithOneQuantityQuestion) {
  // The settings are changed before the window is made, because its controls take their state from
  // them when it opens; the two checks below confirm it.
  Settings().Mode = sapmCollectThenPrint;
  Settings().HowToGetQuantityToPrint = hgqpAsk;
  std::unique_ptr<TfrmScanAndPrintSettings> window = Window();
  EXPECT_EQ(window->cbMode->currentIndex(), 1);
  EXPECT_TRUE(window->rbtnHowToGetQuantityToPrint_1->isChecked());
  // Collect mode: a scan only waits; an empty scan says nothing.
  Scan(*window, QStringLiteral("A-1"));
  Scan(*window, QString());
  EXPECT_TRUE(ui->Texts.isEmpty());
  window->PasteBarcodes(QStringLiteral("C-3,Z-9;B-2"));
  EXPECT_EQ(Column(*window, 2), QStringList({"Found.", "Found.", "Not found.", "Found."}));
  // Entries 1 and 3 came in with the same paste, so they carry one common scan date.
  EXPECT_EQ(Settings().ScannedBarcodeList.Items[1]->ScanDate,
            Settings().ScannedBarcodeList.Items[3]->ScanDate);
  EXPECT_TRUE(printed.empty());
  window->gridBarcodes->selectAll();
  const QString pdf = out + QStringLiteral("collected.pdf");
  ui->FilesToSave = {pdf};
  // The single input and the single OK must serve all selected entries.
  ui->Inputs = {QStringLiteral("3")};
  ui->Answers = {mrOk};
  window->PrintScannedBarcodes(false);
  // One question, with the label's default quantity offered.
  EXPECT_EQ(ui->Texts, QStringList({"1"}));
  // The unknown barcode is left out; the others print three times each, in one job.
  EXPECT_EQ(Column(*window, 2), QStringList({"Printed.", "Printed.", "Not found.", "Printed."}));
  // The callback runs once per entry and not once per copy: 3 calls here, while the PDF holds 3
  // times 3 labels.
  EXPECT_EQ(printed.size(), 3u);
  const QString text = test::PdfText(pdf);
  EXPECT_EQ(text.count(QStringLiteral("Apples")), 3) << text.toStdString();
  EXPECT_EQ(text.count(QStringLiteral("Cheese")), 3);
  EXPECT_EQ(text.count(QStringLiteral("Bread")), 3);
  // Printed entries never print again; a cancelled question prints nothing.
  window->PrintScannedBarcodes(false);
  // Still one text in the list: with nothing left to print, the quantity is not even asked for.
  EXPECT_EQ(ui->Texts.size(), 1);
  EXPECT_EQ(printed.size(), 3u);

  // Reset the status of two rows: they are matched again and can print once more.
  window->gridBarcodes->clearSelection();
  // Row 0 is the printed A-1 and row 2 the unknown Z-9. Matching them again must give "Found." for
  // the first and leave the second at "Not found.", while rows 1 and 3 keep "Printed.".
  for (int row : {0, 2})
    window->gridBarcodes->selectionModel()->select(
        window->gridBarcodes->model()->index(row, 0),
        QItemSelectionModel::Select | QItemSelectionModel::Rows);
  ui->Answers = {mrOk};
  window->ChangeStatusOfSelected();
  EXPECT_EQ(Column(*window, 2), QStringList({"Found.", "Printed.", "Not found.", "Printed."}));
  // With the question cancelled, no callback runs and A-1 keeps "Found.", so it can still be
  // printed later.
  ui->Answers = {mrCancel};
  ui->Inputs.clear();
  window->PrintScannedBarcodes(false);
  EXPECT_EQ(printed.size(), 3u);
  EXPECT_EQ(Column(*window, 2)[0], QStringLiteral("Found."));
}

TEST_F(ScanAndPrintTest, ListCommandsAndTheListAcrossWindows) {
  Settings().Mode = sapmCollectThenPrint;
  {
    std::unique_ptr<TfrmScanAndPrintSettings> window = Window();
    // None of the five barcodes is in the table, which the second half of the test relies on.
    window->PasteBarcodes(QStringLiteral("P1\r\nP2\r\nP3\r\nP4\r\nP5\r\n"));
    EXPECT_EQ(Column(*window, 1), QStringList({"P1", "P2", "P3", "P4", "P5"}));
    // Copy with one selected row: its barcode only.
    QTableView* grid = window->gridBarcodes;
    grid->setCurrentIndex(grid->model()->index(2, 1));
    grid->selectRow(2);
    EXPECT_EQ(window->CopyText(), QStringLiteral("P3"));
    // Delete two of five: the rest numbered 1 to 3.
    grid->clearSelection();
    // Rows 1 and 3 are P2 and P4. With the Rows flag one index selects its whole row, and the two
    // selections add up.
    for (int row : {1, 3})
      grid->selectionModel()->select(grid->model()->index(row, 0),
                                     QItemSelectionModel::Select | QItemSelectionModel::Rows);
    // With more than one row selected the copy holds whole rows, their columns parted by tabs,
    // instead of the bare barcode.
    EXPECT_TRUE(window->CopyText().contains(u'\t'));
    ui->Answers = {mrOk};
    window->DeleteSelected();
    EXPECT_TRUE(ui->Texts.back().startsWith(QStringLiteral("Selected rows (2) will be deleted.")));
    EXPECT_EQ(Column(*window, 1), QStringList({"P1", "P3", "P5"}));
    EXPECT_EQ(Column(*window, 0), QStringList({"1", "2", "3"}));
    // The quick search hides rows; a cancelled clear keeps the list.
    window->bedGridSearch->setText(QStringLiteral("p5"));
    // The small "p5" finds P5: the quick search ignores letter case, unlike the matching of
    // barcodes.
    EXPECT_EQ(grid->model()->rowCount(), 1);
    window->bedGridSearch->clear();
    ui->Answers = {mrCancel};
    window->ClearList();
    // The count is taken from the settings and not from the grid, so it shows the list itself was
    // kept.
    EXPECT_EQ(Settings().ScannedBarcodeList.Items.size(), 3u);
  }
  // The list and its statuses outlive the window; a settings change matches again.
  TDataRec* added = records.Add(std::make_unique<TDataRec>());
  // P3 joins the table only now, after it was scanned. The new window must still show the stored
  // "Not found.", and only the change of the quantity option below makes it "Found.".
  added->SetValue(code, QStringLiteral("P3"));
  std::unique_ptr<TfrmScanAndPrintSettings> window = Window();
  EXPECT_EQ(Column(*window, 2), QStringList({"Not found.", "Not found.", "Not found."}));
  window->rbtnHowToGetQuantityToPrint_2->setChecked(true);
  EXPECT_EQ(Settings().HowToGetQuantityToPrint, hgqpSpecified);
  EXPECT_EQ(Column(*window, 2), QStringList({"Not found.", "Found.", "Not found."}));
  ui->Answers = {mrOk};
  window->ClearList();
  // The confirmed clear empties the list in the settings, so a window opened later would start
  // with no entries.
  EXPECT_TRUE(Settings().ScannedBarcodeList.Items.empty());
}

}  // namespace
}  // namespace kp
