// Label scripts in the real print server, reached by REST prints: a script that never ends stops
// at the time limit whatever its kind and level, SIGTERM ends the server while one runs, a
// JavaScript that takes memory stops at the heap limit, and no JavaScript sees what an earlier
// one left on the global object.
#include "PrintServerTestFixture.h"

#include <QElapsedTimer>
#include <QFile>

#include <gtest/gtest.h>

#include <unistd.h>

namespace kp::print_server_scripts_test {

const QString kLabel = QStringLiteral(KP_SAMPLES_DIR "/sample.ktpl");

// A script of the label: its key in the label file and its text with the content-type marker.
struct TLabelScript {
  const char* key;
  const char* text;
};

// Each writes the file RUNNING (replaced by a path of the test's folder) before it loops.
const TLabelScript kEndlessScripts[] = {
    {"onPrintPrepareScript",
     "#javascript#kestrelpad.saveTextToFile('x', 'RUNNING'); while (true) {}"},
    {"onPrintPrepareScript",
     "#pascal#begin SaveTextToFile('x', 'RUNNING', 'utf-8'); while True do ; end."},
    {"onBeforePrintScript",
     "#javascript#kestrelpad.saveTextToFile('x', 'RUNNING'); while (true) {}"},
    {"onBeforePrintScript",
     "#pascal#begin SaveTextToFile('x', 'RUNNING', 'utf-8'); while True do ; end."},
};

class PrintServerScriptsTest : public test::PrintServerRunTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(PrintServerRunTest::SetUp());
    restPort = test::FreeLoopbackPort();
    while (restPort == controlPort) restPort = test::FreeLoopbackPort();
  }

  // config.json with the scripts' settings (a JSON object's members, or nothing).
  void WriteConfig(const QString& scripts = QString()) {
    WriteDataFile(QStringLiteral("config.json"),
                  QStringLiteral(R"({"iAgreeToTheEULA": true, "printServer": {"port": %1}%2})")
                      .arg(controlPort)
                      .arg(scripts.isEmpty() ? QString()
                                             : QStringLiteral(", \"scripts\": {") + scripts + u'}')
                      .toUtf8());
    WriteDataFile(QStringLiteral("printserver_config.json"), TriggersConfig(RestTrigger(restPort)));
  }
  // The sample label with the script in the place of its empty one; the label file's path.
  QString LabelWith(const TLabelScript& script) {
    QFile sample(kLabel);
    EXPECT_TRUE(sample.open(QIODevice::ReadOnly));
    QByteArray label = sample.readAll();
    const QByteArray empty = QByteArray("\"") + script.key + "\":\"#javascript#\"";
    EXPECT_TRUE(label.contains(empty)) << script.key;
    QByteArray text = script.text;
    text.replace("RUNNING", RunningMark().toUtf8());
    text.replace('\\', "\\\\").replace('"', "\\\"");
    const QByteArray scripted = QByteArray("\"") + script.key + "\":\"" + text + '"';
    label.replace(empty, scripted);
    const QString file = dir.path() + QStringLiteral("/scripted-%1.ktpl").arg(++labels_);
    QFile out(file);
    EXPECT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(label);
    return file;
  }
  QByteArray PrintRequest(const QString& label, const QString& outputFile) const {
    const QByteArray body = QStringLiteral(R"({"label": "%1", "printer": "printToPdf", )"
                                           R"("outputFile": "%2", "printData": {"source": )"
                                           R"("ready", "data": [{"Name": "Ada"}]}})")
                                .arg(label, outputFile)
                                .toUtf8();
    return "POST /api/v2/labels/print HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: "
           "application/json\r\n"
           "Content-Length: " +
           QByteArray::number(body.size()) + "\r\n\r\n" + body;
  }
  // The file an endless script writes before it loops.
  QString RunningMark() const { return dir.path() + QStringLiteral("/running"); }
  // Each start appends to the one log file.
  void StartServer() {
    ASSERT_NO_FATAL_FAILURE(Start({}, QIODevice::Append));
    QElapsedTimer timer;
    timer.start();
    while (test::LoopbackStatus(restPort, "GET /api/v2/server/test HTTP/1.1\r\n\r\n") != 204) {
      ASSERT_LT(timer.elapsed(), 30000) << Output().toStdString();
      ASSERT_EQ(process.state(), QProcess::Running) << Output().toStdString();
      QThread::msleep(100);
    }
  }
  // The status of the print's answer.
  int Print(const QString& label, const QString& outputFile, int timeoutMs = 60000) {
    return test::LoopbackStatus(restPort, PrintRequest(label, outputFile), timeoutMs);
  }

  quint16 restPort = 0;

 private:
  int labels_ = 0;
};

// With a time limit of 2 seconds each endless script ends, its print is answered and the next
// request is served.
TEST_F(PrintServerScriptsTest, AnEndlessLabelScriptEndsAtTheTimeLimit) {
  WriteConfig(QStringLiteral(R"("timeLimitSeconds": 2)"));
  ASSERT_NO_FATAL_FAILURE(StartServer());
  for (const TLabelScript& script : kEndlessScripts) {
    const QString label = LabelWith(script);
    QElapsedTimer timer;
    timer.start();
    const int status = Print(label, dir.path() + QStringLiteral("/endless.pdf"));
    EXPECT_NE(status, 0) << script.key << " " << script.text;
    EXPECT_LT(timer.elapsed(), 20000) << script.key << " " << script.text;
    EXPECT_EQ(test::LoopbackStatus(restPort, "GET /api/v2/server/test HTTP/1.1\r\n\r\n"), 204);
  }
  EXPECT_EQ(Stop(), 0);
  EXPECT_EQ(Output().count(QStringLiteral("it ran longer than 2 seconds (the script time limit)")),
            4)
      << Output().toStdString();
}

// Under the standard limit (a minute) SIGTERM ends the server within 10 seconds while an endless
// label script runs for a request.
TEST_F(PrintServerScriptsTest, SigtermEndsTheServerWhileALabelScriptRunsForever) {
  WriteConfig();
  for (const TLabelScript& script : kEndlessScripts) {
    ASSERT_NO_FATAL_FAILURE(StartServer());
    const int connection = test::ConnectLoopback(restPort);
    ASSERT_GE(connection, 0);
    const QByteArray request =
        PrintRequest(LabelWith(script), dir.path() + QStringLiteral("/endless.pdf"));
    ASSERT_TRUE(test::SendAll(connection, request.toStdString()));
    // The script has been running a while.
    QElapsedTimer started;
    started.start();
    while (!QFile::exists(RunningMark()) && started.elapsed() < 30000) QThread::msleep(50);
    ASSERT_TRUE(QFile::remove(RunningMark())) << script.key << " " << script.text;
    QThread::msleep(500);
    ASSERT_EQ(process.state(), QProcess::Running);
    QElapsedTimer timer;
    timer.start();
    ::kill(static_cast<pid_t>(process.processId()), SIGTERM);
    EXPECT_TRUE(process.waitForFinished(10000)) << script.key << " " << script.text << "\n"
                                                << Output().right(3000).toStdString();
    EXPECT_LT(timer.elapsed(), 10000) << script.key << " " << script.text;
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    if (process.state() != QProcess::NotRunning) {
      process.kill();
      process.waitForFinished();
    }
    ::close(connection);
  }
  EXPECT_EQ(Output().count(QStringLiteral("The script was stopped: the program is ending.")), 4)
      << Output().toStdString();
}

// A JavaScript that takes memory in a loop ends at the heap limit with its text, and the server
// goes on. (The loop stops by itself at about a gigabyte.)
TEST_F(PrintServerScriptsTest, AJavaScriptThatTakesMemoryEndsAtTheHeapLimit) {
  WriteConfig(QStringLiteral(R"("heapLimitMiB": 64)"));
  ASSERT_NO_FATAL_FAILURE(StartServer());
  const QString label = LabelWith({"onPrintPrepareScript",
                                   "#javascript#const a = []; for (let i = 0; i < 128; ++i) "
                                   "a.push(new Array(1e6).fill(1.5));"});
  EXPECT_EQ(Print(label, dir.path() + QStringLiteral("/memory.pdf")), 200);
  EXPECT_EQ(test::LoopbackStatus(restPort, "GET /api/v2/server/test HTTP/1.1\r\n\r\n"), 204);
  EXPECT_EQ(Stop(), 0);
  EXPECT_TRUE(Output().contains(QStringLiteral(
      "The script was stopped: it used more than 64 MiB of memory (the script heap limit).")))
      << Output().toStdString();
}

// What one request's JavaScript stores on the global object is gone for the next one.
TEST_F(PrintServerScriptsTest, NoJavaScriptSeesWhatAnEarlierOneLeftOnTheGlobalObject) {
  WriteConfig();
  ASSERT_NO_FATAL_FAILURE(StartServer());
  const QString label = LabelWith({"onPrintPrepareScript",
                                   "#javascript#globalThis.runs = (globalThis.runs || 0) + 1; "
                                   "throw new Error('run ' + globalThis.runs);"});
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(Print(label, dir.path() + QStringLiteral("/runs.pdf")), 200);
  EXPECT_EQ(Stop(), 0);
  const QString log = Output();
  EXPECT_EQ(log.count(QStringLiteral("Error: run 1 (:1)")), 3) << log.toStdString();
  EXPECT_FALSE(log.contains(QStringLiteral("Error: run 2"))) << log.toStdString();
}

}  // namespace kp::print_server_scripts_test
