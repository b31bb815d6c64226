// The real program as the desktop print server under Xvfb: with a notification area (trayer)
// its icon shows, a right click opens its menu, "Open Label designer" the main window while the
// server serves on, the autostart item writes the entry and the clipboard item restarts it in
// clipboard mode; without a notification area it says so and serves on; in clipboard mode it
// answers requests that another program (xclip) puts on the desktop's clipboard.
#include "support/HttpKit.h"
#include "support/XvfbScript.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QSet>

#include <gtest/gtest.h>

namespace kp {
namespace {

// `tray_icon` waits for the program's icon inside trayer's window and sets tx, ty to its middle.
const char* const kTrayFunctions = R"sh(
tray_icon() {
  for i in $(seq 1 100); do
    for t in $(xdotool search --class trayer 2>/dev/null); do
      eval $(xdotool getwindowgeometry --shell "$t" 2>/dev/null)
      # trayer grows from nothing to the icons it holds
      if [ "${WIDTH:-0}" -ge 16 ] && [ "${HEIGHT:-0}" -ge 16 ]; then
        tx=$((X + WIDTH - 12)); ty=$((Y + HEIGHT / 2)); return 0
      fi
    done
    sleep 0.2
  done
  return 1
}
serves() {
  curl -s -o /dev/null -w '%{http_code}' "http://127.0.0.1:$PORT/api/v2/server/test"
}
# `ask PATH` puts a request for the path on the clipboard and prints the answer that replaces it
# (or what the clipboard holds after 9 s).
ask() {
  printf 'KestrelpadClipboardAPIRequest\r\n%s\r\n' "$1" | xclip -selection clipboard -i
  for i in $(seq 1 30); do
    a=$(xclip -selection clipboard -o 2>/dev/null)
    case "$a" in KestrelpadClipboardAPIAnswer*) break;; esac
    sleep 0.3
  done
  printf '%s' "$a"
}
)sh";

// Runs the program through shell scripts that print labelled lines, such as "serves 204", which
// the tests then look for in the output. SetUp adds the tools and folders the scripts need, and
// Run puts the shared shell functions in front of each script.
class ProgramPrintServerDesktopTest : public test::XvfbProgramTest {
 protected:
  void SetUp() override {
    test::XvfbProgramTest::SetUp();
    // A skip in the base SetUp returns from that method only, so without this check the rest would
    // run for a test that is already skipped.
    if (IsSkipped()) return;
    if (const QString tool = test::MissingTool({"trayer", "xclip", "curl"}); !tool.isEmpty())
      GTEST_SKIP() << tool.toStdString() << " is not installed (scripts/debian-packages.txt)";
    // A prefix for file names, not a folder: a script adds "1-Tray.png" to it and gets
    // "PrintServerDesktop-1-Tray.png". The folder is made here so that the scripts can write into
    // it.
    shots = QStringLiteral(KP_SCREENSHOT_DIR) + QStringLiteral("/PrintServerDesktop-");
    QDir().mkpath(QStringLiteral(KP_SCREENSHOT_DIR));
    work = dir.path() + QStringLiteral("/xvfb");
    QDir().mkpath(work);
  }

  // Each run asks for a free port of its own, so it does not meet a server that is already
  // running. XDG_CONFIG_HOME lies in the test's folder, which keeps the autostart entry out of the
  // user's own configuration.
  test::TXvfbRun Run(const QString& script) {
    return test::RunScriptUnderXvfb(
        work, QString::fromLatin1(kTrayFunctions) + script,
        {{QStringLiteral("PROGRAM"), QStringLiteral(KP_PROGRAM)},
         {QStringLiteral("DATA"), data},
         {QStringLiteral("PORT"), QString::number(test::FreeLoopbackPort())},
         {QStringLiteral("SHOTS"), shots},
         {QStringLiteral("CLOSE_WINDOW"), QStringLiteral(KP_CLOSE_WINDOW)},
         {QStringLiteral("XDG_CONFIG_HOME"), dir.path() + QStringLiteral("/config")}});
  }

  QString shots;
  QString work;
};

TEST_F(ProgramPrintServerDesktopTest,
       TheTrayMenuOpensTheMainWindowSetsAutostartAndSwitchesToTheClipboard) {
  // The menu items are reached by counting Down keys: two for the label designer, seven for
  // autostart, eight for the clipboard. A new item above one of them shifts these counts. The
  // script waits for the icon before it clicks and for status 204 before it goes on, up to 50
  // times 0.2 s. It leaves with 3 if no icon appears and 4 if no main window does.
  const test::TXvfbRun run = Run(QStringLiteral(R"sh(
trayer --edge top --align right --widthtype request --height 32 --SetDockType false \
  --transparent false --tint 0x336699 & tray=$!
trap 'kill $tray 2>/dev/null' EXIT
sleep 1
"$PROGRAM" printServerDesktop --dataFolder "$DATA" --apiServerPort "$PORT" & pid=$!
tray_icon || { echo "no tray icon"; import -window root "${SHOTS}fail.png"; kill $pid; exit 3; }
for i in $(seq 1 50); do [ "$(serves)" = 204 ] && break; sleep 0.2; done
sleep 1
import -window root -crop 640x200+960+0 "${SHOTS}1-Tray.png"
echo "serves $(serves)"
xdotool mousemove "$tx" "$ty" click 3
sleep 1.5
import -window root "${SHOTS}2-TrayMenu.png"
xdotool key Down Down Return   # Open Label designer
main=$(find_window 'Kestrelpad 20.*·')
[ -n "$main" ] || { echo "no main window"; import -window root "${SHOTS}fail.png"; kill $pid; exit 4; }
sleep 3
import -window root "${SHOTS}3-MainWindow.png"
# The main window closes; the server serves on.
python3 "$CLOSE_WINDOW" "$main"
sleep 1.5
xdotool search --onlyvisible --name 'Kestrelpad 20.*·' >/dev/null 2>&1 || echo "main window closed"
echo "after close $(serves)"
kill -0 $pid && echo "still running"
# Run at login, from the menu.
xdotool mousemove "$tx" "$ty" click 3
sleep 1
xdotool key Down Down Down Down Down Down Down Return
sleep 1
grep -h '^Exec=' "$XDG_CONFIG_HOME"/autostart/*.desktop
# The clipboard exchange, from the menu: saved, and the program starts again in that mode.
xdotool mousemove "$tx" "$ty" click 3
sleep 1
xdotool key Down Down Down Down Down Down Down Down Return
sleep 5
echo "http after the switch $(serves)"
echo "answer [$(ask /server/test)]"
kill -0 $pid && echo "same process"
kill -TERM $pid
wait $pid
echo "exit code $?"
)sh"));
  const std::string output = run.output.toStdString();
  // Says that the script got to its end, so both the icon and the main window were found. The
  // program's own exit code is a separate line in the output, checked below.
  EXPECT_EQ(run.exitCode, 0) << output;
  EXPECT_TRUE(run.output.contains(QStringLiteral("serves 204"))) << output;
  // Closing the last window must not end the program, as its server goes on behind the tray icon.
  EXPECT_TRUE(run.output.contains(QStringLiteral("after close 204"))) << output;
  EXPECT_TRUE(run.output.contains(QStringLiteral("main window closed"))) << output;
  EXPECT_TRUE(run.output.contains(QStringLiteral("still running"))) << output;
  // The port number is left out because it changes with each run. The option itself is written for
  // ports other than 42103, as DesktopAutostartTest shows.
  EXPECT_TRUE(run.output.contains(QStringLiteral("Exec=\"") + QStringLiteral(KP_PROGRAM) +
                                  QStringLiteral("\" printServerDesktop --apiServerPort ")))
      << output;
  // curl prints 000 when it gets no HTTP response, so the server has stopped listening after the
  // switch.
  EXPECT_TRUE(run.output.contains(QStringLiteral("http after the switch 000"))) << output;
  // The script puts the answer in brackets, so the closing one right after OK shows that no
  // further text follows.
  EXPECT_TRUE(run.output.contains(QStringLiteral("answer [KestrelpadClipboardAPIAnswer::OK]")))
      << output;
  // Printed if the first process id still exists after the switch: the restart keeps the process,
  // and the script's later kill and wait rely on that.
  EXPECT_TRUE(run.output.contains(QStringLiteral("same process"))) << output;
  // The program has to handle SIGTERM and end by itself. If the signal killed it, the shell would
  // report 143, which is 128 + 15.
  EXPECT_TRUE(run.output.contains(QStringLiteral("exit code 0"))) << output;
  QFile saved(data + QStringLiteral("config.json"));
  ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
  // Looks for the raw text, so it depends on the blank that the writer puts after the colon as
  // well as on the value.
  EXPECT_TRUE(saved.readAll().contains(R"("useClipboardInsteadOfHttpForDataExchange": true)"));
  // The tray holds the icon: trayer's strip in the corner is more than one colour.
  const QImage tray(shots + QStringLiteral("1-Tray.png"));
  ASSERT_FALSE(tray.isNull());
  QSet<QRgb> colours;
  // Looks at the right-hand 24 by 24 pixels. In the 640 pixel wide crop these are columns 616 to
  // 639, the end of the strip where trayer, aligned right, puts the icon.
  for (int y = 0; y < 24; ++y)
    for (int x = tray.width() - 24; x < tray.width(); ++x) colours.insert(tray.pixel(x, y));
  // A strip of one plain colour would count 1, so more than two colours means that something is
  // drawn on it.
  EXPECT_GT(colours.size(), 2);
}

TEST_F(ProgramPrintServerDesktopTest, WithoutANotificationAreaItSaysSoAndServesOn) {
  // No trayer is started here, so the script waits for the server and not for an icon, up to 100
  // times 0.2 s. The error output goes to a file that is printed after the program has ended, so
  // it is complete.
  const test::TXvfbRun run = Run(QStringLiteral(R"sh(
"$PROGRAM" printServerDesktop --dataFolder "$DATA" --apiServerPort "$PORT" 2>"$DATA/err.txt" & pid=$!
for i in $(seq 1 100); do [ "$(serves)" = 204 ] && break; sleep 0.2; done
sleep 1
echo "serves $(serves)"
kill -TERM $pid
wait $pid
echo "exit code $?"
cat "$DATA/err.txt"
)sh"));
  const std::string output = run.output.toStdString();
  EXPECT_TRUE(run.output.contains(QStringLiteral("serves 204"))) << output;
  EXPECT_TRUE(run.output.contains(QStringLiteral("exit code 0"))) << output;
  EXPECT_TRUE(run.output.contains(QStringLiteral("The desktop has no notification area")))
      << output;
  // The message has to be in the log as well as on the error output, where the check above found
  // it.
  EXPECT_TRUE(Log().contains(QStringLiteral("The desktop has no notification area")));
}

TEST_F(ProgramPrintServerDesktopTest, TheClipboardModeAnswersARequestOfAnotherProgram) {
  // Written before the program starts, so that it comes up in clipboard mode without a switch from
  // the menu. WriteOnly empties an existing file, so the text below is all that it holds.
  QFile config(data + QStringLiteral("config.json"));
  ASSERT_TRUE(config.open(QIODevice::WriteOnly));
  config.write(
      R"({"iAgreeToTheEULA": true, "apiServer": {"useClipboardInsteadOfHttpForDataExchange": true}})");
  // Writes out what is still buffered; the program could otherwise read an incomplete file.
  config.close();
  // There is no HTTP status to wait for in this mode, so the tray icon serves as the sign that the
  // program is up.
  const test::TXvfbRun run = Run(QStringLiteral(R"sh(
trayer --edge top --align right --widthtype request --height 32 --SetDockType false & tray=$!
trap 'kill $tray 2>/dev/null' EXIT
"$PROGRAM" printServerDesktop --dataFolder "$DATA" --apiServerPort "$PORT" & pid=$!
tray_icon || { echo "no tray icon"; kill $pid; exit 3; }
sleep 1
echo "http $(serves)"
echo "answer [$(ask /server/test)]"
echo "labels [$(ask /labels)]"
kill -TERM $pid
wait $pid
echo "exit code $?"
)sh"));
  const std::string output = run.output.toStdString();
  EXPECT_TRUE(run.output.contains(QStringLiteral("answer [KestrelpadClipboardAPIAnswer::OK]")))
      << output;
  // An answer with content has the tag line, a line break and then the body; the bracket after the
  // break is the start of a JSON array.
  EXPECT_TRUE(run.output.contains(QStringLiteral("labels [KestrelpadClipboardAPIAnswer::OK\r\n[")))
      << output;
  // No REST API server in this mode.
  EXPECT_TRUE(run.output.contains(QStringLiteral("http 000"))) << output;
  EXPECT_TRUE(run.output.contains(QStringLiteral("exit code 0"))) << output;
  EXPECT_TRUE(
      Log().contains(QStringLiteral("Exchange mode with Print Server (Desktop): Clipboard")));
}

}  // namespace
}  // namespace kp
