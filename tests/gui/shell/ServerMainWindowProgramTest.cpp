// The real program as the desktop print server under Xvfb: a REST request opens the designer's
// main window on a label, a second designer start hands its label over and ends, and a restart
// through the API brings the server back on its port.
#include "support/HttpKit.h"
#include "support/ShelfLabel.h"
#include "support/XvfbScript.h"

#include <QDir>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace kp {

// Runs one shell script against the real server program and then checks the script's printed lines
// and the program's log. The script starts the server, opens a label by REST, reloads the server,
// hands over a second label from another process, closes the window and ends the server with TERM.
// Both processes share one port and one data folder, which is how the second finds the first and
// why one log covers both. The steps build on each other, so their order matters.
class ServerMainWindowProgramTest : public test::XvfbProgramTest {};

TEST_F(ServerMainWindowProgramTest, RequestsOpenTheDesignerAndRestartTheServer) {
  // The script talks to the server through curl, so without it the test is skipped and does not
  // fail.
  if (const QString tool = test::MissingTool({"curl"}); !tool.isEmpty())
    GTEST_SKIP() << tool.toStdString() << " is not installed (scripts/debian-packages.txt)";
  ASSERT_TRUE(QDir().mkpath(data + QStringLiteral("Labels")));
  // SaveShelfLabel answers with an error text, so an empty one means that the label was saved. The
  // request later names it just "Shelf", without folder or extension.
  ASSERT_EQ(test::SaveShelfLabel(data + QStringLiteral("Labels/Shelf.ktpl"), QStringLiteral("A1")),
            QString());
  // Lies outside the data folder. The script changes to its directory and passes only the file
  // name, so the label is found only if the name is resolved against the caller's directory.
  const QString bin = dir.path() + QStringLiteral("/Bin.ktpl");
  ASSERT_EQ(test::SaveShelfLabel(bin, QStringLiteral("B7")), QString());

  // Bare name first (the labels folder), then a second start with a file beside the caller.
  const QString script = QStringLiteral(R"sh(
port=%1
api="http://127.0.0.1:$port/api/v2"
"$PROGRAM" printServerDesktop --apiServerPort $port --dataFolder "$DATA" & pid=$!
up() {
  for i in $(seq 300); do
    curl -s -o /dev/null -w '%{http_code}' "$api/server/test" | grep -q 204 && return 0
    sleep 0.1
  done
  return 1
}
up || { echo "the server did not start"; kill $pid; exit 3; }
echo "designer: $(curl -s -w '%{http_code}' "$api/windows/designer?label=Shelf")"
wid=$(find_window 'Kestrelpad 20.*·')
[ -n "$wid" ] || { echo "no main window"; import -window root "$SHOTS/ServerDesignerFailed.png"; kill $pid; exit 3; }
echo "title: $(xdotool getwindowname $wid)"
sleep 3
import -window root "$SHOTS/ServerDesignerShelf.png"

echo "reload by GET: $(curl -s -w ' %{http_code}' "$api/server/reload")"
echo "reload: $(curl -s -w '%{http_code}' -X POST "$api/server/reload")"
for i in $(seq 100); do
  curl -s -o /dev/null "$api/server/test" || { echo "the server went down"; break; }
  sleep 0.1
done
up && echo "answers again"
kill -0 $pid && echo "same process"
echo "windows after the restart: $(xdotool search --onlyvisible --name 'Kestrelpad 20.*·' | wc -l)"

cd "$(dirname "$BIN")"
"$PROGRAM" designer --label "$(basename "$BIN")" --apiServerPort $port --dataFolder "$DATA"
echo "second start exit code $?"
wid=$(find_window 'Kestrelpad 20.*·')
[ -n "$wid" ] || { echo "no main window"; tail -40 "$DATA/Logs/log.log"; kill $pid; exit 3; }
sleep 3
import -window root "$SHOTS/ServerDesignerForwarded.png"
python3 "$CLOSE_WINDOW" "$wid"
sleep 1
echo "windows after closing: $(xdotool search --onlyvisible --name 'Kestrelpad 20.*·' | wc -l)"
curl -s -o /dev/null -w 'after closing: %{http_code}\n' "$api/server/test"
kill -TERM $pid
wait $pid
echo "server exit code $?"
)sh")
                             .arg(test::FreeLoopbackPort());
  // The screenshot tool does not create folders, so this one must exist before the script runs.
  QDir().mkpath(QStringLiteral(KP_SCREENSHOT_DIR));
  const test::TXvfbRun run =
      test::RunScriptUnderXvfb(dir.path(), script,
                               {{QStringLiteral("PROGRAM"), QStringLiteral(KP_PROGRAM)},
                                {QStringLiteral("DATA"), data},
                                {QStringLiteral("BIN"), bin},
                                {QStringLiteral("SHOTS"), QStringLiteral(KP_SCREENSHOT_DIR)},
                                {QStringLiteral("CLOSE_WINDOW"), QStringLiteral(KP_CLOSE_WINDOW)}});
  const std::string output = run.output.toStdString();
  // The script exits with 3 when the server or a window does not appear. Otherwise its last
  // command is an echo, so 0 says nothing about the server's own exit code, which is checked from
  // the output.
  ASSERT_EQ(run.exitCode, 0) << output;
  // curl prints the body before the status, so this text also shows that the answer had no body.
  EXPECT_TRUE(run.output.contains(QStringLiteral("designer: 204"))) << output;
  // The keyless request runs as the administrator, who becomes the window's user.
  EXPECT_TRUE(QRegularExpression(QStringLiteral("title: Kestrelpad 20.*· Administrator\n"))
                  .match(run.output)
                  .hasMatch())
      << output;
  // Reloading is a POST only: a GET is refused as an unknown address, with the message in the body
  // and status 400 after it.
  EXPECT_TRUE(run.output.contains(QStringLiteral("reload by GET: Unknown URI: /server/reload 400")))
      << output;
  EXPECT_TRUE(run.output.contains(QStringLiteral("reload: 204"))) << output;
  // Without its fail option curl ends with an error only when no HTTP answer comes at all, so this
  // line means the port really stopped answering and not that a request was refused.
  EXPECT_TRUE(run.output.contains(QStringLiteral("the server went down"))) << output;
  EXPECT_TRUE(run.output.contains(QStringLiteral("answers again"))) << output;
  // kill -0 sends no signal and only asks whether the process exists: the restart has to happen
  // inside the process that was started first.
  EXPECT_TRUE(run.output.contains(QStringLiteral("same process"))) << output;
  // The designer window opened before the reload must not survive it.
  EXPECT_TRUE(run.output.contains(QStringLiteral("windows after the restart: 0"))) << output;
  EXPECT_TRUE(run.output.contains(QStringLiteral("second start exit code 0"))) << output;
  // The second start has to hand its label over quietly, without complaining about the running
  // server.
  EXPECT_FALSE(run.output.contains(QStringLiteral("already running"))) << output;
  EXPECT_TRUE(run.output.contains(QStringLiteral("windows after closing: 0"))) << output;
  // Closing the designer window must leave the server working; only the TERM signal ends it.
  EXPECT_TRUE(run.output.contains(QStringLiteral("after closing: 204"))) << output;
  EXPECT_TRUE(run.output.contains(QStringLiteral("server exit code 0"))) << output;

  const QString log = Log();
  // Once for the first start and once for the restart; the second designer process must not become
  // a server itself.
  EXPECT_EQ(log.count(QStringLiteral("Print Server (Desktop) is running.")), 2)
      << log.toStdString();
  // One window for the REST request and one for the label handed over after the restart.
  EXPECT_EQ(log.count(QStringLiteral("Main window opened.")), 2) << log.toStdString();
  EXPECT_TRUE(log.contains(QStringLiteral("Program restart requested through the REST API.")));
}

}  // namespace kp
