// The real program under Xvfb: the sample label opened in the designer, Ctrl+L sets up a CSV file
// in the import settings window, its test import shows the file's records, OK imports them into
// the designer's print data; the label saved and opened again imports from the same file.
#include "support/XvfbScript.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace kp {
namespace {

// Drives the designer through a shell script and judges the run by what it leaves behind: exit
// codes in the script's output, the label file, the data folder and the screenshots. ReadText
// serves both file checks and gives an empty text for a file that cannot be opened, so such a file
// simply matches nothing. The first session must end before the second starts, because the second
// opens the label that the first one saved.
QString ReadText(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

TEST(ProgramImportSettingsTest, CtrlLSetsUpACsvFileWhoseRecordsReachThePrintData) {
  // A missing tool skips the test instead of failing it, and this comes before anything is
  // written.
  if (const QString tool = test::MissingTool({"xvfb-run", "xdotool", "import", "python3"});
      !tool.isEmpty())
    GTEST_SKIP() << tool.toStdString() << " is not installed (scripts/debian-packages.txt)";
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString data = dir.path() + QStringLiteral("/data/");
  const QString label = dir.path() + QStringLiteral("/sample.ktpl");
  ASSERT_TRUE(test::PrepareDesignerRun(data, QStringLiteral(KP_SAMPLE_LABEL), label));
  const QString csv = dir.path() + QStringLiteral("/people.csv");
  QFile file(csv);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  // The code KP-7002 stands only in the last record, so finding it later shows that the import got
  // past the first one.
  file.write("Name,City,Code\r\nGrace Kestrel,Oslo,KP-7001\r\nAlan Merlin,Lyon,KP-7002\r\n");
  file.close();

  const QString shots = QStringLiteral(KP_SCREENSHOT_DIR) + QStringLiteral("/ProgramImportSettings-");
  QDir().mkpath(QStringLiteral(KP_SCREENSHOT_DIR));
  // Pictures of an earlier run are removed first; otherwise the image checks at the end could pass
  // on old files.
  for (const char* name : {"1-Connection.png", "2-TestImport.png", "3-Designer.png", "4-Reopened.png"})
    QFile::remove(shots + QString::fromLatin1(name));
  // Each way of giving up has its own exit code: 3 and 5 for a designer that did not come up in
  // the first or second session, 4 for a failed import setup.
  const test::TXvfbRun run = test::RunScriptUnderXvfb(dir.path(), QString::fromUtf8(R"(
start_designer || { kill $pid; exit 3; }
set_up_csv_import "$CSV" "$SHOTS" || { kill $pid; exit 4; }
sleep 2
import -window root "${SHOTS}3-Designer.png"
close_and_confirm "$wid"
answer_until_gone $pid
wait $pid
echo "first run exit code $?"

"$PROGRAM" designer --label "$LABEL" --dataFolder "$DATA" & pid=$!
wid=$(find_window 'Kestrelpad 20.*·')
[ -n "$wid" ] || { echo "no main window"; kill $pid; exit 5; }
sleep 2
xdotool windowactivate --sync "$wid" 2>/dev/null; xdotool windowfocus --sync "$wid"
xdotool key ctrl+l
sleep 2
import -window root "${SHOTS}4-Reopened.png"
close_and_confirm "$wid"
answer_until_gone $pid
wait $pid
echo "second run exit code $?"
)"),
                                                        {{QStringLiteral("PROGRAM"), QStringLiteral(KP_PROGRAM)},
                                                         {QStringLiteral("DATA"), data},
                                                         {QStringLiteral("LABEL"), label},
                                                         {QStringLiteral("CSV"), csv},
                                                         {QStringLiteral("SHOTS"), shots},
                                                         {QStringLiteral("CLOSE_WINDOW"),
                                                          QStringLiteral(KP_CLOSE_WINDOW)}});
  ASSERT_NE(run.exitCode, -1) << "the program did not end: " << run.output.toStdString();
  EXPECT_TRUE(run.output.contains(QStringLiteral("first run exit code 0"))) << run.output.toStdString();
  EXPECT_TRUE(run.output.contains(QStringLiteral("second run exit code 0"))) << run.output.toStdString();
  // The saved label keeps the source.
  const QString saved = ReadText(label);
  // The search text has no space after the colon, so it matches only JSON written in compact form.
  EXPECT_TRUE(saved.contains(QStringLiteral("\"source\":\"csv\""))) << saved.left(400).toStdString();
  EXPECT_TRUE(saved.contains(csv));
  // The records reached the designer's print data, saved in the data folder at the end.
  QStringList printData;
  // The whole data folder is searched, so the test does not depend on the name of the print data
  // file. The CSV file lies beside that folder, not in it, and cannot count as a hit itself.
  for (QDirIterator it(data, QDir::Files, QDirIterator::Subdirectories); it.hasNext();) {
    const QString path = it.next();
    if (ReadText(path).contains(QStringLiteral("KP-7002"))) printData << path;
  }
  EXPECT_FALSE(printData.isEmpty()) << "no print data holds the imported records";
  for (const char* name : {"1-Connection.png", "2-TestImport.png", "3-Designer.png", "4-Reopened.png"})
    EXPECT_FALSE(QImage(shots + QString::fromLatin1(name)).isNull()) << name;
}

}  // namespace
}  // namespace kp
