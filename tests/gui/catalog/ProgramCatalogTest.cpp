// The real program under Xvfb: Ctrl+O shows the catalogue, a search finds a label by a word of
// its name, the preview shows it and Open opens it in the designer; in the print dialog "Set up
// sheet labels" applies a stock layout from the catalogue and the preview shows the sheet.
#include "FixtureLabels.h"

#include "model/settings/StockLayout.h"
#include "support/XvfbScript.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImage>

#include <gtest/gtest.h>

namespace kp {
namespace {

// Runs the built program as a process of its own on a virtual X display, where a shell script
// types and clicks through xdotool. Each test first writes labels or layouts to disk, passes paths
// and numbers to the script as named values, and waits for the run to end. The outcome is then
// read from the script's output and from the settings the program saved under the data folder,
// because the program's objects cannot be reached from here.
class ProgramCatalogTest : public test::XvfbProgramTest {
 protected:
  // The text of the first file under the data folder that holds the key.
  QString FindText(const QString& key) const {
    // The order of the walk is not fixed, so the key should be one that a single file holds. Files
    // that cannot be opened are passed over, and an empty string means that no file has the key.
    for (QDirIterator it(data, QDir::Files, QDirIterator::Subdirectories); it.hasNext();) {
      QFile file(it.next());
      if (!file.open(QIODevice::ReadOnly)) continue;
      const QString text = QString::fromUtf8(file.readAll());
      if (text.contains(key)) return text;
    }
    return {};
  }
  QString Shots() const {
    // The folder must exist before the script's import command writes into it. The returned text
    // is a prefix and not a folder: file names are appended to it directly.
    QDir().mkpath(QStringLiteral(KP_SCREENSHOT_DIR));
    return QStringLiteral(KP_SCREENSHOT_DIR) + QStringLiteral("/ProgramCatalog-");
  }
};

TEST_F(ProgramCatalogTest, OpenFindsALabelByAWordOfItsNameAndOpensItInTheDesigner) {
  const QString labels = data + QStringLiteral("Labels/");
  ASSERT_TRUE(QDir().mkpath(labels));
  for (const char* name : {"Invoice 2024", "Parcel label", "Shelf"})
    test::WriteFixtureLabel(labels + QString::fromLatin1(name) + QStringLiteral(".ktpl"), 80, 40);
  const QString shots = Shots();
  // Pictures left by an earlier run are removed, so a picture found afterwards was made by this
  // one.
  for (const char* name : {"1-Catalogue.png", "2-Designer.png"})
    QFile::remove(shots + QString::fromLatin1(name));
  // The program runs in the background so that the script can drive it, and wait hands back its
  // exit code at the end. A window that does not appear ends the script with 3 or 4 before the
  // exit code line is printed, which fails the check on the output. The pause of 1.5 seconds after
  // typing is longer than the search timer of 300 ms, and Return then opens the one label that
  // holds "parcel".
  const test::TXvfbRun run =
      test::RunScriptUnderXvfb(dir.path(), QString::fromUtf8(R"(
"$PROGRAM" designer --dataFolder "$DATA" & pid=$!
wid=$(find_window 'Kestrelpad 20')
[ -n "$wid" ] || { echo "no main window"; kill $pid; exit 3; }
sleep 2
xdotool windowactivate --sync "$wid" 2>/dev/null; xdotool windowfocus --sync "$wid"
xdotool key ctrl+o
cat=$(find_window '^Open label$')
[ -n "$cat" ] || { echo "no catalogue"; import -window root "${SHOTS}fail.png"; kill $pid; exit 4; }
sleep 1
xdotool key ctrl+f; sleep 0.3
xdotool type --delay 60 "parcel"
sleep 1.5
import -window root "${SHOTS}1-Catalogue.png"
xdotool key Return
sleep 2
import -window root "${SHOTS}2-Designer.png"
xdotool search --onlyvisible --name '^Open label$' >/dev/null 2>&1 && echo "the catalogue stays"
close_and_confirm "$wid"
answer_until_gone $pid
wait $pid
echo "designer exit code $?"
)"),
                               {{QStringLiteral("PROGRAM"), QStringLiteral(KP_PROGRAM)},
                                {QStringLiteral("DATA"), data},
                                {QStringLiteral("SHOTS"), shots},
                                {QStringLiteral("CLOSE_WINDOW"), QStringLiteral(KP_CLOSE_WINDOW)}});
  ASSERT_NE(run.exitCode, -1) << "the program did not end: " << run.output.toStdString();
  EXPECT_TRUE(run.output.contains(QStringLiteral("designer exit code 0")))
      << run.output.toStdString();
  // The script prints this text if the catalogue is still visible two seconds after Return.
  EXPECT_FALSE(run.output.contains(QStringLiteral("the catalogue stays")));
  EXPECT_FALSE(QImage(shots + QStringLiteral("1-Catalogue.png")).isNull());
  // The label opened is the first of the recent labels the user settings keep.
  const QString user = FindText(QStringLiteral("\"recentLabels\""));
  EXPECT_TRUE(user.contains(QStringLiteral("Parcel label.ktpl"))) << user.left(2000).toStdString();
  // Shelf.ktpl lies in the same folder but is not opened, so its name must not turn up among the
  // recent labels.
  EXPECT_FALSE(user.contains(QStringLiteral("Shelf.ktpl")));
}

TEST_F(ProgramCatalogTest, SetUpSheetLabelsAppliesAStockLayoutFromTheCatalogue) {
  const QString label = dir.path() + QStringLiteral("/Shelf.ktpl");
  test::WriteFixtureLabel(label, 60, 30);
  TStockLayout layout;
  layout.UnitOfLength = uolMM;
  layout.PageSizeX = 210;
  layout.PageSizeY = 297;
  layout.CountX = 3;
  layout.CountY = 7;
  layout.LabelSizeX = 63.5;
  layout.LabelSizeY = 38.1;
  // The sheet adds up: three labels of 63.5 and two gaps of 2.5 make 195.5, and with the left
  // margin of 7.25 that is 202.75 of 210. Seven rows of 38.1 and the top margin of 15.15 make
  // 281.85 of 297.
  layout.GapX = 2.5;
  layout.LabelMarginLeft = 7.25;
  layout.LabelMarginTop = 15.15;
  const QString layouts = data + QStringLiteral("Catalogs/Stock layouts/");
  ASSERT_TRUE(QDir().mkpath(layouts));
  ASSERT_EQ(layout.SaveToFile(layouts + QStringLiteral("L7160.json"), satNone), QString());
  const QString shots = Shots();
  for (const char* name : {"3-PrintSettings.png", "4-StockLayouts.png", "5-Sheet.png"})
    QFile::remove(shots + QString::fromLatin1(name));
  // The click positions are offsets added to the window's corner: with X at 100 the tab is clicked
  // at 842. They fit a dialog of 1100 x 800, so moving the tab or the link means changing the
  // numbers passed in below. Return needs no selection step before it, as the folder holds a
  // single layout.
  const test::TXvfbRun run =
      test::RunScriptUnderXvfb(dir.path(), QString::fromUtf8(R"(
"$PROGRAM" preview --label "$LABEL" --printQuantity 1 --printer printToPdf --dataFolder "$DATA" & pid=$!
wid=$(find_window 'Print · ')
[ -n "$wid" ] || { echo "no print dialog"; import -window root "${SHOTS}fail.png"; kill $pid; exit 3; }
sleep 2
xdotool windowactivate --sync "$wid" 2>/dev/null; xdotool windowfocus --sync "$wid"
eval $(xdotool getwindowgeometry --shell $wid)
# The tab "Print settings" and the link "Set up sheet labels" of the 1100 x 800 dialog.
xdotool mousemove $((X + PRINT_TAB_X)) $((Y + PRINT_TAB_Y)) click 1
sleep 1
import -window root "${SHOTS}3-PrintSettings.png"
xdotool mousemove $((X + SHEET_LINK_X)) $((Y + SHEET_LINK_Y)) click 1
cat=$(find_window '^Select a Stock layout$')
[ -n "$cat" ] || { echo "no catalogue"; import -window root "${SHOTS}fail.png"; kill $pid; exit 4; }
sleep 1.5
import -window root "${SHOTS}4-StockLayouts.png"
xdotool key Return
sleep 3
import -window root "${SHOTS}5-Sheet.png"
python3 "$CLOSE_WINDOW" "$wid"
answer_until_gone $pid
wait $pid
echo "preview exit code $?"
)"),
                               {{QStringLiteral("PROGRAM"), QStringLiteral(KP_PROGRAM)},
                                {QStringLiteral("DATA"), data},
                                {QStringLiteral("LABEL"), label},
                                {QStringLiteral("SHOTS"), shots},
                                {QStringLiteral("PRINT_TAB_X"), QStringLiteral("742")},
                                {QStringLiteral("PRINT_TAB_Y"), QStringLiteral("24")},
                                {QStringLiteral("SHEET_LINK_X"), QStringLiteral("686")},
                                {QStringLiteral("SHEET_LINK_Y"), QStringLiteral("716")},
                                {QStringLiteral("CLOSE_WINDOW"), QStringLiteral(KP_CLOSE_WINDOW)}});
  ASSERT_NE(run.exitCode, -1) << "the program did not end: " << run.output.toStdString();
  EXPECT_TRUE(run.output.contains(QStringLiteral("preview exit code 0")))
      << run.output.toStdString();
  // Read after the program has ended; the layout's file name here shows that the choice was
  // applied and saved, which the pictures alone would not prove.
  const QString saved = FindText(QStringLiteral("layoutLocation"));
  EXPECT_TRUE(saved.contains(QStringLiteral("L7160.json"))) << saved.left(3000).toStdString();
}

}  // namespace
}  // namespace kp
