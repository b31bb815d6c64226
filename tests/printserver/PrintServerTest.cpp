// The print server program in the foreground on a data folder of the test: its first start with
// the sample configuration, a REST print through its trigger into both databases, its stop by
// SIGTERM, a taken control port and a start that fails twice; its stop by SIGTERM and by SIGKILL
// during a stream of REST prints.
#include "PrintServerTestFixture.h"

#include "foundation/SqliteDatabase.h"
#include "foundation/TcpSocket.h"
#include "support/HttpKit.h"
#include "support/LocalAccount.h"
#include "support/RequiredInCi.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QThread>
#include <QTime>

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace kp::print_server_test {

const QString kLabel = QStringLiteral(KP_SAMPLES_DIR "/sample.ktpl");

int Status(quint16 port, const QByteArray& request) { return test::LoopbackStatus(port, request); }

// A REST print of the sample label with the records (a JSON array; one by default) to the PDF
// file outputFile.
QByteArray PrintRequest(const QString& outputFile,
                        const QByteArray& records = R"([{"Name": "Ada"}])") {
  const QByteArray body = R"({"label": ")" + kLabel.toUtf8() +
                          R"(", "printer": "printToPdf", "outputFile": ")" + outputFile.toUtf8() +
                          R"(", "printData": {"source": "ready", "data": )" + records + "}}";
  return "POST /api/v2/labels/print HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: "
         "application/json\r\n"
         "Content-Length: " +
         QByteArray::number(body.size()) + "\r\n\r\n" + body;
}

// The most prints of a stream: some seconds of printing, far more than a stop lets through.
constexpr int kStreamLimit = 400;

// Clients that send REST prints back to back, each to a PDF file of its own in the folder,
// until one is not answered 200 or the limit of prints is reached.
class TPrintStream {
 public:
  TPrintStream(quint16 port, const QString& folder, int clients, int limit = kStreamLimit) {
    for (int c = 0; c < clients; ++c)
      threads_.emplace_back([this, port, folder, c, limit] {
        for (int i = 0; !stop_ && sent_++ < limit; ++i) {
          const QString file = QStringLiteral("%1/stream-%2-%3.pdf").arg(folder).arg(c).arg(i);
          if (Status(port, PrintRequest(file)) != 200) break;
          const std::lock_guard<std::mutex> hold(lock_);
          answered_ << file;
        }
      });
  }
  ~TPrintStream() {
    stop_ = true;
    Join();
  }

  // Waits until count prints are answered, at most 20 seconds; whether they are.
  bool WaitForAnswered(int count) const {
    for (int i = 0; i < 2000 && Answered().size() < count; ++i) QThread::msleep(10);
    return Answered().size() >= count;
  }
  QStringList Answered() const {
    const std::lock_guard<std::mutex> hold(lock_);
    return answered_;
  }
  void Join() {
    for (std::thread& t : threads_)
      if (t.joinable()) t.join();
  }

 private:
  mutable std::mutex lock_;  // guards answered_
  QStringList answered_;
  std::atomic<int> sent_{0};
  std::atomic<bool> stop_{false};
  std::vector<std::thread> threads_;
};

class PrintServerTest : public test::PrintServerRunTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(PrintServerRunTest::SetUp());
    triggerPort = test::FreeLoopbackPort();
  }

  void WriteConfig(bool eula = true) {
    WriteDataFile(QStringLiteral("config.json"), ServerConfig(eula));
  }
  // A configuration with one enabled REST API trigger on a free port.
  quint16 WriteTriggers() {
    const quint16 port = triggerPort;
    WriteDataFile(QStringLiteral("printserver_config.json"), TriggersConfig(RestTrigger(port)));
    return port;
  }

  // Starts the program with a REST API trigger and waits until it answers; its port.
  quint16 StartServing() {
    WriteConfig();
    const quint16 port = WriteTriggers();
    Start();
    EXPECT_TRUE(WaitForAnswer(port)) << Output().toStdString();
    return port;
  }

  bool WaitForAnswer(quint16 port) {
    for (int i = 0; i < 300 && process.state() != QProcess::NotRunning; ++i) {
      if (Status(port, "GET /api/v2/server/test HTTP/1.1\r\n\r\n") == 204) return true;
      QThread::msleep(100);
    }
    return false;
  }
  // The rows of the table and the integrity check's answer.
  static std::pair<qint64, QString> Inspect(const QString& file, const char* table) {
    TSqliteDatabase db;
    if (!db.Open(file).isEmpty()) return {-1, QString()};
    auto one = [&db](const QString& sql) {
      TSqliteStatement query;
      bool row = false;
      if (!query.Prepare(db, sql).isEmpty() || !query.Step(&row).isEmpty() || !row)
        return QString();
      return query.ColumnText(0);
    };
    return {one(QStringLiteral("SELECT COUNT(*) FROM ") + QLatin1String(table)).toLongLong(),
            one(QStringLiteral("PRAGMA integrity_check"))};
  }

  // Each print left its file and a row of the print history that names it; both databases
  // are whole.
  void ExpectRecorded(const QStringList& prints) {
    const QStringList rows =
        Texts(History(), QStringLiteral("SELECT PrintJobs_PrinterName FROM PrintJobs"));
    for (const QString& file : prints) {
      EXPECT_TRUE(QFile::exists(file)) << file.toStdString();
      EXPECT_EQ(rows.filter(u'"' + file + u'"').size(), 1)
          << file.toStdString() << " in the print history:\n"
          << rows.join(u'\n').toStdString();
    }
    EXPECT_EQ(Inspect(History(), "PrintJobs").second, QStringLiteral("ok"));
    EXPECT_EQ(Inspect(TriggerLog(), "Log").second, QStringLiteral("ok"));
  }
  // The ports of the REST API triggers of printserver_config.json; none when it does not parse.
  QList<int> ConfiguredPorts() const {
    QFile file(data + QStringLiteral("printserver_config.json"));
    if (!file.open(QIODevice::ReadOnly)) return {};
    QByteArray bytes = file.readAll();
    if (bytes.startsWith("\xEF\xBB\xBF")) bytes.remove(0, 3);
    QJsonParseError error{};
    const QJsonDocument config = QJsonDocument::fromJson(bytes, &error);
    QList<int> ports;
    if (error.error != QJsonParseError::NoError) return ports;
    for (const QJsonValue trigger : config.object().value(QStringLiteral("triggers")).toArray())
      if (trigger[QStringLiteral("type")] == QStringLiteral("apiServer"))
        ports << trigger[QStringLiteral("port")].toInt();
    return ports;
  }

  quint16 triggerPort = 0;
};

TEST_F(PrintServerTest, TheFirstStartWritesTheSampleConfiguration) {
  WriteConfig();
  ASSERT_NO_FATAL_FAILURE(Start());
  // The sample's REST trigger takes port 42103 when it is free here.
  for (int i = 0; i < 100 && !QFile::exists(data + QStringLiteral("printserver_config.json")); ++i)
    QThread::msleep(100);
  QThread::msleep(500);
  EXPECT_EQ(Stop(), 0);
  QFile file(data + QStringLiteral("printserver_config.json"));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray config = file.readAll();
  EXPECT_TRUE(
      config.contains("A sample Print Server configuration that was generated automatically."));
  EXPECT_TRUE(config.contains("\"REST API Server\""));
  EXPECT_FALSE(QFile::exists(data + QStringLiteral("User settings/settings.json")))
      << "the print server wrote user settings";
  // The start banner of a server without a screen names none.
  const QString log = Output();
  EXPECT_TRUE(log.contains(QStringLiteral("System info: OS="))) << log.toStdString();
  EXPECT_FALSE(log.contains(QStringLiteral("Screen="))) << log.toStdString();
}

TEST_F(PrintServerTest, ARestPrintThroughItsTriggerIsRecordedAndTheStopIsClean) {
  WriteConfig();
  const quint16 port = WriteTriggers();
  ASSERT_NO_FATAL_FAILURE(Start());
  ASSERT_TRUE(WaitForAnswer(port)) << Output().toStdString();
  const QByteArray body =
      R"({"label": ")" + kLabel.toUtf8() + R"(", "printer": "printToPdf", "outputFile": ")" +
      dir.path().toUtf8() +
      R"(/out.pdf", "printData": {"source": "ready", "data": [{"Name": "Ada"}]}})";
  const QByteArray request =
      "POST /api/v2/labels/print HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n"
      "Content-Length: " +
      QByteArray::number(body.size()) + "\r\n\r\n" + body;
  EXPECT_EQ(Status(port, request), 200);
  EXPECT_EQ(Status(port, "POST /api/v2/windows/designer HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"), 400);
  EXPECT_EQ(Stop(), 0) << Output().toStdString();
  EXPECT_TRUE(QFile::exists(dir.path() + QStringLiteral("/out.pdf")));
  const auto history = Inspect(data + QStringLiteral("Print history/printlog.db"), "PrintJobs");
  EXPECT_EQ(history.first, 1);
  EXPECT_EQ(history.second, QStringLiteral("ok"));
  // Trigger started, two executions, trigger stopped.
  const auto log = Inspect(data + QStringLiteral("Logs/printserver_log.db"), "Log");
  EXPECT_EQ(log.first, 4);
  EXPECT_EQ(log.second, QStringLiteral("ok"));
}

// Two clients print back to back; the stop signal comes while they still send.
TEST_F(PrintServerTest, SigtermDuringAStreamOfPrintsKeepsEveryAnsweredPrint) {
  WriteConfig();
  const quint16 port = WriteTriggers();
  ASSERT_NO_FATAL_FAILURE(Start());
  ASSERT_TRUE(WaitForAnswer(port)) << Output().toStdString();
  TPrintStream stream(port, dir.path(), 2);
  ASSERT_TRUE(stream.WaitForAnswered(5)) << Output().toStdString();
  EXPECT_EQ(Stop(), 0) << Output().toStdString();
  stream.Join();
  const QStringList answered = stream.Answered();
  EXPECT_LT(answered.size(), kStreamLimit) << "the stop did not end the stream";
  // Those answered while the stop waited for the running requests too.
  ExpectRecorded(answered);
  EXPECT_EQ(
      Texts(TriggerLog(),
            QStringLiteral("SELECT COUNT(*) FROM Log WHERE Description = 'Trigger stopped.'")),
      QStringList{QStringLiteral("1")});
}

TEST_F(PrintServerTest, SigkillDuringAStreamOfPrintsLosesNoAnsweredPrint) {
  WriteConfig();
  const quint16 port = WriteTriggers();
  ASSERT_NO_FATAL_FAILURE(Start());
  ASSERT_TRUE(WaitForAnswer(port)) << Output().toStdString();
  TPrintStream stream(port, dir.path(), 2);
  ASSERT_TRUE(stream.WaitForAnswered(5)) << Output().toStdString();
  process.kill();
  ASSERT_TRUE(process.waitForFinished());
  stream.Join();
  const QStringList answered = stream.Answered();
  EXPECT_EQ(ConfiguredPorts(), QList<int>{port});

  ASSERT_NO_FATAL_FAILURE(Start());
  ASSERT_TRUE(WaitForAnswer(port)) << Output().toStdString();
  ExpectRecorded(answered);
  EXPECT_EQ(ConfiguredPorts(), QList<int>{port});
  EXPECT_EQ(Stop(), 0) << Output().toStdString();
}

// A print killed while it writes its output leaves nothing beside it (the file it writes has no
// name until it is whole), and the next print to that file writes it as the only one there.
TEST_F(PrintServerTest, AKilledPrintLeavesNothingBesideItsFile) {
  const quint16 port = StartServing();
  ASSERT_FALSE(HasFailure());
  const QString folder = dir.path() + QStringLiteral("/out");
  ASSERT_TRUE(QDir().mkpath(folder));
  const QString output = folder + QStringLiteral("/out.pdf");
  QByteArray records = "[";
  for (int i = 0; i < 5000; ++i)
    records += (i ? ",{\"Name\": \"N" : "{\"Name\": \"N") + QByteArray::number(i) + "\"}";
  records += ']';
  const int connection = test::ConnectLoopback(port);
  ASSERT_GE(connection, 0);
  ASSERT_TRUE(test::SendAll(connection, PrintRequest(output, records).toStdString()));
  // The server holds a file of the output's folder open while it writes.
  const QString descriptors = QStringLiteral("/proc/%1/fd").arg(process.processId());
  const auto writing = [&] {
    const QByteArray inFolder = QFile::encodeName(folder) + '/';
    for (const QString& fd :
         QDir(descriptors).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
      char target[4096];
      const ssize_t n = ::readlink(QFile::encodeName(descriptors + u'/' + fd).constData(), target,
                                   sizeof(target));
      if (n > 0 && QByteArray(target, n).startsWith(inFolder)) return true;
    }
    return false;
  };
  const auto files = [&] { return QDir(folder).entryList(QDir::Files | QDir::Hidden); };
  QElapsedTimer timer;
  timer.start();
  while (!writing() && timer.elapsed() < 60000) QThread::msleep(2);
  ASSERT_TRUE(writing()) << Output().toStdString();
  process.kill();
  ASSERT_TRUE(process.waitForFinished());
  ::close(connection);
  EXPECT_EQ(files(), QStringList());

  ASSERT_NO_FATAL_FAILURE(Start({}, QIODevice::Append));
  ASSERT_TRUE(WaitForAnswer(port)) << Output().toStdString();
  EXPECT_EQ(Status(port, PrintRequest(output)), 200);
  EXPECT_EQ(files(), QStringList{"out.pdf"});
  EXPECT_EQ(Stop(), 0) << Output().toStdString();
}

// A print to a file whose name is another user's symbolic link (a second local account) to a
// file in a root-only folder: in a world-writable sticky folder the link is not followed and the
// print fails; in another folder the PDF takes the link's place. The link's target keeps its
// content either way.
TEST_F(PrintServerTest, APrintDoesNotFollowAnotherUsersLink) {
  test::TLocalAccount other;
  KP_REQUIRE_IN_CI(other.IsMade(), other.Reason().toStdString());
  const quint16 port = StartServing();
  ASSERT_FALSE(HasFailure());
  const QString hidden = dir.path() + QStringLiteral("/rootonly");
  ASSERT_TRUE(QDir().mkpath(hidden));
  ASSERT_EQ(::chmod(qPrintable(hidden), 0700), 0);
  const QString target = hidden + QStringLiteral("/target.pdf");
  {
    QFile file(target);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("root's own");
  }
  const QString shared = dir.path() + QStringLiteral("/shared");
  const QString plain = dir.path() + QStringLiteral("/plain");
  for (const QString& folder : {shared, plain}) {
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString link = folder + QStringLiteral("/out.pdf");
    ASSERT_TRUE(QFile::link(target, link));
    ASSERT_EQ(::lchown(qPrintable(link), other.Uid(), other.Gid()), 0);
  }
  ASSERT_EQ(::chmod(qPrintable(shared), 01777), 0);

  EXPECT_NE(Status(port, PrintRequest(shared + QStringLiteral("/out.pdf"))), 200);
  EXPECT_TRUE(QFileInfo(shared + QStringLiteral("/out.pdf")).isSymLink());
  EXPECT_EQ(Status(port, PrintRequest(plain + QStringLiteral("/out.pdf"))), 200);
  EXPECT_FALSE(QFileInfo(plain + QStringLiteral("/out.pdf")).isSymLink());
  QFile kept(target);
  ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
  EXPECT_EQ(kept.readAll(), "root's own");
  EXPECT_EQ(QDir(hidden).entryList(QDir::Files | QDir::Hidden), QStringList{"target.pdf"});
  EXPECT_EQ(Stop(), 0) << Output().toStdString();
}

// Prints whose record brings 2,000 field names never seen before, one after the other: the
// names go with their request, so the fifteenth is about as quick as the first (with the names
// kept, each print was slower than the one before, the fifteenth by tens of times).
TEST_F(PrintServerTest, RequestsWithNewFieldNamesDoNotSlowTheServerDown) {
  const quint16 port = StartServing();
  ASSERT_FALSE(HasFailure());
  const auto print = [&](int request) {
    QByteArray record = R"({"Name": "Ada")";
    for (int k = 0; k < 2000; ++k)
      record += ",\"new" + QByteArray::number(request) + '_' + QByteArray::number(k) + "\": \"" +
                QByteArray::number(k) + '"';
    record += '}';
    QElapsedTimer timer;
    timer.start();
    EXPECT_EQ(Status(port, PrintRequest(dir.path() + QStringLiteral("/fields%1.pdf").arg(request),
                                        '[' + record + ']')),
              200)
        << request;
    return timer.elapsed();
  };
  const qint64 first = print(0);
  qint64 last = 0;
  for (int request = 1; request < 15; ++request) last = print(request);
  EXPECT_LT(last, 4 * first + 1000) << "first " << first << " ms, last " << last << " ms";
  EXPECT_EQ(Stop(), 0) << Output().toStdString();
}

// During the configured minute the executions older than the configured days leave the log
// database with their action rows; newer ones stay.
TEST_F(PrintServerTest, TheDailyCleanUpDeletesOldExecutions) {
  WriteConfig();
  WriteTriggers();
  ASSERT_NO_FATAL_FAILURE(Start());
  ASSERT_TRUE(WaitForAnswer(triggerPort)) << Output().toStdString();
  ASSERT_EQ(Stop(), 0);
  {
    TSqliteDatabase db;
    ASSERT_EQ(db.Open(TriggerLog()), QString());
    ASSERT_EQ(db.Exec(QStringLiteral(
                  "INSERT INTO Log VALUES ('OLD', 0, 'old', '2020-01-01T10:00:00.000Z', 'REST', "
                  "'apiServer', 'trigger', '00000000-0000-0000-0000-000000000000', '', 0); "
                  "INSERT INTO Log VALUES ('A1', 0, 'old action', '2020-01-01T10:00:00.000Z', "
                  "'Act', 'fileOperation', 'action', 'OLD', '1', 0);")),
              QString());
  }
  // A minute that lasts for the rest of the test.
  if (QTime::currentTime().second() >= 45)
    QThread::msleep(static_cast<unsigned long>((61 - QTime::currentTime().second()) * 1000));
  const QString minute = QTime::currentTime().toString(QStringLiteral("hh:mm"));
  WriteDataFile(
      QStringLiteral("config.json"),
      QStringLiteral(R"({"iAgreeToTheEULA": true, "printServer": {"port": %1, )"
                     R"("clearLogDbEntriesDailyAt": "%2", "clearLogDbEntriesOlderThan": 7}})")
          .arg(controlPort)
          .arg(minute)
          .toUtf8());
  ASSERT_NO_FATAL_FAILURE(Start());
  for (int i = 0; i < 100 && !Output().contains(QStringLiteral("Clearing log DB...")); ++i)
    QThread::msleep(100);
  EXPECT_EQ(Stop(), 0);
  EXPECT_EQ(Output().count(QStringLiteral("Clearing log DB...")), 1) << Output().toStdString();
  const QStringList ids = Texts(TriggerLog(), QStringLiteral("SELECT Id FROM Log"));
  EXPECT_FALSE(ids.contains(QStringLiteral("OLD")));
  EXPECT_FALSE(ids.contains(QStringLiteral("A1")));
  EXPECT_EQ(Texts(TriggerLog(), QStringLiteral("SELECT Description FROM Log WHERE Description = "
                                               "'Trigger started.'"))
                .size(),
            2);
}

TEST_F(PrintServerTest, ATakenControlPortEndsTheRun) {
  TTcpListener taken;
  int code = 0;
  ASSERT_EQ(taken.Listen(QStringLiteral("127.0.0.1"), 0, code), QString());
  controlPort = taken.Port();
  WriteConfig();
  WriteTriggers();
  ASSERT_NO_FATAL_FAILURE(Start());
  ASSERT_TRUE(process.waitForFinished(60000));
  EXPECT_NE(process.exitCode(), 0);
  EXPECT_TRUE(Output().contains(QStringLiteral("Socket error #10048. Error: ")));
}

TEST_F(PrintServerTest, AStartThatFailsTwiceLeavesItsError) {
  WriteConfig(false);
  ASSERT_NO_FATAL_FAILURE(Start());
  ASSERT_TRUE(process.waitForFinished(60000));
  EXPECT_NE(process.exitCode(), 0);
  QFile file(data + QStringLiteral("Logs/printserver_lastError.log"));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_TRUE(file.readAll().startsWith(
      "Error initializing Print Server. Error: The End User License Agreement has not been "
      "accepted."));
  EXPECT_EQ(Output().count(QStringLiteral("Error initializing Print Server.")), 2);
}

}  // namespace kp::print_server_test
