// The real program under Xvfb: a new blank label, its properties dialog set by keyboard to A4
// with 3 x 7 labels of 63.5 x 38.1 mm, saved; printed with 21 records to PDF it gives one page
// with each record at its label's place.
#include "support/XvfbScript.h"

#include "render/VisualLabel.h"
#include "support/PlainLabel.h"
#include "template/Design.h"
#include "template/Designs.h"
#include "template/LabelElement.h"
#include "template/LabelElements.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <map>

namespace kp {
namespace {

// pdftotext gives positions in points, 72 to the inch, while the label is measured in millimetres.
constexpr double kMmPerPoint = 25.4 / 72;

// Adds nothing to the shared fixture; it gives these tests a suite name of their own.
class ProgramLabelPropertiesTest : public test::XvfbProgramTest {};

// Runs in three stages: the designer is driven by keyboard and saves the label, the test adds a
// name element to the saved file, and a second run of the program prints it to PDF. The positions
// found in the PDF are then compared with the sheet that was typed in.
TEST_F(ProgramLabelPropertiesTest, ANewLabelSetToAnA4SheetPrintsTwentyOneLabelsOnOnePage) {
  // Asked first, so that a machine without the tool skips the test before the slow run of the
  // designer.
  if (const QString tool = test::MissingTool({"pdftotext"}); !tool.isEmpty())
    GTEST_SKIP() << tool.toStdString() << " is not installed (scripts/debian-packages.txt)";
  const QString shots =
      QStringLiteral(KP_SCREENSHOT_DIR) + QStringLiteral("/ProgramLabelProperties-");
  QDir().mkpath(QStringLiteral(KP_SCREENSHOT_DIR));
  // Old pictures are removed, or one left by an earlier run could satisfy the check that the
  // dialog was captured.
  for (const char* name : {"1-Dialog.png", "2-Designer.png"})
    QFile::remove(shots + QString::fromLatin1(name));

  // The script reaches the boxes by access keys and Tab, so it depends on the tab order and
  // captions of the dialog. It selects the old text before typing, so values are replaced and not
  // appended. Exit code 3 means no main window came up and 4 no properties dialog.
  const test::TXvfbRun run =
      test::RunScriptUnderXvfb(dir.path(), QString::fromUtf8(R"(
# The program's messages (windows named after it alone) are answered with Return.
answer_messages() {
  for i in 1 2 3; do
    q=$(xdotool search --onlyvisible --name '^Kestrelpad$' 2>/dev/null | head -1)
    [ -n "$q" ] || break
    xdotool key Return; sleep 1
  done
}
type_box() { xdotool key $1; sleep 0.2; xdotool key ctrl+a; xdotool type --delay 40 "$2"; sleep 0.2; }
next_box() { xdotool key Tab; sleep 0.2; xdotool key ctrl+a; xdotool type --delay 40 "$1"; sleep 0.2; }
"$PROGRAM" designer --dataFolder "$DATA" & pid=$!
wid=$(find_window 'Kestrelpad 20')
[ -n "$wid" ] || { echo "no main window"; kill $pid; exit 3; }
sleep 2
xdotool windowactivate --sync "$wid" 2>/dev/null; xdotool windowfocus --sync "$wid"
xdotool key ctrl+n
sleep 1.5
xdotool key Return                       # a blank label
sleep 1
xdotool type --delay 40 "Office"; xdotool key Return
lp=$(find_window '^Label properties')
[ -n "$lp" ] || { echo "no label properties"; import -window root "${SHOTS}fail.png"; kill $pid; exit 4; }
sleep 1
xdotool key alt+s; sleep 0.5
# Each row ends on a check box, where the next caption's key is not taken by a text box.
xdotool key alt+n; sleep 0.3
type_box alt+w 63.5; next_box 38.1
# Back from the label height, past the width, the gaps' box and the two disabled gaps.
xdotool key shift+Tab shift+Tab shift+Tab; sleep 0.2
xdotool key ctrl+a; xdotool type --delay 40 7; sleep 0.2
xdotool key shift+Tab; sleep 0.2; xdotool key ctrl+a; xdotool type --delay 40 3; sleep 0.2
xdotool key shift+Tab shift+Tab
type_box alt+l 7.25; next_box 7.25; next_box 15.15; next_box 15.15; xdotool key Tab Tab
sleep 1
import -window root "${SHOTS}1-Dialog.png"
xdotool key alt+o
sleep 1.5
answer_messages
xdotool windowactivate --sync "$wid" 2>/dev/null; xdotool windowfocus --sync "$wid"
xdotool key ctrl+s
sleep 1.5
import -window root "${SHOTS}2-Designer.png"
answer_messages
close_and_confirm "$wid"
for i in $(seq 1 10); do kill -0 $pid 2>/dev/null || break; sleep 1; xdotool key Return; done
wait $pid
echo "designer exit code $?"
)"),
                               {{QStringLiteral("PROGRAM"), QStringLiteral(KP_PROGRAM)},
                                {QStringLiteral("DATA"), data},
                                {QStringLiteral("SHOTS"), shots},
                                {QStringLiteral("CLOSE_WINDOW"), QStringLiteral(KP_CLOSE_WINDOW)}});
  // The value -1 means that the script did not end by itself, so there is nothing further to
  // judge.
  ASSERT_NE(run.exitCode, -1) << "the program did not end: " << run.output.toStdString();
  // The script ends with an echo, so its own exit code says nothing about the designer. The
  // designer's code is read from the printed line instead.
  EXPECT_TRUE(run.output.contains(QStringLiteral("designer exit code 0")))
      << run.output.toStdString();
  // QImage is null when the file is missing or cannot be read, so this covers both.
  EXPECT_FALSE(QImage(shots + QStringLiteral("1-Dialog.png")).isNull());

  QString saved;
  // The label may lie in any folder below the data folder. Paths containing History are passed
  // over, so that an older copy is not taken for the saved label.
  for (QDirIterator it(data, {QStringLiteral("Office.ktpl")}, QDir::Files,
                       QDirIterator::Subdirectories);
       it.hasNext();) {
    const QString path = it.next();
    if (!path.contains(QStringLiteral("History"))) saved = path;
  }
  ASSERT_FALSE(saved.isEmpty()) << "the new label was not saved\n"
                                << Log().right(2000).toStdString();
  TVisualLabel label;
  // Loading and saving return an error text; an empty one means success.
  ASSERT_EQ(label.LoadFromLocation(saved), QString());
  TDesign& design = *label.Designs().First();
  const TLabelPrintSettings& s = design.ActualPrintSettings();
  // These numbers fill A4 exactly: 3 x 63.5 + 2 x 2.5 + 2 x 7.25 = 210 across and 7 x 38.1 + 2 x
  // 15.15 = 297 down.
  EXPECT_EQ(s.HorizontalCount(), 3);
  EXPECT_EQ(s.VerticalCount(), 7);
  EXPECT_FLOAT_EQ(s.Width(), 63.5f);
  EXPECT_FLOAT_EQ(s.Height(), 38.1f);
  EXPECT_NEAR(s.HorizontalGap(), 2.5, 1e-4);
  EXPECT_NEAR(s.VerticalGap(), 0, 1e-4);
  EXPECT_FLOAT_EQ(s.PaperWidth(), 210);
  EXPECT_FLOAT_EQ(s.MarginsTop(), 15.15f);

  // Each label shows its record's name, 2 mm in from its corner.
  auto element = test::NewPlainElement(design, eltRoundRectangle, 2, 2, 50, 10,
                                       QStringLiteral("Liberation Sans"));
  element->SetFontSize(10);
  element->SetText(QStringLiteral("#formula#[Name]"));
  design.Elements().Add(std::move(element));
  // Saved to the same place, because the printing process reads the label from disk.
  ASSERT_EQ(label.SaveToLocation(saved), QString());
  QStringList records;
  // The numbers are padded to two digits, R01 to R21, which the search in the PDF relies on.
  for (int i = 1; i <= 21; ++i)
    records << QStringLiteral("{\"Name\": \"R%1\"}").arg(i, 2, 10, QLatin1Char('0'));
  const QString dataFile = dir.path() + QStringLiteral("/records.json");
  QFile file(dataFile);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write((u'[' + records.join(u',') + u']').toUtf8());
  // Closing flushes the data, so the other process finds the complete file.
  file.close();
  const QString pdf = dir.path() + QStringLiteral("/sheet.pdf");
  QProcess print;
  print.setWorkingDirectory(dir.path());
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  // Printing runs without a display; the offscreen platform takes the place of Xvfb here.
  env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir.path() + QStringLiteral("/run"));
  print.setProcessEnvironment(env);
  print.start(
      QStringLiteral(KP_PROGRAM),
      {QStringLiteral("print"), QStringLiteral("--label"), saved, QStringLiteral("--printer"),
       QStringLiteral("printToPdf"), QStringLiteral("--outputFile"), pdf,
       QStringLiteral("--printDataSource"), QStringLiteral("ready"), QStringLiteral("--data"),
       dataFile, QStringLiteral("--dataFolder"), data});
  // Waits up to two minutes; the exit code is meaningful only once the process has finished.
  ASSERT_TRUE(print.waitForFinished(120000));
  ASSERT_EQ(print.exitCode(), 0) << print.readAllStandardError().toStdString();

  QProcess text;
  // The -bbox option puts out each word with its box, and the final dash sends the result to
  // standard output.
  text.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
  ASSERT_TRUE(text.waitForFinished(30000));
  const QString html = QString::fromUtf8(text.readAllStandardOutput());
  EXPECT_EQ(html.count(QStringLiteral("<page ")), 1) << "one page";
  std::map<QString, QPointF> places;  // the word's top left, in millimetres
  const QRegularExpression word(QStringLiteral(
      R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="[\d.]+" yMax="[\d.]+">(R\d\d)</word>)re"));
  for (auto it = word.globalMatch(html); it.hasNext();) {
    const auto m = it.next();
    // The name is the key, so a record printed twice would count once. The size check therefore
    // proves that 21 different records were printed.
    places[m.captured(3)] = {m.captured(1).toDouble() * kMmPerPoint,
                             m.captured(2).toDouble() * kMmPerPoint};
  }
  ASSERT_EQ(places.size(), 21u) << html.left(3000).toStdString();
  const QPointF first = places[QStringLiteral("R01")];
  // The first name lies in its element (centred in it), the others at the label pitch from it.
  EXPECT_GT(first.x(), 7.25 + 2);
  // The element starts 2 mm inside the first label and is 50 x 10 mm, so the name must lie between
  // 9.25 and 59.25 mm across and between 17.15 and 27.15 mm down.
  EXPECT_LT(first.x(), 7.25 + 2 + 50);
  EXPECT_GT(first.y(), 15.15 + 2);
  EXPECT_LT(first.y(), 15.15 + 2 + 10);
  // Records fill the sheet row by row: k % 3 is the column and k / 3 the row. For R05, k is 4,
  // which gives column 1 and row 1, so it lies 66 mm right of R01 and 38.1 mm below it.
  for (int k = 0; k < 21; ++k) {
    const QPointF at = places[QStringLiteral("R%1").arg(k + 1, 2, 10, QLatin1Char('0'))];
    EXPECT_NEAR(at.x() - first.x(), (k % 3) * (63.5 + 2.5), 0.2) << "record " << k + 1;
    EXPECT_NEAR(at.y() - first.y(), (k / 3) * 38.1, 0.2) << "record " << k + 1;
  }
}

}  // namespace
}  // namespace kp
