// The real program under Xvfb: a barcode inserted in the designer, its property dialog set to a
// QR code of a data field, OK, the label saved; printed to PDF, each page's code reads back as
// its record's value.
#include "support/BarcodeReading.h"
#include "support/XvfbScript.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <string>

namespace kp {
namespace {

// Drives the program from outside, as a user would, and checks only what it leaves behind. The
// test writes a configuration, a label and a CSV file into a temporary directory and hands their
// paths to a shell script as variables. The script inserts the barcode, saves the label over the
// same file, prints it to PDF and turns the PDF into page images. Afterwards the test parses the
// saved label and decodes each expected page. A page image that cannot be loaded decodes to "<no
// page>", so a missing page fails with a readable difference.
std::string DecodePage(const QString& file) {
  const QImage page(file);
  return page.isNull() ? "<no page>" : test::ReadBarcodeText(page, ZXing::BarcodeFormat::QRCode);
}

// Positions within the element property dialog (1100 x 700): the symbology search, the first
// row of the grid, the "Data source" tab, its "Type:" box, its formula button and OK.
const char* const kScript = R"sh(
"$PROGRAM" designer --label "$LABEL" --dataFolder "$DATA" & pid=$!
wid=$(find_window 'Kestrelpad 20.*·')
[ -n "$wid" ] || { echo "no main window"; kill $pid; exit 3; }
sleep 2
xdotool key Return     # the copied label takes a new identity
sleep 1
xdotool windowactivate --sync "$wid" 2>/dev/null; xdotool windowfocus --sync "$wid"
# The records: a CSV file set up in the import settings window.
xdotool key ctrl+l
sleep 1.5
xdotool key Return
sleep 1
xdotool key Return
isw=$(find_window '^Import settings$')
[ -n "$isw" ] || { echo "no import settings window"; kill $pid; exit 4; }
sleep 1
xdotool key alt+t; sleep 0.3; xdotool type --delay 60 "CS"; sleep 0.5
xdotool key alt+f; sleep 0.3; xdotool type --delay 20 "$CSV"; sleep 0.5
for i in 1 2 3 4; do xdotool key ctrl+Next; sleep 0.4; done
sleep 1.5
xdotool key shift+Return
sleep 2
# The linear barcode command, a click on the label: the element's dialog opens.
eval $(xdotool getwindowgeometry --shell --prefix M "$wid")
xdotool mousemove $((MX + 118)) $((MY + 108)) click 1; sleep 0.5
xdotool mousemove $((MX + 711)) $((MY + 212)) click 1; sleep 2
d=$(find_window 'Element properties #')
[ -n "$d" ] || { echo "no element dialog"; import -window root "${SHOTS}fail.png"; kill $pid; exit 5; }
eval $(xdotool getwindowgeometry --shell $d)
xdotool mousemove $((X + 230)) $((Y + 56)) click 1; sleep 0.3
xdotool type --delay 40 "QR Code (regular"; sleep 0.8
xdotool mousemove $((X + 230)) $((Y + 83)) click 1; sleep 1
import -window root "${SHOTS}1-Symbology.png"
xdotool mousemove $((X + 133)) $((Y + 24)) click 1; sleep 0.8
xdotool mousemove $((X + 585)) $((Y + 56)) click 1; sleep 0.8
xdotool key Down; sleep 0.2; xdotool key Return; sleep 0.8
xdotool mousemove $((X + 74)) $((Y + 166)) click 1; sleep 1
f=$(find_window '^Formula$')
[ -n "$f" ] || { echo "no formula input"; import -window root "${SHOTS}fail.png"; kill $pid; exit 6; }
xdotool key ctrl+a; xdotool type --delay 40 "[Code]"; sleep 0.3
import -window root "${SHOTS}2-Formula.png"
eval $(xdotool getwindowgeometry --shell --prefix F $f)
xdotool mousemove $((FX + FWIDTH - 137)) $((FY + FHEIGHT - 24)) click 1; sleep 1
xdotool mousemove $((X + 1048)) $((Y + 677)) click 1; sleep 2
import -window root "${SHOTS}3-Designer.png"
xdotool windowactivate --sync "$wid" 2>/dev/null; xdotool windowfocus --sync "$wid"
xdotool key ctrl+s; sleep 2
kill $pid; wait $pid
# Printed to PDF from the preview's print dialog.
"$PROGRAM" preview --label "$LABEL" --printQuantity 1 --printer printToPdf --dataFolder "$DATA" & pid=$!
pw=$(find_window 'Print · ')
[ -n "$pw" ] || { echo "no print dialog"; kill $pid; exit 7; }
sleep 1
xdotool windowfocus --sync "$pw"; xdotool key Return; sleep 2
xdotool type "$PDF"; xdotool key Return; sleep 2
xdotool key Return; sleep 1
for i in $(seq 1 20); do kill -0 $pid 2>/dev/null || break; sleep 0.5; done
kill $pid 2>/dev/null
pdftoppm -r 200 -png "$PDF" "$PAGES"
echo "script done"
)sh";

// The checks run from the stored label to the printed pages, so a failure tells whether the dialog
// stored a wrong element or the print evaluated a right one wrongly.
TEST(ProgramBarcodeDialogTest, QRCodeOfADataFieldSetInTheDialogPrintsEachRecordsValue) {
  // The script calls these tools by name, and on a machine without one of them the test is skipped
  // instead of failed.
  if (const QString tool = test::MissingTool({"xvfb-run", "xdotool", "import", "pdftoppm"});
      !tool.isEmpty())
    GTEST_SKIP() << tool.toStdString() << " is not installed (scripts/debian-packages.txt)";
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  // The trailing slash matters, because the file name below is appended directly to this path.
  const QString data = dir.path() + QStringLiteral("/data/");
  ASSERT_TRUE(QDir().mkpath(data));
  QFile config(data + QStringLiteral("config.json"));
  ASSERT_TRUE(config.open(QIODevice::WriteOnly));
  // Written before the first start, since the script has no step that would answer a licence
  // question.
  config.write(R"({"iAgreeToTheEULA": true})");
  // Closed explicitly, as another process reads the file while this object is still in scope.
  config.close();
  // The sample label without its own barcode, so that only the inserted one is read.
  QFile sample(QStringLiteral(KP_SAMPLE_LABEL));
  ASSERT_TRUE(sample.open(QIODevice::ReadOnly));
  QByteArray bytes = sample.readAll();
  // Drops the three bytes of a UTF-8 byte order mark, so that the parser starts at the JSON text
  // itself.
  if (bytes.startsWith("\xEF\xBB\xBF")) bytes.remove(0, 3);
  nlohmann::json file = nlohmann::json::parse(bytes.toStdString());
  for (auto& design : file.at("designs")) {
    // The kept elements are collected in a new array, because erasing from the one being iterated
    // would upset the loop. It starts as an explicit array, so a design that held nothing but
    // barcodes gets [] and not null.
    nlohmann::json kept = nlohmann::json::array();
    for (const auto& element : design.at("elements"))
      if (element.at("type") != 6) kept.push_back(element);  // 6: barcode
    design["elements"] = kept;
  }
  // The script's Ctrl+S writes back to this path, so the file serves as input here and as the
  // result read further down.
  const QString label = dir.path() + QStringLiteral("/label.ktpl");
  QFile out(label);
  ASSERT_TRUE(out.open(QIODevice::WriteOnly));
  out.write(QByteArray::fromStdString(file.dump()));
  out.close();
  const QString csv = dir.path() + QStringLiteral("/people.csv");
  QFile records(csv);
  ASSERT_TRUE(records.open(QIODevice::WriteOnly));
  // The header names the fields: "Code" is the one the script types as [Code] in the formula
  // window. The two records differ in it, so a code that ignored the current record could not
  // match both pages.
  records.write("Name,City,Code\r\nGrace Kestrel,Oslo,KP-7001\r\nAlan Merlin,Lyon,KP-7002\r\n");
  records.close();

  // The script appends names such as "1-Symbology.png" to this prefix. It lies outside the
  // temporary directory, so the pictures are still there for inspection after the test.
  const QString shots =
      QStringLiteral(KP_SCREENSHOT_DIR) + QStringLiteral("/ProgramBarcodeDialog-");
  QDir().mkpath(QStringLiteral(KP_SCREENSHOT_DIR));
  const QString pdf = dir.path() + QStringLiteral("/printed.pdf");
  // Also a prefix: pdftoppm adds the page number and extension, so two pages become "page-1.png"
  // and "page-2.png".
  const QString pages = dir.path() + QStringLiteral("/page");
  // The script exits with 3 to 7 when a window it waits for does not appear, one number for each
  // window, after printing which one was missing.
  const test::TXvfbRun run =
      test::RunScriptUnderXvfb(dir.path(), QString::fromUtf8(kScript),
                               {{QStringLiteral("PROGRAM"), QStringLiteral(KP_PROGRAM)},
                                {QStringLiteral("DATA"), data},
                                {QStringLiteral("LABEL"), label},
                                {QStringLiteral("CSV"), csv},
                                {QStringLiteral("PDF"), pdf},
                                {QStringLiteral("PAGES"), pages},
                                {QStringLiteral("SHOTS"), shots}});
  ASSERT_NE(run.exitCode, -1) << "the program did not end: " << run.output.toStdString();
  // This text is echoed by the script's last command, so finding it shows that none of the early
  // exits was taken.
  EXPECT_TRUE(run.output.contains(QStringLiteral("script done"))) << run.output.toStdString();
  // The label holds a QR code of the field.
  QFile saved(label);
  ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
  QByteArray savedBytes = saved.readAll();
  if (savedBytes.startsWith("\xEF\xBB\xBF")) savedBytes.remove(0, 3);
  const nlohmann::json savedLabel = nlohmann::json::parse(savedBytes.toStdString());
  // Without this flag a label that holds no barcode would pass, as the checks inside the loop
  // would simply not run.
  bool found = false;
  for (const auto& element : savedLabel.at("designs").at(0).at("elements"))
    if (element.at("type") == 6) {
      found = true;
      EXPECT_EQ(element.at("barcode").at("type"), 58);
      // The script typed just "[Code]"; the stored text carries the "#formula#" prefix in front of
      // it.
      EXPECT_EQ(element.at("text"), "#formula#[Code]");
    }
  EXPECT_TRUE(found) << "no barcode in the saved label";
  // One page per record, each code its record's value.
  EXPECT_EQ(DecodePage(pages + QStringLiteral("-1.png")), "KP-7001") << run.output.toStdString();
  // The second page is what proves that the field is evaluated per record: a value fixed at the
  // first record would print KP-7001 here too.
  EXPECT_EQ(DecodePage(pages + QStringLiteral("-2.png")), "KP-7002");
  // A picture that was not written or cannot be read loads as a null image.
  for (const char* name : {"1-Symbology.png", "2-Formula.png", "3-Designer.png"})
    EXPECT_FALSE(QImage(shots + QString::fromLatin1(name)).isNull()) << name;
}

}  // namespace
}  // namespace kp
