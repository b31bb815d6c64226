// The print server program run in the foreground on a data folder of the test: its start with
// the log in a file, its control token, its stop by SIGTERM, and what it leaves in the folder.
#pragma once

#include "foundation/SqliteDatabase.h"
#include "support/HttpKit.h"

#include <signal.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <functional>

namespace kp::test {

class PrintServerRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    data = dir.path() + QStringLiteral("/data/");
    ASSERT_TRUE(QDir().mkpath(data));
    controlPort = FreeLoopbackPort();
  }
  void TearDown() override {
    if (process.state() != QProcess::NotRunning) {
      process.kill();
      process.waitForFinished();
    }
  }

  // config.json with the agreement as given and the control interface on controlPort.
  QByteArray ServerConfig(bool eula = true) const {
    return QStringLiteral(R"({"iAgreeToTheEULA": %1, "printServer": {"port": %2}})")
        .arg(eula ? QStringLiteral("true") : QStringLiteral("false"))
        .arg(controlPort)
        .toUtf8();
  }
  // printserver_config.json with the triggers, each a JSON object, comma-separated.
  static QByteArray TriggersConfig(const QString& triggers) {
    return (QStringLiteral(R"({"configDescription": "test", "triggers": [)") + triggers +
            QStringLiteral("]}"))
        .toUtf8();
  }
  // An enabled REST API trigger named REST on the port.
  static QString RestTrigger(quint16 port) {
    return QStringLiteral(R"({"name": "REST", "enabled": true, "type": "apiServer", "port": %1})")
        .arg(port);
  }
  // A file of the data folder.
  void WriteDataFile(const QString& name, const QByteArray& bytes) {
    QFile file(data + name);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
  }

  // Starts the program; extra is added to its environment. Its stderr, which the log goes to
  // too, is a file and not a pipe that nobody empties while the test waits.
  void Start(const QProcessEnvironment& extra = {},
             QIODevice::OpenMode logMode = QIODevice::Truncate) {
    process.setWorkingDirectory(dir.path());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(extra);
    process.setProcessEnvironment(env);
    process.setStandardErrorFile(dir.path() + QStringLiteral("/stderr.log"), logMode);
    process.setStandardOutputFile(QProcess::nullDevice());
    process.start(QStringLiteral(KP_PRINT_SERVER),
                  {QStringLiteral("--foreground"), QStringLiteral("--dataFolder"), data});
    ASSERT_TRUE(process.waitForStarted());
  }
  // Reads the control token until answers() says that the control interface answers to it, at
  // most 30 seconds while the server runs. The token file is written before the control socket
  // listens.
  void WaitForToken(const std::function<bool()>& answers) {
    for (int i = 0; i < 300 && process.state() != QProcess::NotRunning; ++i) {
      QFile file(data + QStringLiteral("printserver_control.token"));
      if (file.open(QIODevice::ReadOnly)) token = file.readAll().trimmed();
      if (!token.isEmpty() && answers()) break;
      QThread::msleep(100);
    }
    ASSERT_FALSE(token.isEmpty()) << Output().toStdString();
  }
  // The exit code after SIGTERM; -1 when it did not end, -2 when it crashed.
  int Stop() {
    ::kill(static_cast<pid_t>(process.processId()), SIGTERM);
    if (!process.waitForFinished(90000)) return -1;
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2;
  }
  QString Output() const {
    QFile file(dir.path() + QStringLiteral("/stderr.log"));
    return file.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(file.readAll()) : QString();
  }

  QString History() const { return data + QStringLiteral("Print history/printlog.db"); }
  QString TriggerLog() const { return data + QStringLiteral("Logs/printserver_log.db"); }
  // The first column of every row of the query; none when the database does not open.
  static QStringList Texts(const QString& file, const QString& sql) {
    TSqliteDatabase db;
    TSqliteStatement query;
    QStringList texts;
    bool row = false;
    if (!db.Open(file).isEmpty() || !query.Prepare(db, sql).isEmpty()) return texts;
    while (query.Step(&row).isEmpty() && row) texts << query.ColumnText(0);
    return texts;
  }

  QTemporaryDir dir;
  QString data;
  quint16 controlPort = 0;
  QByteArray token;
  QProcess process;
};

}  // namespace kp::test
