// The real print server installed, started and stopped as a service by the service tool
// through the supervisor, in its portable data folder beside the program.
#include "svctool/ServiceTool.h"

#include "TestSupport.h"
#include "platform/service/ServiceControl.h"
#include "platform/service/SupervisorServiceManager.h"
#include "support/HttpKit.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

namespace kp {
namespace {

TEST(PrintServerServiceTest, TheToolRunsTheRealPrintServerAsAService) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString programFolder = dir.filePath(QStringLiteral("program")) + '/';
  const QString data = programFolder + QStringLiteral("ProgramData/");
  ASSERT_TRUE(QDir().mkpath(data));
  const QString program = programFolder + QStringLiteral("KestrelpadPrintServer");
  ASSERT_TRUE(QFile::copy(QStringLiteral(KP_PRINT_SERVER), program));
  const quint16 controlPort = test::FreeLoopbackPort();
  quint16 restPort = test::FreeLoopbackPort();
  while (restPort == controlPort) restPort = test::FreeLoopbackPort();
  test::WriteFile(data + QStringLiteral("config.json"),
                  QStringLiteral(R"({"iAgreeToTheEULA": true, "printServer": {"port": %1}})")
                      .arg(controlPort)
                      .toUtf8());
  test::WriteFile(data + QStringLiteral("printserver_config.json"),
                  QStringLiteral(R"({"triggers": [{"name": "REST", "enabled": true, )"
                                 R"("type": "apiServer", "port": %1}]})")
                      .arg(restPort)
                      .toUtf8());

  auto owned = std::make_unique<TSupervisorServiceManager>(dir.filePath(QStringLiteral("svc")));
  TSupervisorServiceManager* supervisor = owned.get();
  TServiceControl control(std::move(owned));
  TServiceTool tool(control, programFolder);
  const QString commands = dir.filePath(QStringLiteral("commands.txt"));
  const QString answers = dir.filePath(QStringLiteral("answers.txt"));
  const auto run = [&](const QByteArray& lines) {
    test::WriteFile(commands, lines);
    tool.ExecuteServiceCommands({commands, answers});
    return test::ReadAll(answers);
  };
  const QByteArray started =
      run("-install\tKestrelpad26PrintServer\r\n-start\tKestrelpad26PrintServer");
  ASSERT_TRUE(started.startsWith("OK\r\n")) << started.constData();

  // It runs in its data folder: the token file appears there and opens the control port.
  QByteArray token;
  int tested = 0;
  for (int i = 0; i < 300 && tested != 204; ++i) {
    token = test::ReadAll(data + QStringLiteral("printserver_control.token")).trimmed();
    if (!token.isEmpty())
      tested = test::LoopbackStatus(controlPort,
                                    "GET /test HTTP/1.1\r\nX-Control-Token: " + token + "\r\n\r\n");
    if (tested != 204) QThread::msleep(100);
  }
  const QString log = data + QStringLiteral("Logs/printserver_log.log");
  EXPECT_EQ(tested, 204) << test::ReadAll(log).constData();
  EXPECT_EQ(test::LoopbackStatus(restPort, "GET /api/v2/server/test HTTP/1.1\r\n\r\n"), 204);
  const qint64 pid = supervisor->RunningPid(QStringLiteral("Kestrelpad26PrintServer"));
  EXPECT_GT(pid, 0);

  const QByteArray stopped =
      run("-stop\tKestrelpad26PrintServer\r\n-remove\tKestrelpad26PrintServer");
  EXPECT_TRUE(stopped.startsWith("OK\r\n")) << stopped.constData();
  EXPECT_TRUE(test::ProcessGone(pid));
  // A clean stop: the token is gone and the log says so.
  EXPECT_FALSE(QFile::exists(data + QStringLiteral("printserver_control.token")));
  EXPECT_TRUE(test::ReadAll(log).contains("Stopping Print Server..."));
  test::KillByPid(pid);
}

}  // namespace
}  // namespace kp
