// The real program under Xvfb: three elements selected, aligned left through the align dialog,
// bold set through the format command (Ctrl+B), zoomed to actual size and four steps in
// (207 %) with the keypad, then two undos and one redo: the saved label holds the alignment (one
// step) without the bold (one step), and zooming made no step.
#include "ToolsFixture.h"

#include "render/VisualLabel.h"
#include "support/PlainLabel.h"
#include "support/XvfbScript.h"
#include "template/Design.h"
#include "template/Designs.h"
#include "template/LabelElement.h"
#include "template/LabelElements.h"

#include <QDir>
#include <QFile>

#include <nlohmann/json.hpp>

namespace kp {
namespace {

// Follows one label through a round trip: the test writes it in process, a separate program
// process edits and saves it under a shell script, and the test reads the JSON back. The file at
// the path in label links these phases, so each must be finished before the next begins.
// ReadLabelJson drops a UTF-8 byte order mark and does not throw; an unreadable file gives null
// and malformed text a discarded value, and the is_object check stops the test on both.
nlohmann::json ReadLabelJson(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  QByteArray bytes = file.readAll();
  if (bytes.startsWith("\xEF\xBB\xBF")) bytes.remove(0, 3);
  return nlohmann::json::parse(bytes.constData(), bytes.constData() + bytes.size(), nullptr, false);
}

class ProgramDesignerToolsTest : public test::XvfbProgramTest {};

TEST_F(ProgramDesignerToolsTest, AlignBoldZoomAndTwoUndosGiveTheExpectedLabel) {
  const QString label = dir.path() + QStringLiteral("/Three.ktpl");
  {
    // The label lives in its own block, so it is destroyed before the program opens the file.
    TVisualLabel written(nullptr, QStringLiteral("Three"));
    TDesign& design = *written.Designs().First();
    test::SetOneLabelPerPage(design.ActualPrintSettings(), 80, 40);
    // Three different left edges, with tops at 4, 15 and 26. Aligning left must bring all of them
    // to the smallest, 8.
    const float lefts[] = {8, 30, 52};
    for (int i = 0; i < 3; ++i) {
      auto text = test::NewPlainElement(design, eltPolygon, lefts[i], 4 + 11.0F * i, 20, 8,
                                        test::kToolsFont);
      text->SetName(QStringLiteral("T%1").arg(i + 1));
      text->SetText(QStringLiteral("Text %1").arg(i + 1));
      // The element moves into the design here, so its name and text have to be set before this
      // line.
      design.Elements().Add(std::move(text));
    }
    written.SetIsNew(false);
    // The save returns an error text, and an empty one means success.
    ASSERT_EQ(written.SaveToLocation(label), QString());
  }
  const QString shots =
      QStringLiteral(KP_SCREENSHOT_DIR) + QStringLiteral("/ProgramDesignerTools-");
  // The script writes its pictures straight into this folder, so it has to exist first. The value
  // in shots is a file name prefix, completed by the script with names such as 0-Start.png.
  QDir().mkpath(QStringLiteral(KP_SCREENSHOT_DIR));
  // The script gets its paths through the variables listed after it. It leaves early with 3 or 4
  // when the window or the surface is not found. The eleven Down keys depend on the order of the
  // element menu, so a new entry above the align command shifts the choice; 1-ElementMenu.png and
  // 2-AlignDialog.png show where it went.
  const test::TXvfbRun run =
      test::RunScriptUnderXvfb(dir.path(), QString::fromUtf8(R"(
"$PROGRAM" designer --label "$LABEL" --dataFolder "$DATA" & pid=$!
wid=$(find_window 'Kestrelpad 20.*·')
[ -n "$wid" ] || { echo "no main window"; kill $pid; exit 3; }
sleep 2
xdotool windowactivate --sync "$wid" 2>/dev/null; xdotool windowfocus --sync "$wid"
# The surface's grey area beside the label: the click clears the selection and takes the keys.
import -window root "${SHOTS}0-Start.png"
sx=$(python3 "$FIND_SURFACE" "${SHOTS}0-Start.png")
[ -n "$sx" ] || { echo "no surface found"; kill $pid; exit 4; }
xdotool mousemove $sx click 1
sleep 0.5
xdotool key ctrl+a
sleep 0.5
xdotool key Menu
sleep 0.8
import -window root "${SHOTS}1-ElementMenu.png"
for i in $(seq 1 11); do xdotool key Down; sleep 0.1; done
xdotool key Return
sleep 1
import -window root "${SHOTS}2-AlignDialog.png"
xdotool key Down
sleep 0.3
xdotool key Return
sleep 0.8
xdotool key ctrl+b
sleep 0.5
xdotool key Num_Lock
sleep 0.3
xdotool key ctrl+KP_1
sleep 0.5
for i in 1 2 3 4; do xdotool key ctrl+KP_Add; sleep 0.3; done
sleep 0.5
import -window root "${SHOTS}3-Zoomed.png"
xdotool key ctrl+z
sleep 0.5
xdotool key ctrl+z
sleep 0.5
import -window root "${SHOTS}4-TwoUndos.png"
xdotool key ctrl+shift+z
sleep 0.5
xdotool key ctrl+s
sleep 1
close_and_confirm "$wid"
for i in $(seq 1 10); do kill -0 $pid 2>/dev/null || break; sleep 1; xdotool key Return; done
wait $pid
echo "exit code $?"
)"),
                               {{QStringLiteral("PROGRAM"), QStringLiteral(KP_PROGRAM)},
                                {QStringLiteral("DATA"), data},
                                {QStringLiteral("LABEL"), label},
                                {QStringLiteral("SHOTS"), shots},
                                {QStringLiteral("FIND_SURFACE"), QStringLiteral(KP_FIND_SURFACE)},
                                {QStringLiteral("CLOSE_WINDOW"), QStringLiteral(KP_CLOSE_WINDOW)}});
  ASSERT_NE(run.exitCode, -1) << "the program did not end: " << run.output.toStdString();
  // The script ends with an echo, so its own status says nothing about the program; the program's
  // exit code is found only in the printed line.
  EXPECT_TRUE(run.output.contains(QStringLiteral("exit code 0"))) << run.output.toStdString();
  const nlohmann::json saved = ReadLabelJson(label);
  ASSERT_TRUE(saved.is_object());
  const nlohmann::json& elements = saved["designs"][0]["elements"];
  ASSERT_EQ(elements.size(), 3u);
  for (const nlohmann::json& element : elements) {
    SCOPED_TRACE(element.value("name", std::string()));
    // The defaults, here -1 and below true, are values the checks reject, so a missing key fails
    // instead of passing unnoticed.
    EXPECT_DOUBLE_EQ(element.value("left", -1.0), 8.0);
    // Two undos take back bold and then the alignment, and the redo restores the alignment. Had
    // the five zoom keys made steps, the undos would have used those up and bold would still be
    // set.
    EXPECT_FALSE(element["font"].value("bold", true));
  }
  // The middle element keeps its top, 4 + 11 * 1 = 15: aligning left moves elements only sideways.
  EXPECT_DOUBLE_EQ(elements[1].value("top", -1.0), 15.0);
}

}  // namespace
}  // namespace kp
