// The real program under Xvfb: an element's data source page opens the formula designer, Copy
// is picked from the function picker and its arguments filled, the test run shows the value on
// the current record, OK takes the formula into the element, and the label printed to PDF shows
// the formula's value.
#include "support/ShelfLabel.h"
#include "support/XvfbScript.h"

#include <QDir>
#include <QFile>
#include <QImage>

#include <gtest/gtest.h>

namespace kp {
namespace {

class ProgramFormulaDesignerTest : public test::XvfbProgramTest {};

TEST_F(ProgramFormulaDesignerTest, CopyPickedAndFilledInTheDesignerIsWhatThePdfShows) {
  if (const QString tool = test::MissingTool({"pdftotext"}); !tool.isEmpty())
    GTEST_SKIP() << tool.toStdString() << " is not installed (scripts/debian-packages.txt)";
  const QString label = data + QStringLiteral("Shelf.ktpl");
  // The starting formula is plain quoted text. Copy counts from 1, so Copy(9, 4) skips the eight
  // characters of "Kestrel " and takes characters 9 to 12, "Blue"; the printed text must therefore
  // hold "Blue" and not "Kestrel".
  ASSERT_EQ(test::SaveShelfLabel(label, QStringLiteral("#formula#'Kestrel Blue Shelf'")),
            QString());
  const QString shots = QStringLiteral(KP_SCREENSHOT_DIR) + QStringLiteral("/ProgramFormula-");
  QDir().mkpath(QStringLiteral(KP_SCREENSHOT_DIR));
  const char* const kShots[] = {"1-Properties.png", "2-Picker.png", "3-Argument.png",
                                "4-TestRun.png", "5-Applied.png"};
  // Pictures of an earlier run are removed first, since the last loop would otherwise accept them
  // when this run never reached the step that takes them.
  for (const char* name : kShots) QFile::remove(shots + QString::fromLatin1(name));
  // The script sends real key presses and one click, placed relative to the corner of the window
  // in $pw. A step whose window does not appear kills the program and exits with its own code: 3
  // main window, 4 element properties, 5 formula designer, 6 function picker. The sleeps matter
  // because xdotool does not wait for the program to react to a key. Ctrl+A before each typed
  // argument makes the new value replace the old one.
  RunShelfScript(QString::fromUtf8(R"(
key() { xdotool key --delay 120 "$@"; sleep 0.6; }
"$PROGRAM" designer --label "$LABEL" --dataFolder "$DATA" & pid=$!
wid=$(find_window 'Kestrelpad 20.*·')
[ -n "$wid" ] || { echo "no main window"; kill $pid; exit 3; }
sleep 2
open_element_properties || { kill $pid; exit 4; }
import -window root "${SHOTS}1-Properties.png"
# "Change formula" of the data source page.
eval $(xdotool getwindowgeometry --shell "$pw")
xdotool mousemove $((X + 72)) $((Y + 188)) click 1; sleep 0.6
dw=$(find_window 'Formula designer')
[ -n "$dw" ] || { echo "no formula designer"; import -window root "${SHOTS}fail.png"; kill $pid; exit 5; }
sleep 1
key Insert
fw=$(find_window 'Select function')
[ -n "$fw" ] || { echo "no function picker"; import -window root "${SHOTS}fail.png"; kill $pid; exit 6; }
sleep 0.5
xdotool type --delay 80 "Copy"; sleep 0.5
import -window root "${SHOTS}2-Picker.png"
key Return
# The new call is selected: its first argument, then its second.
key Down
key F2
sleep 0.5
key Tab
key ctrl+a; xdotool type --delay 80 "9"; sleep 0.3
import -window root "${SHOTS}3-Argument.png"
key Return
key Down
key F2
sleep 0.5
key Tab
key ctrl+a; xdotool type --delay 80 "4"; sleep 0.3
key Return
key F9
sleep 0.5
import -window root "${SHOTS}4-TestRun.png"
key Return
sleep 1
import -window root "${SHOTS}5-Applied.png"
key shift+Return
sleep 1
save_close_and_print
)"),
                 QStringLiteral(KP_PROGRAM), label, shots, QStringLiteral(KP_CLOSE_WINDOW));
  QFile saved(label);
  ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
  const QString text = QString::fromUtf8(saved.readAll());
  // The saved label proves that the designer's formula reached the element and the file; the PDF
  // below proves that it was evaluated when printing.
  EXPECT_TRUE(text.contains(QStringLiteral("Copy(9, 4)"))) << text.left(2000).toStdString();
  const QString printed = test::PrintedPdfText(dir.path() + QStringLiteral("/shelf.pdf"));
  EXPECT_TRUE(printed.contains(QStringLiteral("Blue"))) << printed.toStdString();
  EXPECT_FALSE(printed.contains(QStringLiteral("Kestrel"))) << printed.toStdString();
  // QImage is null for a missing or undecodable file, so this also shows that the script got
  // through each of its stages.
  for (const char* name : kShots)
    EXPECT_FALSE(QImage(shots + QString::fromLatin1(name)).isNull()) << name;
}

}  // namespace
}  // namespace kp
