// The real program under Xvfb: a CSV of 1,000 records imported with Ctrl+L, every second record
// marked through the range command, quantity 2 set on three records, printed to PDF, the print
// data saved with Ctrl+S and exported to .xlsx with Ctrl+E; the PDF (pdftotext), the print
// history and the workbook (read back with openpyxl) hold exactly those marks and quantities.
#include "support/XvfbScript.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace kp {
namespace {

// A file that cannot be opened reads as empty, so the search for the saved print data below passes
// over it instead of stopping.
QByteArray ReadBytes(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// All input is written before the script starts, and the script runs to its end before the first
// check. The checks then read the files the run left behind and the script's output, so a failure
// in the window shows up as a missing file or a wrong count.
TEST(ProgramPrintDataTest, ImportMarkSetQuantitiesPrintSaveAndExport) {
  if (const QString tool =
          test::MissingTool({"xvfb-run", "xdotool", "import", "python3", "pdftotext"});
      !tool.isEmpty())
    GTEST_SKIP() << tool.toStdString() << " is not installed (scripts/debian-packages.txt)";
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  // The trailing slash is needed: the settings paths below are built by appending straight to this
  // string.
  const QString data = dir.path() + QStringLiteral("/data/");
  const QString label = dir.path() + QStringLiteral("/sample.ktpl");
  ASSERT_TRUE(test::PrepareDesignerRun(data, QStringLiteral(KP_SAMPLE_LABEL), label));
  const QString csv = dir.path() + QStringLiteral("/people.csv");
  QFile file(csv);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("Name,City,Code\r\n");
  // Record 1 becomes "Person 1,Town 1,KP-10001" and record 1000 ends in KP-11000. All codes have
  // five digits, so none is the start of another and counting a code in the PDF text is exact. A
  // code is odd exactly when its record number is, which the workbook check uses.
  for (int i = 1; i <= 1000; ++i)
    file.write(QStringLiteral("Person %1,Town %1,KP-%2\r\n").arg(i).arg(10000 + i).toUtf8());
  // Closing writes out what is still buffered, so the program finds all 1,000 rows when it imports
  // the file.
  file.close();
  QStringList odd;
  // Gives the 500 numbers 1, 3, 5 up to 999, which are typed into the range command as one list
  // joined by commas.
  for (int i = 1; i <= 1000; i += 2) odd << QString::number(i);
  const QString xlsx = dir.path() + QStringLiteral("/export.xlsx");
  const QString pdf = dir.path() + QStringLiteral("/labels.pdf");
  // The user's printer is the built-in PDF printer.
  ASSERT_TRUE(QDir().mkpath(data + QStringLiteral("User settings")));
  QFile settings(data + QStringLiteral("User settings/settings.json"));
  ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
  settings.write(R"({"version": 2600, "usePrinterSelectMethodFromLabel": false,
                     "printerSelectMethod": 2, "selectedPrinter": "KestrelpadBuildInPrinter_PDF"})");
  settings.close();

  // The pictures go to the build's screenshot folder, not to the temporary one, so they are still
  // there after the test.
  const QString shots = QStringLiteral(KP_SCREENSHOT_DIR) + QStringLiteral("/ProgramPrintData-");
  QDir().mkpath(QStringLiteral(KP_SCREENSHOT_DIR));
  // The names in capitals get their values from the list after the script. Clicks are offsets from
  // the window's own corner, read with getwindowgeometry, so the window may stand anywhere on the
  // screen, but QTYX and ROWY must follow a change of the layout. The import counts as finished
  // once no more windows are visible than before it began. Exit codes 3 and 4 tell a failed start
  // from a failed import, and both kill the program first.
  const test::TXvfbRun run =
      test::RunScriptUnderXvfb(dir.path(), QString::fromUtf8(R"(
start_designer || { kill $pid; exit 3; }
base=$(xdotool search --onlyvisible --pid $pid 2>/dev/null | wc -l)
set_up_csv_import "$CSV" || { kill $pid; exit 4; }
sleep 4
# On a busy machine the import takes longer: its progress window goes first (60 s at the most).
for i in $(seq 1 120); do
  n=$(xdotool search --onlyvisible --pid $pid 2>/dev/null | wc -l)
  [ "$n" -le "$base" ] && break
  sleep 0.5
done
echo "visible windows before the import $base, waited ${i} half-seconds"
import -window root "${SHOTS}1-Imported.png"
# Every second record through the range command.
xdotool key ctrl+shift+r
sleep 1
xdotool type --delay 1 "$ODD"
xdotool key Return
sleep 2
import -window root "${SHOTS}2-Marked.png"
# Quantity 2 on the first three records: the quantity cell of the first row, Shift+Down twice.
eval $(xdotool getwindowgeometry --shell "$wid")
xdotool mousemove $((X + QTYX)) $((Y + ROWY)) click 1
sleep 0.5
xdotool key shift+Down shift+Down
sleep 0.5
xdotool key ctrl+alt+q
sleep 1
xdotool type "2"
xdotool key Return
sleep 1
import -window root "${SHOTS}3-Quantities.png"
# One cell selected again (several selected rows print only their marked ones), then Print: the
# built-in PDF printer asks for its file, then names it in a message.
xdotool mousemove $((X + QTYX + 95)) $((Y + ROWY)) click 1
sleep 0.5
xdotool mousemove $((X + 89)) $((Y + 76)) click 1
sleep 3
import -window root "${SHOTS}4-PrintFile.png"
xdotool type --delay 20 "$PDF"
xdotool key Return
for i in $(seq 1 60); do [ -s "$PDF" ] && break; sleep 1; done
sleep 3
import -window root "${SHOTS}5-Printed.png"
xdotool key Return
sleep 1
xdotool key ctrl+s
sleep 2
xdotool key ctrl+e
sleep 2
xdotool type --delay 20 "$XLSX"
xdotool key Return
sleep 3
import -window root "${SHOTS}6-Exported.png"
xdotool key Escape      # do not open the file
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
                                {QStringLiteral("ODD"), odd.join(u',')},
                                {QStringLiteral("XLSX"), xlsx},
                                {QStringLiteral("PDF"), pdf},
                                {QStringLiteral("QTYX"), QStringLiteral("170")},
                                {QStringLiteral("ROWY"), QStringLiteral("592")},
                                {QStringLiteral("SHOTS"), shots},
                                {QStringLiteral("CLOSE_WINDOW"), QStringLiteral(KP_CLOSE_WINDOW)}});
  // The script ends with an echo, so its own exit code says nothing about how the program ended.
  // That number stands in the output, and the line is missing when the script left early with 3 or
  // 4.
  ASSERT_NE(run.exitCode, -1) << "the program did not end: " << run.output.toStdString();
  EXPECT_TRUE(run.output.contains(QStringLiteral("run exit code 0"))) << run.output.toStdString();
  // The saved print data: 500 marked records, the first three with quantity 2.
  QString saved;
  // KP-11000 belongs to record 1000, which is not marked. A match therefore shows that the saved
  // data holds unmarked records too, not just the printed ones.
  for (QDirIterator it(data, QDir::Files, QDirIterator::Subdirectories); it.hasNext();) {
    const QString path = it.next();
    if (path.endsWith(QStringLiteral(".json")) && ReadBytes(path).contains("KP-11000"))
      saved = path;
  }
  ASSERT_FALSE(saved.isEmpty()) << "no saved print data holds the records";
  // The PDF: the marked records only, the first two of them twice.
  QProcess text;
  // The dash sends the text to standard output, where the test reads it without another file.
  text.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
  ASSERT_TRUE(text.waitForFinished(120000));
  const QString printed = QString::fromUtf8(text.readAllStandardOutput());
  // Shift+Down twice selected records 1 to 3, so all three got quantity 2. Record 2 is not marked
  // and must not appear at all, which leaves records 1 and 3 printed twice and record 5 once.
  EXPECT_EQ(printed.count(QStringLiteral("KP-10001")), 2);
  EXPECT_EQ(printed.count(QStringLiteral("KP-10003")), 2);
  EXPECT_EQ(printed.count(QStringLiteral("KP-10005")), 1);
  EXPECT_EQ(printed.count(QStringLiteral("KP-10002")), 0);
  // All codes begin with KP-1, so this counts the labels: 500 marked records plus one extra copy
  // each for records 1 and 3.
  EXPECT_EQ(printed.count(QStringLiteral("KP-1")), 502);
  // The print history row names the label and the 502 labels, without an error.
  QString database;
  // The database is looked up by name below the data folder, so the test does not depend on the
  // subfolder it lies in.
  for (QDirIterator it(data, {QStringLiteral("printlog.db")}, QDir::Files,
                       QDirIterator::Subdirectories);
       it.hasNext();)
    database = it.next();
  ASSERT_FALSE(database.isEmpty()) << "no print history";
  QProcess history;
  // Each job prints one line starting with "row". Standard error is read as well, so an exception
  // in Python appears in the failure message.
  history.start(QStringLiteral("/usr/bin/python3"),
                {QStringLiteral("-c"),
                 QStringLiteral("import sqlite3, sys\n"
                                "for row in sqlite3.connect(sys.argv[1]).execute('SELECT "
                                "PrintJobs_LabelName, PrintJobs_PrintQuantity, PrintJobs_Error "
                                "FROM PrintJobs'): print('row', '|'.join(str(c) for c in row))"),
                 database});
  ASSERT_TRUE(history.waitForFinished(30000));
  const QString rows =
      QString::fromUtf8(history.readAllStandardOutput() + history.readAllStandardError());
  EXPECT_EQ(rows.count(QStringLiteral("row ")), 1) << rows.toStdString();
  // The closing bar ends the number, so a quantity such as 5020 would not match.
  EXPECT_TRUE(rows.contains(QStringLiteral("row sample|502|"))) << rows.toStdString();
  // The workbook: the header, the 500 marked records and the footer.
  QProcess python;
  // Columns are found by their header text, so their order is free. The slice drops the header and
  // the footer, and cutting three characters turns KP-10003 into 10003 for the odd test.
  python.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QStringLiteral(R"(
import sys, openpyxl
sheet = openpyxl.load_workbook(sys.argv[1]).active
rows = list(sheet.iter_rows(values_only=True))
header = [str(c) for c in rows[0]]
code = header.index('Code')
quantity = [i for i, c in enumerate(header) if 'quantity' in c.lower()][0]
body = rows[1:-1]
print('rows', len(body))
print('first', body[0][code], body[0][quantity], body[1][code], body[1][quantity], body[2][code], body[2][quantity])
print('odd', all(int(str(r[code])[3:]) % 2 == 1 for r in body))
print('footer', rows[-1][0])
)"),
                                                    xlsx});
  ASSERT_TRUE(python.waitForFinished(60000));
  const QString read =
      QString::fromUtf8(python.readAllStandardOutput() + python.readAllStandardError());
  EXPECT_TRUE(read.contains(QStringLiteral("rows 500"))) << read.toStdString();
  // Record 2 has quantity 2 but no mark, so the second row is already record 3 and the third is
  // record 5 with quantity 1.
  EXPECT_TRUE(read.contains(QStringLiteral("first KP-10001 2 KP-10003 2 KP-10005 1")))
      << read.toStdString();
  EXPECT_TRUE(read.contains(QStringLiteral("odd True"))) << read.toStdString();
  EXPECT_TRUE(read.contains(QStringLiteral("footer Export from Kestrelpad"))) << read.toStdString();
  // An image is null when its file is missing or unreadable, so this shows that the script reached
  // these steps.
  for (const char* name :
       {"1-Imported.png", "2-Marked.png", "3-Quantities.png", "5-Printed.png", "6-Exported.png"})
    EXPECT_FALSE(QImage(shots + QString::fromLatin1(name)).isNull()) << name;
}

}  // namespace
}  // namespace kp
