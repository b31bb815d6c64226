// The print server's control interface, driven over HTTP on 127.0.0.1 against the real program
// in the foreground: the token and the refused requests, the answer's form, the configuration
// replaced and refused, triggers started and stopped by index, and the log read and cleared.
#include "PrintServerTestFixture.h"

#include "support/FullDisk.h"
#include "support/HttpKit.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <optional>

namespace kp::print_server_control_test {

// One answer of either server, cut into its parts. A status of 0 is a result of its own here:
// tests expect it where the server ends the connection without a status line.
struct Answer {
  int status = 0;  // 0: no answer
  QByteArray statusLine;
  QByteArray head;
  QByteArray body;
  // Compares in lower case with the colon included, so "Content-type" finds "Content-Type:" but
  // not a longer name that starts the same. Splitting at '\n' leaves a '\r' on the line, which
  // trimmed() takes off. The first match wins, and a missing header gives the same empty bytes as
  // an empty one.
  QByteArray Header(const char* name) const {
    for (const QByteArray& line : head.split('\n'))
      if (line.toLower().startsWith(QByteArray(QByteArray(name) + ':').toLower()))
        return line.mid(line.indexOf(':') + 1).trimmed();
    return {};
  }
  // A body that is no JSON object gives an empty object, so callers can chain value() and
  // toArray() and see an empty list instead of a crash.
  QJsonObject Json() const { return QJsonDocument::fromJson(body).object(); }
};

Answer Send(quint16 port, const QByteArray& request) {
  const QByteArray bytes = test::LoopbackExchange(port, request, 30000);
  Answer answer;
  const qsizetype lineEnd = bytes.indexOf("\r\n");
  if (lineEnd < 0) return answer;
  answer.statusLine = bytes.left(lineEnd);
  // "HTTP/1.1 204" has its blank at 8, so the text from 9 on, "204", is converted. The code must
  // end the line: toInt() gives 0 for "204 No Content".
  answer.status = answer.statusLine.mid(answer.statusLine.indexOf(' ') + 1).toInt();
  // For "HTTP/1.1 200\r\nA: b\r\n\r\nxy" lineEnd is 12 and headEnd 18: the head is the 4 bytes
  // from 14 and the body starts at 22. Without a blank line, all that follows the status line
  // counts as body.
  const qsizetype headEnd = bytes.indexOf("\r\n\r\n");
  answer.head = headEnd < 0 ? QByteArray() : bytes.mid(lineEnd + 2, headEnd - lineEnd - 2);
  answer.body = headEnd < 0 ? bytes.mid(lineEnd + 2) : bytes.mid(headEnd + 4);
  return answer;
}

// Gives each test a server process of its own, with one REST trigger at index 0, and stops it in
// order afterwards. Request() talks to the control port with the token; RestAnswers() asks a
// trigger's own port without it.
class PrintServerControlTest : public test::PrintServerRunTest {
 protected:
  void SetUp() override {
    // A fatal failure inside a called function leaves just that function, so each step is wrapped
    // to end SetUp as well.
    ASSERT_NO_FATAL_FAILURE(PrintServerRunTest::SetUp());
    ASSERT_NO_FATAL_FAILURE(PrepareDataFolder());
    // GTEST_SKIP in PrepareDataFolder returns from that function alone and is no failure, so it
    // has to be asked for here before a server is started.
    if (IsSkipped()) return;
    // The control port may not be in use yet and could be handed out again as free; the trigger
    // needs a different one.
    do restPort = test::FreeLoopbackPort();
    while (restPort == controlPort);
    // Both files have to be in the folder before Start(), so that the program comes up with the
    // trigger on restPort.
    WriteDataFile(QStringLiteral("config.json"), ServerConfig());
    WriteDataFile(QStringLiteral("printserver_config.json"), TriggersConfig(RestTrigger(restPort)));
    ASSERT_NO_FATAL_FAILURE(Start());
    // The probe goes through Request() and so sends the token: a 204 shows that the port listens
    // and that the token is accepted.
    ASSERT_NO_FATAL_FAILURE(WaitForToken([this] { return Request("GET", "/test").status == 204; }));
  }
  void TearDown() override {
    // GoogleTest calls TearDown after a skipped SetUp too, when there may be no process to signal.
    if (IsSkipped() || process.state() == QProcess::NotRunning) return;
    ::kill(static_cast<pid_t>(process.processId()), SIGTERM);
    // SIGTERM asks for an orderly stop, with 90 seconds for it; kill() is the fallback. The second
    // wait collects a killed process and returns at once for one that has ended.
    if (!process.waitForFinished(90000)) process.kill();
    process.waitForFinished();
    EXPECT_EQ(process.exitCode(), 0);
    EXPECT_FALSE(QFile::exists(data + QStringLiteral("printserver_control.token")));
  }

  // Runs before the server's files are written into the data folder.
  virtual void PrepareDataFolder() {}

  // A file that cannot be opened reads as empty, so a comparison of before and after also notices
  // a file that has vanished.
  QByteArray ConfigFile() const {
    QFile file(data + QStringLiteral("printserver_config.json"));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }

  // A request with the token; body sent with its length unless withLength is false.
  Answer Request(const QByteArray& method, const QByteArray& target,
                 const QByteArray& body = QByteArray(), bool withLength = true,
                 const QByteArray& protocol = "HTTP/1.1", const QByteArray& extra = QByteArray()) {
    // extra holds whole header lines, each with its own "\r\n", because the blank line that ends
    // the head is added right after it. No Host is sent unless extra brings one.
    QByteArray request =
        method + ' ' + target + ' ' + protocol + "\r\nX-Control-Token: " + token + "\r\n" + extra;
    // With withLength false the body still goes out, but nothing in the head announces it.
    if (withLength && !body.isEmpty())
      request += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    return Send(controlPort, request + "\r\n" + body);
  }
  QJsonArray Triggers() {
    return Request("GET", "/triggers").Json().value(QStringLiteral("triggers")).toArray();
  }
  // A refused or silent port gives status 0 and so false, which is how the tests see that a
  // trigger is stopped.
  bool RestAnswers(quint16 port) {
    return Send(port, "GET /api/v2/server/test HTTP/1.1\r\n\r\n").status == 204;
  }

  quint16 restPort = 0;
};

TEST_F(PrintServerControlTest, RequestsCarryTheTokenAndAnswersHaveTheirForm) {
  struct stat st {};
  ASSERT_EQ(::stat(qPrintable(data + QStringLiteral("printserver_control.token")), &st), 0);
  // The mask drops the file type bits. 0640 lets the owner read and write and the group read;
  // others get nothing, as the token opens the control interface.
  EXPECT_EQ(st.st_mode & 0777, 0640u);

  Answer test = Request("GET", "/test");
  EXPECT_EQ(test.statusLine, "HTTP/1.1 204");
  EXPECT_EQ(test.Header("Content-type"), "text/plain");
  EXPECT_EQ(test.Header("Content-length"), "0");
  // Header() returns empty for a header that is not there; over HTTP/1.0, below, the same request
  // is answered with "close".
  EXPECT_EQ(test.Header("Connection"), "");
  EXPECT_EQ(test.Header("Server"), "Kestrelpad Print Server - API server");
  // "Fri, 18 Dec 2026 10:15:00 +0100"
  EXPECT_TRUE(QRegularExpression(QStringLiteral(R"(^[A-Z][a-z]{2}, \d{1,2} [A-Z][a-z]{2} \d{4} )"
                                                R"(\d\d:\d\d:\d\d [+-]\d{4}$)"))
                  .match(QString::fromLatin1(test.Header("Date")))
                  .hasMatch())
      << test.Header("Date").constData();
  EXPECT_TRUE(test.body.isEmpty());
  EXPECT_EQ(Request("GET", "/test", {}, true, "HTTP/1.0").Header("Connection"), "close");

  // Without the token, with a wrong one, or from a web page: refused before any route.
  EXPECT_EQ(Send(controlPort, "GET /test HTTP/1.1\r\n\r\n").status, 401);
  EXPECT_EQ(Send(controlPort, "GET /test HTTP/1.1\r\nX-Control-Token: 00\r\n\r\n").status, 401);
  // This request carries the right token, so the 403 comes from the Origin header and not from a
  // failed token check.
  EXPECT_EQ(
      Request("GET", "/config", {}, true, "HTTP/1.1", "Origin: http://example.org\r\n").status,
      403);
  // Nor from a page that reached the port by a name of its own, or by a link of another site.
  for (const QByteArray& page :
       {QByteArray("Host: printer.example:42104\r\n"),
        QByteArray("Host: 127.0.0.1\r\nSec-Fetch-Site: cross-site\r\n"),
        QByteArray("Host: 127.0.0.1\r\nReferer: http://printer.example/\r\n")})
    EXPECT_EQ(Request("GET", "/config", {}, true, "HTTP/1.1", page).status, 403)
        << page.toStdString();
  // The counterpart to the refusals above: a Host that names the loopback is accepted, so sending
  // a Host is not in itself the reason for a 403.
  EXPECT_EQ(Request("GET", "/test", {}, true, "HTTP/1.1", "Host: localhost\r\n").status, 204);
  // Header names are taken exactly: a blank before the colon is a bad request.
  EXPECT_EQ(
      Request("GET", "/config", {}, true, "HTTP/1.1", "Origin : http://example.org\r\n").status,
      400);
  // Changes only by POST; unknown paths and a PUT of the configuration get no answer.
  EXPECT_EQ(Request("GET", "/log/clear").status, 405);
  EXPECT_EQ(Request("GET", "/triggers/stop/0").status, 405);
  // Status 0 is Send()'s sign that no status line came back.
  EXPECT_EQ(Request("GET", "/nothing").status, 0);
  EXPECT_EQ(Request("PUT", "/config", "{}").status, 0);
  EXPECT_EQ(Request("GET", "/test", {}, true, "FTP/1.0").status, 0);
  // 100 header lines are read; a 101st ends the connection.
  QByteArray headers;
  // i runs from 1 to 99, and the X-Control-Token line that Request() adds makes 100. The X-More
  // line below is the 101st.
  for (int i = 1; i < 100; ++i) headers += "X-Line-" + QByteArray::number(i) + ": x\r\n";
  EXPECT_EQ(Request("GET", "/test", {}, true, "HTTP/1.1", headers).status, 204);
  EXPECT_EQ(Request("GET", "/test", {}, true, "HTTP/1.1", headers + "X-More: x\r\n").status, 0);
}

TEST_F(PrintServerControlTest, TheConfigurationIsReplacedOnlyByOneThatReads) {
  const Answer config = Request("GET", "/config");
  EXPECT_EQ(config.status, 200);
  EXPECT_EQ(config.Header("Content-type"), "json");
  EXPECT_FALSE(config.body.contains('\n'));
  EXPECT_EQ(config.Json().value(QStringLiteral("triggers")).toArray().size(), 1);

  const QByteArray before = ConfigFile();
  // The two bytes are sent without a Content-Length, so the server takes the request as one
  // without a body.
  Answer empty = Request("POST", "/config", "{}", false);
  EXPECT_EQ(empty.status, 400);
  EXPECT_EQ(empty.body, "Empty data received.");
  // One text that does not parse, and one that is good JSON but holds a port above 65535. Both
  // have to be refused before anything is replaced.
  for (const QByteArray& bad :
       {QByteArray("{not json"), QByteArray(R"({"triggers": [{"name": "X", "enabled": true, )"
                                            R"("type": "apiServer", "port": 70000}]})")}) {
    const Answer refused = Request("POST", "/config", bad);
    EXPECT_EQ(refused.status, 400) << bad.toStdString();
    EXPECT_FALSE(refused.body.isEmpty());
  }
  // The file and the running configuration are compared separately, since a refusal could spare
  // one and still change the other.
  EXPECT_EQ(ConfigFile(), before);
  EXPECT_EQ(Request("GET", "/config").body, config.body);

  // A second REST trigger, disabled, then started and stopped by its index.
  quint16 second = test::FreeLoopbackPort();
  while (second == restPort || second == controlPort) second = test::FreeLoopbackPort();
  const QByteArray replaced =
      QStringLiteral(R"({"configDescription": "two", "triggers": [{"name": "REST", )"
                     R"("enabled": true, "type": "apiServer", "port": %1}, {"name": "Second", )"
                     R"("enabled": false, "type": "apiServer", "port": %2}]})")
          .arg(restPort)
          .arg(second)
          .toUtf8();
  EXPECT_EQ(Request("POST", "/config", replaced).status, 204);
  EXPECT_TRUE(ConfigFile().contains("\"Second\""));
  QJsonArray triggers = Triggers();
  ASSERT_EQ(triggers.size(), 2);
  EXPECT_EQ(triggers[0][QStringLiteral("working")], true);
  EXPECT_EQ(triggers[1][QStringLiteral("working")], false);
  EXPECT_EQ(triggers[1][QStringLiteral("port")], second);
  EXPECT_EQ(triggers[1][QStringLiteral("type")], QStringLiteral("apiServer"));

  // The trigger starts although its configuration says "enabled": false; an explicit start does
  // not depend on that setting.
  EXPECT_EQ(Request("POST", "/triggers/start/1").status, 204);
  EXPECT_TRUE(RestAnswers(second));
  EXPECT_EQ(Triggers()[1][QStringLiteral("working")], true);
  EXPECT_EQ(Request("POST", "/triggers/stop/1").status, 204);
  EXPECT_FALSE(RestAnswers(second));
  EXPECT_EQ(Triggers()[1][QStringLiteral("working")], false);
  EXPECT_EQ(Request("POST", "/triggers/stop/1").status, 204);  // not running: nothing to stop
  // Stopping index 1 must leave the trigger at index 0 running.
  EXPECT_TRUE(RestAnswers(restPort));

  struct Case {
    const char* target;
    const char* text;
  };
  // The index is the text after the last slash, quoted back as it came, even when empty. "-1" is
  // an integer, so it fails on the range instead; with two triggers 0 and 1 are valid.
  for (const Case& c : {Case{"/triggers/start/abc", "Trigger index is not integer value: \"abc\""},
                        Case{"/triggers/start/", "Trigger index is not integer value: \"\""},
                        Case{"/triggers/start/5",
                             "Trigger index is out of range: Index=5, "
                             "Trigger count=2"},
                        Case{"/triggers/clearStat/-1",
                             "Trigger index is out of range: "
                             "Index=-1, Trigger count=2"}}) {
    const Answer answer = Request("POST", c.target);
    EXPECT_EQ(answer.status, 400) << c.target;
    EXPECT_EQ(answer.body, c.text) << c.target;
  }
  EXPECT_EQ(Request("POST", "/config/reload").status, 204);
  EXPECT_EQ(Triggers().size(), 2);
}

TEST_F(PrintServerControlTest, TheLogIsReadFilteredAndCleared) {
  // A real print to a PDF file in the test's folder, so that the log has an execution row and the
  // trigger an event to count.
  const QByteArray print = R"({"label": ")" + QByteArray(KP_SAMPLES_DIR) +
                           R"(/sample.ktpl", "printer": "printToPdf", )"
                           R"("outputFile": ")" +
                           (dir.path() + QStringLiteral("/out.pdf")).toUtf8() +
                           R"(", "printData": {"source": "ready", "data": [{"Name": "Ada"}]}})";
  // This goes to the trigger's port without a key. The loopback Host matters: IsLocalProgram()
  // does not count a caller without one as local.
  const Answer printed = Send(
      restPort,
      "POST /api/v2/labels/print HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n"
      "Content-Length: " +
          QByteArray::number(print.size()) + "\r\n\r\n" + print);
  ASSERT_EQ(printed.status, 200) << printed.body.toStdString();

  // Turns each log row into "ElementName:Description", so that a test can compare whole rows as
  // plain strings. The filters are part of the target.
  const auto descriptions = [this](const QByteArray& target) {
    const Answer answer = Request("GET", target);
    EXPECT_EQ(answer.status, 200) << target.toStdString();
    EXPECT_EQ(answer.Header("Content-type"), "json");
    QStringList texts;
    for (const QJsonValue row : answer.Json().value(QStringLiteral("Log")).toArray())
      texts << row[QStringLiteral("ElementName")].toString() + u':' +
                   row[QStringLiteral("Description")].toString();
    return texts;
  };
  // The execution's row is written once its answer is out: wait for it, or it lands after the
  // clear below.
  const auto executed = [](const QStringList& rows) {
    return std::any_of(rows.begin(), rows.end(), [](const QString& row) {
      return row.contains(QLatin1String("was executed"));
    });
  };
  QStringList all;
  // Up to 50 tries with 100 ms between them, about 5 seconds. The assignment inside the condition
  // keeps the last rows read in all for the checks that follow.
  for (int i = 0; i < 50 && !executed(all = descriptions("/log")); ++i) QThread::msleep(100);
  EXPECT_TRUE(executed(all)) << all.join(u'|').toStdString();
  EXPECT_TRUE(all.contains(QStringLiteral("REST:Trigger started.")))
      << all.join(u'|').toStdString();
  EXPECT_GE(all.size(), 2);
  EXPECT_EQ(descriptions("/log?triggerName=Nobody"), QStringList());
  // Both filters have to match, and descr matches a part of the text: the row's description ends
  // in a full stop that the filter lacks.
  EXPECT_EQ(descriptions("/log?triggerName=REST&descr=Trigger%20started"),
            QStringList{QStringLiteral("REST:Trigger started.")});
  // Decoded once: "%2520" is the text "%20".
  EXPECT_EQ(descriptions("/log?triggerName=REST&descr=Trigger%2520started"), QStringList());
  EXPECT_EQ(descriptions("/log?msgType=error"), QStringList());

  const QJsonArray triggers = Triggers();
  EXPECT_GE(triggers[0][QStringLiteral("eventCount")].toInt(), 1);
  EXPECT_FALSE(triggers[0][QStringLiteral("lastEventDateTime")].toString().isEmpty());
  EXPECT_EQ(Request("POST", "/triggers/clearStat/0").status, 204);
  EXPECT_EQ(Triggers()[0][QStringLiteral("eventCount")], 0);

  EXPECT_EQ(Request("POST", "/log/clear").status, 204);
  // The clearing leaves no row of its own behind either.
  EXPECT_EQ(descriptions("/log"), QStringList());
  EXPECT_EQ(Request("POST", "/log/vacuum").status, 204);
  // The triggers write again after the vacuum.
  EXPECT_EQ(Request("POST", "/triggers/stop/0").status, 204);
  // The log was emptied above, so this row can only come from the stop just made.
  EXPECT_TRUE(descriptions("/log").contains(QStringLiteral("REST:Trigger stopped.")));
}

TEST_F(PrintServerControlTest, ASlowClientHoldsUpNoOther) {
  // A client that sends its request line and then nothing.
  const int slow = test::ConnectLoopback(controlPort);
  ASSERT_GE(slow, 0);
  test::SendAll(slow, "GET /test HTTP/1.1\r\n");
  // Gives the server time to take up the slow connection first; otherwise the quick request might
  // simply overtake it and prove nothing.
  QThread::msleep(300);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(Request("GET", "/triggers").status, 200);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
  // Its own deadline ends it.
  char byte = 0;
  // recv() gives 0 for an orderly close and a negative value for a reset; both mean the server
  // hung up. A byte received would be an answer to half a request.
  EXPECT_TRUE(test::WaitReadable(slow, 12000) && ::recv(slow, &byte, 1, 0) <= 0);
  ::close(slow);
}

// The data folder on a small disk of the test's own, which the test fills.
class PrintServerControlFullDiskTest : public PrintServerControlTest {
 protected:
  // Runs before SetUp writes the configuration, so that the files land on the small disk and not
  // in the folder beneath it.
  void PrepareDataFolder() override {
    disk.emplace(data, 4096);
    if (!disk->IsMounted()) GTEST_SKIP() << disk->Reason().toStdString();
  }
  void TearDown() override {
    // Makes room again before the base class stops the server, which is expected to exit with 0.
    if (disk && disk->IsMounted()) disk->Free();
    PrintServerControlTest::TearDown();
  }

  // Empty until PrepareDataFolder has run, which is why TearDown tests it first. It is destroyed
  // after TearDown, when the process that uses the disk has ended.
  std::optional<test::TFullDisk> disk;
};

TEST_F(PrintServerControlFullDiskTest, AChangeThatCannotBeSavedChangesNothing) {
  const QByteArray before = ConfigFile();
  const QByteArray running = Request("GET", "/config").body;
  // Fatal on failure: with room left on the disk the change would be saved and the checks below
  // would mean nothing.
  ASSERT_TRUE(disk->Fill());
  const QByteArray replaced = R"({"configDescription": "none", "triggers": []})";
  const Answer refused = Request("POST", "/config", replaced);
  EXPECT_EQ(refused.status, 500);
  EXPECT_TRUE(
      refused.body.startsWith("The configuration could not be saved, nothing was changed: "))
      << refused.body.toStdString();
  EXPECT_TRUE(refused.body.contains("No space left on device")) << refused.body.toStdString();
  EXPECT_EQ(Request("GET", "/config").body, running);
  EXPECT_EQ(ConfigFile(), before);
  // Fatal too, because the checks below read the element at index 0.
  ASSERT_EQ(Triggers().size(), 1);

  const Answer stop = Request("POST", "/triggers/stop/0");
  // Stopping a trigger fails on the full disk as well, and the failure must leave it at work: the
  // list still says so and its port still answers.
  EXPECT_EQ(stop.status, 500) << stop.body.toStdString();
  EXPECT_EQ(Triggers()[0][QStringLiteral("working")], true);
  EXPECT_TRUE(RestAnswers(restPort));

  disk->Free();
  // The same body as before is now accepted, so the refusal was due to the disk and not to the
  // content.
  EXPECT_EQ(Request("POST", "/config", replaced).status, 204);
  EXPECT_TRUE(ConfigFile().contains("\"none\""));
  EXPECT_EQ(Triggers().size(), 0);
}

}  // namespace kp::print_server_control_test
