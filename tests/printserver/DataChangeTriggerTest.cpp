// The print server in the foreground with a data-change trigger on a request file of the test:
// the first data only becomes the base, a changed value prints once, unchanged data and data
// that cannot be read print nothing (the fault is logged once); and a REST print of a label whose
// prepare script calls a dialog function, which the print server's scripts do not have.
#include "PrintServerTestFixture.h"

#include "support/HttpKit.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSaveFile>
#include <QThread>

#include <gtest/gtest.h>

#include <functional>

#include <sys/stat.h>

namespace kp::data_change_trigger_test {

const QString kLabel = QStringLiteral(KP_SAMPLES_DIR "/sample.ktpl");

class PrintServerProcessTest : public test::PrintServerRunTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(PrintServerRunTest::SetUp());
    Write(data + QStringLiteral("config.json"), ServerConfig());
  }

  // Written whole and renamed into place, as a careful writer does.
  static void Write(const QString& path, const QByteArray& bytes) {
    QSaveFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    ASSERT_TRUE(file.commit());
  }
  void WriteTriggers(const QString& triggers) {
    Write(data + QStringLiteral("printserver_config.json"), TriggersConfig(triggers));
  }
  // Waits at most 30 seconds, while the server runs; whether it came true.
  bool WaitFor(const std::function<bool()>& condition) const {
    for (int i = 0; i < 300 && process.state() != QProcess::NotRunning; ++i) {
      if (condition()) return true;
      QThread::msleep(100);
    }
    return condition();
  }
  // The descriptions of the trigger log that contain the text.
  QStringList LogRows(const QString& text) const {
    return Texts(TriggerLog(), QStringLiteral("SELECT Description FROM Log")).filter(text);
  }
};

class DataChangeTriggerTest : public PrintServerProcessTest {
 protected:
  void SetUp() override {
    PrintServerProcessTest::SetUp();
    requestFile = dir.path() + QStringLiteral("/request.json");
    outputFile = dir.path() + QStringLiteral("/out.pdf");
  }
  // A print request of the sample label with one record.
  void WriteRequest(const char* name) {
    Write(requestFile,
          QStringLiteral(R"({"label": "%1", "printer": "printToPdf", "outputFile": "%2", )"
                         R"("printData": {"source": "ready", "data": [{"Name": "%3"}]}})")
              .arg(kLabel, outputFile, QLatin1String(name))
              .toUtf8());
  }
  // Several checks of a one-second interval pass.
  static void LetChecksPass() { QThread::msleep(3500); }

  QString requestFile;
  QString outputFile;
};

TEST_F(DataChangeTriggerTest, TheFirstDataIsTheBaseAndOnlyAChangePrints) {
  WriteRequest("Ada");
  WriteTriggers(QStringLiteral(R"({"name": "Data", "enabled": true, "type": "dataChange", )"
                               R"("printDataSource": "ready", "path": "%1", )"
                               R"("pollingInterval": 1, "firstDataImportAction": 1})")
                    .arg(requestFile));
  ASSERT_NO_FATAL_FAILURE(Start());
  const QString initialized =
      QStringLiteral("Initialized comparison data. File: \"%1\".").arg(requestFile);
  ASSERT_TRUE(WaitFor([&] { return Output().contains(initialized); })) << Output().toStdString();
  LetChecksPass();
  EXPECT_FALSE(QFile::exists(outputFile)) << "the base data was printed";

  WriteRequest("Bob");
  ASSERT_TRUE(WaitFor([&] { return QFile::exists(outputFile); })) << Output().toStdString();
  // Let the print finish writing before the file goes.
  QThread::msleep(500);
  ASSERT_TRUE(QFile::remove(outputFile));
  LetChecksPass();
  EXPECT_FALSE(QFile::exists(outputFile)) << "unchanged data was printed again";

  // Data that does not parse is an error of the check, told once while it lasts; it is no
  // empty data set, so the data printed last stays the base.
  Write(requestFile, "{\"label\": ");
  ASSERT_TRUE(WaitFor([&] { return Output().contains(QStringLiteral("Data check failed: ")); }))
      << Output().toStdString();
  LetChecksPass();
  EXPECT_EQ(Output().count(QStringLiteral("Data check failed: ")), 1) << Output().toStdString();
  WriteRequest("Bob");
  LetChecksPass();
  EXPECT_FALSE(QFile::exists(outputFile)) << "the data printed last was printed again";
  WriteRequest("Cy");
  ASSERT_TRUE(WaitFor([&] { return QFile::exists(outputFile); })) << Output().toStdString();
  QThread::msleep(500);

  EXPECT_EQ(Stop(), 0) << Output().toStdString();
  EXPECT_EQ(LogRows(initialized).size(), 1);
  EXPECT_EQ(LogRows(QStringLiteral("Started printing. File: \"%1\".").arg(requestFile)).size(), 2);
  EXPECT_EQ(LogRows(QStringLiteral("Data check failed: ")).size(), 1);
}

// A path that names no regular file (a device that never ends, a FIFO nobody writes) or a file
// past the size limit is refused at every check without reading it: the fault is logged once,
// and SIGTERM still ends the server at once.
TEST_F(PrintServerProcessTest, OnlyARegularFileWithinTheLimitIsRead) {
  const QString fifo = dir.path() + QStringLiteral("/fifo.json");
  ASSERT_EQ(::mkfifo(qPrintable(fifo), 0600), 0);
  const QString large = dir.path() + QStringLiteral("/large.json");
  {
    QFile file(large);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_TRUE(file.resize(qint64(8) << 30));  // sparse: it takes no room on the disk
  }
  struct Case {
    QString path;
    QString error;
  };
  const Case cases[] = {
      {QStringLiteral("/dev/zero"), QStringLiteral("The path does not name a file.")},
      {fifo, QStringLiteral("The path does not name a file.")},
      {large, QStringLiteral("The file holds 8589934592 bytes, more than the limit of 67108864 "
                             "bytes.")},
  };
  for (const Case& c : cases) {
    WriteTriggers(QStringLiteral(R"({"name": "Watch", "enabled": true, "type": "dataChange", )"
                                 R"("printDataSource": "ready", "path": "%1", )"
                                 R"("pollingInterval": 1})")
                      .arg(c.path));
    ASSERT_NO_FATAL_FAILURE(Start({}, QIODevice::Append));
    ASSERT_TRUE(WaitFor([&] { return Output().contains(c.error); })) << Output().toStdString();
    QThread::msleep(2500);
    const QString failed = QStringLiteral(
                               "Data check failed: Error reading trigger file \"%1\". "
                               "Error: %2")
                               .arg(c.path, c.error);
    QElapsedTimer timer;
    timer.start();
    EXPECT_EQ(Stop(), 0) << c.path.toStdString();
    EXPECT_LT(timer.elapsed(), 10000) << c.path.toStdString();
    EXPECT_EQ(Output().count(failed), 1) << Output().toStdString();
    EXPECT_EQ(LogRows(failed).size(), 1) << c.path.toStdString();
  }
}

// The print server's scripts have no dialogs: the prepare script fails as for any unknown name,
// its error is logged, and the label still prints.
TEST_F(PrintServerProcessTest, APrepareScriptThatShowsAMessageFailsAndTheLabelPrints) {
  QFile sample(kLabel);
  ASSERT_TRUE(sample.open(QIODevice::ReadOnly));
  QByteArray label = sample.readAll();
  const QByteArray empty = R"("onPrintPrepareScript":"#javascript#")";
  ASSERT_TRUE(label.contains(empty));
  label.replace(empty, R"("onPrintPrepareScript":"#javascript#)"
                       R"(kestrelpad.showMessage('Title', 'Text', 0, 0, 0, 0);")");
  const QString labelFile = dir.path() + QStringLiteral("/message.ktpl");
  Write(labelFile, label);

  const quint16 port = test::FreeLoopbackPort();
  WriteTriggers(RestTrigger(port));
  ASSERT_NO_FATAL_FAILURE(Start());
  ASSERT_TRUE(WaitFor([&] {
    return test::LoopbackStatus(port, "GET /api/v2/server/test HTTP/1.1\r\n\r\n") == 204;
  })) << Output().toStdString();
  const QString output = dir.path() + QStringLiteral("/message.pdf");
  const QByteArray body = QStringLiteral(R"({"label": "%1", "printer": "printToPdf", )"
                                         R"("outputFile": "%2", "printData": {"source": "ready", )"
                                         R"("data": [{"Name": "Ada"}]}})")
                              .arg(labelFile, output)
                              .toUtf8();
  EXPECT_EQ(
      test::LoopbackStatus(port,
                           "POST /api/v2/labels/print HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: "
                           "application/json\r\nContent-Length: " +
                               QByteArray::number(body.size()) + "\r\n\r\n" + body),
      200);
  EXPECT_EQ(Stop(), 0) << Output().toStdString();
  EXPECT_TRUE(QFile::exists(output));
  const QString log = Output();
  EXPECT_TRUE(log.contains(QStringLiteral("Error running OnPrintPrepareScript.")))
      << log.toStdString();
  EXPECT_TRUE(log.contains(QStringLiteral("kestrelpad.showMessage is not a function (:1)")))
      << log.toStdString();
  EXPECT_FALSE(log.contains(QStringLiteral("dialog::answeredByDefault"))) << log.toStdString();
}

}  // namespace kp::data_change_trigger_test
