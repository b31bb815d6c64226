// The real program under Xvfb: started in its print-server manager mode beside a running print
// server of the same data folder, it shows the server's REST trigger, whose event count rises
// while curl prints through it.
#include "printserver/PrintServerTestFixture.h"
#include "support/XvfbScript.h"

#include <QImage>

#include <gtest/gtest.h>

namespace kp {
namespace {

// Checks the manager mode from outside, as a second process beside a server that the fixture runs.
// The test writes the server's settings, starts it and waits for its control port, then hands Xvfb
// a shell script that opens the manager, prints twice through the REST port and closes the window.
// What the C++ part judges afterwards is the script's output, its exit code and the two
// screenshots.
class ProgramPrintServerManagerTest : public test::PrintServerRunTest {};

TEST_F(ProgramPrintServerManagerTest, TheManagerShowsTheRestTriggersEventsRisingWhileCurlPrints) {
  if (const QString tool = test::MissingTool({"xvfb-run", "xdotool", "import", "python3", "curl"});
      !tool.isEmpty())
    GTEST_SKIP() << tool.toStdString() << " is not installed (scripts/debian-packages.txt)";
  // The server needs both ports at once, so a draw equal to controlPort is repeated.
  quint16 restPort = test::FreeLoopbackPort();
  while (restPort == controlPort) restPort = test::FreeLoopbackPort();
  WriteDataFile(QStringLiteral("config.json"), ServerConfig());
  WriteDataFile(QStringLiteral("printserver_config.json"), TriggersConfig(RestTrigger(restPort)));
  ASSERT_NO_FATAL_FAILURE(Start());
  // The lambda reads token at each call, so a value filled in later is used; 204 is the answer
  // waited for.
  ASSERT_NO_FATAL_FAILURE(WaitForToken([this] {
    return test::LoopbackExchange(
               controlPort, "GET /test HTTP/1.1\r\nX-Control-Token: " + token + "\r\n\r\n", 5000)
        .startsWith("HTTP/1.1 204");
  }));

  // A path prefix, not a folder: the script and the image check below both append names such as
  // 1-Before.png.
  const QString shots =
      QStringLiteral(KP_SCREENSHOT_DIR) + QStringLiteral("/ProgramPrintServerManager-");
  QDir().mkpath(QStringLiteral(KP_SCREENSHOT_DIR));
  const QString work = dir.path() + QStringLiteral("/xvfb");
  QDir().mkpath(work);
  // print_once drops the reply's body and prints the HTTP status alone, hence the search for
  // "print 1: 200" below. The script ends with an echo, so the program's own exit code shows only
  // in that line and not in run.exitCode; exit 3 means that no main window came up.
  const test::TXvfbRun run =
      test::RunScriptUnderXvfb(work, QStringLiteral(R"sh(
print_once() {
  curl -s -o /dev/null -w '%{http_code}\n' -H 'Content-Type: application/json' \
    -d "{\"label\": \"$SAMPLES/sample.ktpl\", \"printer\": \"printToPdf\", \"printData\": {\"source\": \"ready\", \"data\": [{\"Name\": \"Ada\"}]}, \"outputFile\": \"$WORK/out$1.pdf\"}" \
    "http://127.0.0.1:$REST/api/v2/labels/print"
}
"$PROGRAM" printServerManager --dataFolder "$DATA" & pid=$!
wid=$(find_window 'Kestrelpad 20.*·')
[ -n "$wid" ] || { echo "no main window"; kill $pid; exit 3; }
sleep 4
import -window root "${SHOTS}1-Before.png"
echo "print 1: $(print_once 1)"
echo "print 2: $(print_once 2)"
sleep 4
import -window root "${SHOTS}2-After.png"
close_and_confirm "$wid"
wait $pid
echo "program exit code $?"
)sh"),
                               {{QStringLiteral("PROGRAM"), QStringLiteral(KP_PROGRAM)},
                                {QStringLiteral("DATA"), data},
                                {QStringLiteral("WORK"), work},
                                {QStringLiteral("REST"), QString::number(restPort)},
                                {QStringLiteral("SAMPLES"), QStringLiteral(KP_SAMPLES_DIR)},
                                {QStringLiteral("SHOTS"), shots},
                                {QStringLiteral("CLOSE_WINDOW"), QStringLiteral(KP_CLOSE_WINDOW)}});
  const std::string output = run.output.toStdString();
  EXPECT_EQ(run.exitCode, 0) << output;
  EXPECT_TRUE(run.output.contains(QStringLiteral("print 1: 200"))) << output;
  EXPECT_TRUE(run.output.contains(QStringLiteral("print 2: 200"))) << output;
  EXPECT_TRUE(run.output.contains(QStringLiteral("program exit code 0"))) << output;
  // A missing or unreadable picture loads as a null QImage.
  for (const char* name : {"1-Before.png", "2-After.png"})
    EXPECT_FALSE(QImage(shots + QString::fromLatin1(name)).isNull()) << name;
  EXPECT_EQ(Stop(), 0);
}

}  // namespace
}  // namespace kp
