// The real print server installed, started and stopped as a service by the service tool
// through the supervisor, in its portable data folder beside the program.
#include "svctool/ServiceTool.h"

#include "TestSupport.h"
#include "foundation/TcpSocket.h"
#include "platform/service/ServiceControl.h"
#include "platform/service/SupervisorServiceManager.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

namespace kp {
namespace {

// The status of one request to 127.0.0.1; 0 without an answer.
int Status(quint16 port, const QByteArray& request) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  QByteArray answer;
  if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) {
    ::send(fd, request.constData(), request.size(), MSG_NOSIGNAL);
    pollfd p{fd, POLLIN, 0};
    char chunk[1024];
    while (::poll(&p, 1, 10000) > 0) {
      const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
      if (n <= 0) break;
      answer.append(chunk, n);
    }
  }
  if (fd >= 0) ::close(fd);
  return answer.left(answer.indexOf('\r')).split(' ').value(1).toInt();
}

quint16 FreePort() {
  TTcpListener listener;
  int code = 0;
  listener.Listen(QStringLiteral("127.0.0.1"), 0, code);
  return listener.Port();
}

TEST(PrintServerServiceTest, TheToolRunsTheRealPrintServerAsAService) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString programFolder = dir.filePath(QStringLiteral("program")) + '/';
  const QString data = programFolder + QStringLiteral("ProgramData/");
  ASSERT_TRUE(QDir().mkpath(data));
  const QString program = programFolder + QStringLiteral("KestrelpadPrintServer");
  ASSERT_TRUE(QFile::copy(QStringLiteral(KP_PRINT_SERVER), program));
  const quint16 controlPort = FreePort();
  quint16 restPort = FreePort();
  while (restPort == controlPort) restPort = FreePort();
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
      tested = Status(controlPort, "GET /test HTTP/1.1\r\nX-Control-Token: " + token + "\r\n\r\n");
    if (tested != 204) QThread::msleep(100);
  }
  const QString log = data + QStringLiteral("Logs/printserver_log.log");
  EXPECT_EQ(tested, 204) << test::ReadAll(log).constData();
  EXPECT_EQ(Status(restPort, "GET /api/v2/server/test HTTP/1.1\r\n\r\n"), 204);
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
