// The real program under Xvfb: the main menu opens the script designer, whose test run of a
// JavaScript text shows its log; an element's data source page opens it on the element's
// JavaScript, which is written and test-run there, saved with Ctrl+S, and the label printed to
// PDF shows the script's value.
#include "support/ShelfLabel.h"
#include "support/XvfbScript.h"

#include <QDir>
#include <QFile>
#include <QImage>

#include <gtest/gtest.h>

namespace kp {
namespace {

// Follows one script text from the keyboard to the printed page. The label starts with a script
// that writes 'old'; the shell part opens the designer twice, first from the menu for a short
// logging text and then from the element, where it types the new script, saves it and prints.
// Afterwards the test reads the saved label file and the text of the PDF, so both the storing and
// the use of the script are checked.
class ProgramScriptDesignerTest : public test::XvfbProgramTest {};

TEST_F(ProgramScriptDesignerTest, AJavaScriptWrittenAndTestRunInTheDesignerIsWhatThePdfShows) {
  if (const QString tool = test::MissingTool({"pdftotext"}); !tool.isEmpty())
    GTEST_SKIP() << tool.toStdString() << " is not installed (scripts/debian-packages.txt)";
  const QString label = data + QStringLiteral("Shelf.ktpl");
  // An empty result means that the label was saved.
  ASSERT_EQ(test::SaveShelfLabel(label, QStringLiteral("#javascript#kestrelpad.write('old');")),
            QString());
  const QString shots = QStringLiteral(KP_SCREENSHOT_DIR) + QStringLiteral("/ProgramScript-");
  QDir().mkpath(QStringLiteral(KP_SCREENSHOT_DIR));
  const char* const kShots[] = {"1-FromMenu.png", "2-Element.png", "3-TestRun.png"};
  // Pictures of an earlier run are removed, or the image check at the end could pass on them.
  for (const char* name : kShots) QFile::remove(shots + QString::fromLatin1(name));
  // Both designer windows match the same title, so the first is closed with Escape before the
  // second is looked for. Exit codes 3 to 6 name the step that failed: main window, designer from
  // the menu, element properties, designer from the element.
  RunShelfScript(QString::fromUtf8(R"(
key() { xdotool key --delay 120 "$@"; sleep 0.6; }
"$PROGRAM" designer --label "$LABEL" --dataFolder "$DATA" & pid=$!
wid=$(find_window 'Kestrelpad 20.*·')
[ -n "$wid" ] || { echo "no main window"; kill $pid; exit 3; }
sleep 2
xdotool windowactivate --sync "$wid" 2>/dev/null; xdotool windowfocus --sync "$wid"
# The main menu's Tools, "Open script designer".
key F10
sleep 0.5
for i in 1 2 3 4 5; do key Down; done
key Right
for i in 1 2 3 4; do key Down; done
key Return
sw=$(find_window 'Editor · JavaScript')
[ -n "$sw" ] || { echo "no script designer from the menu"; import -window root "${SHOTS}fail.png"; kill $pid; exit 4; }
sleep 1
xdotool type --delay 40 "kestrelpad.log('from the menu');"
key F5
sleep 1
import -window root "${SHOTS}1-FromMenu.png"
key Escape
sleep 1
open_element_properties || { kill $pid; exit 5; }
# "Edit script" of the data source page.
eval $(xdotool getwindowgeometry --shell "$pw")
xdotool mousemove $((X + 62)) $((Y + 110)) click 1; sleep 0.6
ew=$(find_window 'Editor · JavaScript')
[ -n "$ew" ] || { echo "no script designer"; import -window root "${SHOTS}fail.png"; kill $pid; exit 6; }
sleep 1
import -window root "${SHOTS}2-Element.png"
key ctrl+a
xdotool type --delay 40 "kestrelpad.write('Shelf ' + kestrelpad.getFieldValue('Shelf'));"
key F5
sleep 1
import -window root "${SHOTS}3-TestRun.png"
key ctrl+s
key Escape
sleep 1
key shift+Return
sleep 1
save_close_and_print
)"),
                 QStringLiteral(KP_PROGRAM), label, shots, QStringLiteral(KP_CLOSE_WINDOW));
  QFile saved(label);
  ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
  const QString text = QString::fromUtf8(saved.readAll());
  EXPECT_TRUE(text.contains(QStringLiteral("getFieldValue('Shelf')")))
      << text.left(2000).toStdString();
  const QString printed = test::PrintedPdfText(dir.path() + QStringLiteral("/shelf.pdf"));
  // The typed script joins 'Shelf ' and the field's value A1, while the script the label started
  // with would have printed "old".
  EXPECT_TRUE(printed.contains(QStringLiteral("Shelf A1"))) << printed.toStdString();
  for (const char* name : kShots)
    EXPECT_FALSE(QImage(shots + QString::fromLatin1(name)).isNull()) << name;
}

}  // namespace
}  // namespace kp
