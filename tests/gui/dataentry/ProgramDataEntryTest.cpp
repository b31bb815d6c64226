// The real program under Xvfb: "Kestrelpad form --label <form label>" shows the form, xdotool
// types the values and presses Enter (the print button is the default one), and the PDF holds
// them; in the designer, F8 opens scan and print, a barcode typed with Enter (as a keyboard-
// wedge scanner sends it) prints the record that holds it.
#include "DataEntryTestFixture.h"

#include "support/ImportSettingsServices.h"
#include "support/XvfbScript.h"

#include "model/data/DataFieldHelpers.h"
#include "printdata/AllImportSettingsTypesMain.h"
#include "printdata/ImportDataSource.h"
#include "printdata/ImportSettings.h"
#include "printdata/TemplateImportSettings.h"

#include <QFile>

namespace kp {
namespace {

using test::DataEntryTest;

using ProgramDataEntryTest = test::XvfbProgramTest;

// Writes the label of the form run with the test's own core objects.
class FormLabelWriter : public DataEntryTest {
 public:
  // The base class declares TestBody as pure virtual; this empty body lets the tests create the
  // writer as an ordinary local object.
  void TestBody() override {}
  QString Write(const QString& path) {
    // The test framework does not run this object, so SetUp is called by hand, and Finish makes
    // the matching TearDown call. Both public methods follow that order and return the error text
    // of saving, empty on success.
    SetUp();
    auto label = NewLabel(QStringLiteral("Order"));
    TDesign& print = AddDesign(*label, QStringLiteral("Label"), dtLabel, 100, 40);
    AddText(print, QStringLiteral("#formula#[Name]"), 5, 5, 90);
    AddText(print, QStringLiteral("#formula#[OrderCode]"), 5, 20, 90);
    TDesign& form = AddDesign(*label, QStringLiteral("Order entry"), dtForm, 110, 45);
    // The inputs fill the same two fields the label's formulas read, Name and OrderCode, so a
    // typed value reaches the PDF only by way of the record.
    AddControl(form, fctInputField, QStringLiteral("Name"), QString(), 5, 5, 80, 8);
    AddControl(form, fctInputField, QStringLiteral("OrderCode"), QString(), 5, 17, 80, 8);
    // The button both prints and closes the form. The script counts on this, as it waits for the
    // program to end by itself after Enter.
    AddButton(form, QStringLiteral("Print"), bcaPrint, true, 5, 30);
    return Finish(*label, path);
  }
  // A label showing Name and Code whose data source is the CSV file, its Barcode column the
  // field that holds barcodes.
  QString WriteShelfLabel(const QString& path, const QString& csv) {
    SetUp();
    objects.TemplateServices(std::make_unique<test::TImportSettingsTemplateServices>());
    auto label = NewLabel(QStringLiteral("Shelf"));
    TDesign& print = AddDesign(*label, QStringLiteral("Label"), dtLabel, 100, 40);
    AddText(print, QStringLiteral("#formula#[Name]"), 5, 5, 90);
    AddText(print, QStringLiteral("#formula#[Code]"), 5, 20, 90);
    TImportSettings& settings = *ImportSettingsOf(*label);
    auto source = std::make_unique<TImportDataSource>(&settings);
    source->SetImportSettingsType(AllImportSettingsTypesMain()->edtCSV);
    // Only the path is stored here. The CSV file need not exist yet: the test writes it after the
    // label has been saved.
    source->ConnStr = csv;
    // The names equal the header line of the CSV file. Only Barcode is marked as holding barcodes,
    // and the label prints Name and Code, so the scanned text itself is not what appears on paper.
    for (const char* name : {"Name", "City", "Code", "Barcode"}) {
      source->DataFields.push_back(
          CreateDataFieldProps(QString::fromLatin1(name), QString(), ptString, fptTemplateVar));
      source->DataFields.back()->IsBarcodeField = QByteArray(name) == "Barcode";
    }
    settings.Items.push_back(std::move(source));
    return Finish(*label, path);
  }

 private:
  QString Finish(TVisualLabel& label, const QString& path) {
    label.CreateVisualDesigns();
    label.SetIsNew(false);
    // The error is kept and returned after TearDown, so the calling test makes the check and can
    // stop there.
    const QString error = label.SaveToLocation(path);
    TearDown();
    return error;
  }
};

TEST_F(ProgramDataEntryTest, FormModePrintsTheTypedValues) {
  if (!test::MissingTool({"pdftotext"}).isEmpty()) GTEST_SKIP() << "pdftotext is not installed";
  const QString label = dir.path() + QStringLiteral("/order.ktpl");
  {
    // The block ends the writer, with its core objects and its own temporary folder, before the
    // program starts. The label survives because its path lies in this test's folder.
    FormLabelWriter writer;
    ASSERT_EQ(writer.Write(label), QString());
  }
  const QString pdf = dir.path() + QStringLiteral("/order.pdf");
  const QString shots = QStringLiteral(KP_SCREENSHOT_DIR) + QStringLiteral("/ProgramDataEntry-");
  QDir().mkpath(QStringLiteral(KP_SCREENSHOT_DIR));
  // The script starts the program in the background and leaves with 3 when the form window is not
  // found. After Enter it waits up to 20 seconds (40 times 0.5) for a PDF that is not empty, then
  // up to 20 more for the program to end. One that is still running is photographed and killed.
  // The variables listed after the script supply its paths.
  const test::TXvfbRun run =
      test::RunScriptUnderXvfb(dir.path(), QString::fromUtf8(R"(
"$PROGRAM" form --label "$LABEL" --printer printToPdf --outputFile "$PDF" --dataFolder "$DATA" &
pid=$!
w=$(find_window 'data entry for')
[ -n "$w" ] || { echo "no form window"; import -window root "${SHOTS}fail.png"; kill $pid; exit 3; }
sleep 1.5
xdotool windowactivate --sync "$w" 2>/dev/null; xdotool windowfocus --sync "$w"
sleep 0.5
xdotool type --delay 40 "Ann Smith"
xdotool key shift+Tab
xdotool type --delay 40 "ORD-4711"
sleep 0.5
import -window root "${SHOTS}1-Form.png"
xdotool key Return
for i in $(seq 1 40); do [ -s "$PDF" ] && break; sleep 0.5; done
for i in $(seq 1 40); do kill -0 $pid 2>/dev/null || break; sleep 0.5; done
kill -0 $pid 2>/dev/null && { import -window root "${SHOTS}2-Left.png"; kill $pid; }
wait $pid
echo "run exit code $?"
)"),
                               {{QStringLiteral("PROGRAM"), QStringLiteral(KP_PROGRAM)},
                                {QStringLiteral("DATA"), data},
                                {QStringLiteral("LABEL"), label},
                                {QStringLiteral("PDF"), pdf},
                                {QStringLiteral("SHOTS"), shots}});
  ASSERT_NE(run.exitCode, -1) << run.output.toStdString();
  // The script ends with an echo, so its own exit code says nothing about the program. The code
  // that wait returned is therefore read from the output.
  EXPECT_TRUE(run.output.contains(QStringLiteral("run exit code 0"))) << run.output.toStdString();
  const QString text = test::PdfText(pdf);
  EXPECT_TRUE(text.contains(QStringLiteral("Ann Smith"))) << text.toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral("ORD-4711"))) << text.toStdString();
}

TEST_F(ProgramDataEntryTest, DesignerF8PrintsTheRecordOfATypedBarcode) {
  if (!test::MissingTool({"pdftotext"}).isEmpty()) GTEST_SKIP() << "pdftotext is not installed";
  const QString label = dir.path() + QStringLiteral("/shelf.ktpl");
  const QString csv = dir.path() + QStringLiteral("/stock.csv");
  {
    FormLabelWriter writer;
    // The label is saved first, with the path of a CSV file that is written only further down.
    ASSERT_EQ(writer.WriteShelfLabel(label, csv), QString());
  }
  QFile file(csv);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("Name,City,Code,Barcode\r\n");
  // Each %1 in the row is replaced by the same number, so i = 3 gives "Person 3,Town 3,KP-3,BC-3".
  for (int i = 1; i <= 5; ++i)
    file.write(QStringLiteral("Person %1,Town %1,KP-%1,BC-%1\r\n").arg(i).toUtf8());
  // Closing writes out the buffered rows before the program opens the file.
  file.close();
  // The user's printer is the built-in PDF printer.
  ASSERT_TRUE(QDir().mkpath(data + QStringLiteral("User settings")));
  // The folder is made first because QFile does not create folders. The name is appended without a
  // slash, so data has to end with one.
  QFile settings(data + QStringLiteral("User settings/settings.json"));
  ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
  settings.write(R"({"version": 2600, "usePrinterSelectMethodFromLabel": false,
                     "printerSelectMethod": 2, "selectedPrinter": "KestrelpadBuildInPrinter_PDF"})");
  settings.close();
  const QString pdf = dir.path() + QStringLiteral("/scanned.pdf");
  const QString shots = QStringLiteral(KP_SCREENSHOT_DIR) + QStringLiteral("/ProgramScanAndPrint-");
  QDir().mkpath(QStringLiteral(KP_SCREENSHOT_DIR));
  // The script sends ctrl+l and allows four seconds before F8, so that the rows are there when
  // BC-3 is looked up. The first Enter ends the barcode, and the path typed next answers the
  // question for the PDF's file name. Leaving with 3 means no main window, with 5 no scan window.
  // After up to 30 seconds of waiting for the PDF, Escape is sent, the main window is closed and
  // remaining questions are answered until the program has gone.
  const test::TXvfbRun run =
      test::RunScriptUnderXvfb(dir.path(), QString::fromUtf8(R"(
"$PROGRAM" designer --label "$LABEL" --dataFolder "$DATA" & pid=$!
wid=$(find_window 'Kestrelpad 20.*·')
[ -n "$wid" ] || { echo "no main window"; import -window root "${SHOTS}fail.png"; kill $pid; exit 3; }
sleep 3
xdotool windowactivate --sync "$wid" 2>/dev/null; xdotool windowfocus --sync "$wid"
xdotool key ctrl+l
sleep 4
import -window root "${SHOTS}0-Imported.png"
xdotool key F8
s=$(find_window '^Scan and Print$')
[ -n "$s" ] || { echo "no scan window"; import -window root "${SHOTS}fail.png"; kill $pid; exit 5; }
sleep 1
xdotool type --delay 40 "BC-3"
xdotool key Return
sleep 3
import -window root "${SHOTS}1-PrintFile.png"
xdotool type --delay 20 "$PDF"
xdotool key Return
for i in $(seq 1 60); do [ -s "$PDF" ] && break; sleep 0.5; done
sleep 2
import -window root "${SHOTS}2-Printed.png"
xdotool key Escape
sleep 1
close_and_confirm "$wid"
answer_until_gone $pid
wait $pid
echo "run exit code $?"
)"),
                               {{QStringLiteral("PROGRAM"), QStringLiteral(KP_PROGRAM)},
                                {QStringLiteral("DATA"), data},
                                {QStringLiteral("LABEL"), label},
                                {QStringLiteral("CSV"), csv},
                                {QStringLiteral("PDF"), pdf},
                                {QStringLiteral("SHOTS"), shots},
                                {QStringLiteral("CLOSE_WINDOW"), QStringLiteral(KP_CLOSE_WINDOW)}});
  ASSERT_NE(run.exitCode, -1) << run.output.toStdString();
  EXPECT_TRUE(run.output.contains(QStringLiteral("run exit code 0"))) << run.output.toStdString();
  const QString text = test::PdfText(pdf);
  // BC-3 was typed but KP-3 is expected, which can only come from the matched row. The absence of
  // KP-2 shows that the neighbouring row was not printed, and the first check makes sure that the
  // PDF could be read at all.
  EXPECT_TRUE(text.contains(QStringLiteral("KP-3"))) << text.toStdString();
  EXPECT_FALSE(text.contains(QStringLiteral("KP-2"))) << text.toStdString();
}

}  // namespace
}  // namespace kp
