// The real print server installed, started and stopped as a service by the service tool
// through the supervisor, in its portable data folder beside the program; installed by root
// without an account, it runs as a system account of its own.
#include "svctool/ServiceTool.h"

#include "TestSupport.h"
#include "platform/service/ServiceControl.h"
#include "platform/service/SupervisorServiceManager.h"
#include "support/HttpKit.h"
#include "support/RequiredInCi.h"
#include "svctool/ServiceAccount.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>

namespace kp {
namespace {

const QString kService = QStringLiteral("Kestrelpad26PrintServer");

// A copy of the real print server in a program folder of its own, with a portable data folder
// that runs one REST API trigger, and the service tool over a supervisor of the test.
class PrintServerServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    ASSERT_EQ(::chmod(qPrintable(dir.path()), 0755), 0);  // the program is reached by anyone
    programFolder = dir.filePath(QStringLiteral("program")) + '/';
    data = programFolder + QStringLiteral("ProgramData/");
    log = data + QStringLiteral("Logs/printserver_log.log");
    ASSERT_TRUE(QDir().mkpath(data));
    ASSERT_TRUE(QFile::copy(QStringLiteral(KP_PRINT_SERVER),
                            programFolder + QStringLiteral("KestrelpadPrintServer")));
    controlPort = test::FreeLoopbackPort();
    restPort = test::FreeLoopbackPort();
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
    supervisor = owned.get();
    control = std::make_unique<TServiceControl>(std::move(owned));
  }

  // The tool, with the account a print server installed without one gets.
  void MakeTool(std::function<QString(const QString&, QString&)> serviceAccount) {
    TServiceTool::THooks hooks;
    hooks.serviceAccount = std::move(serviceAccount);
    tool = std::make_unique<TServiceTool>(*control, programFolder, hooks);
  }
  // One run of the tool on the lines; the answers.
  QByteArray Run(const QByteArray& lines) {
    const QString commands = dir.filePath(QStringLiteral("commands.txt"));
    const QString answers = dir.filePath(QStringLiteral("answers.txt"));
    test::WriteFile(commands, lines);
    tool->ExecuteServiceCommands({commands, answers});
    return test::ReadAll(answers);
  }
  // Installs and starts the service and waits until its REST API answers; its pid.
  qint64 InstallAndStart() {
    const QByteArray started =
        Run("-install\t" + kService.toUtf8() + "\r\n-start\t" + kService.toUtf8());
    EXPECT_TRUE(started.startsWith("OK\r\n")) << started.constData();
    int tested = 0;
    for (int i = 0; i < 300 && tested != 204; ++i) {
      tested = test::LoopbackStatus(restPort, "GET /api/v2/server/test HTTP/1.1\r\n\r\n");
      if (tested != 204) QThread::msleep(100);
    }
    EXPECT_EQ(tested, 204) << test::ReadAll(log).constData();
    return supervisor->RunningPid(kService);
  }
  void StopAndRemove(qint64 pid) {
    const QByteArray stopped =
        Run("-stop\t" + kService.toUtf8() + "\r\n-remove\t" + kService.toUtf8());
    EXPECT_TRUE(stopped.startsWith("OK\r\n")) << stopped.constData();
    EXPECT_TRUE(test::ProcessGone(pid));
    test::KillByPid(pid);
  }

  QTemporaryDir dir;
  QString programFolder, data, log;
  quint16 controlPort = 0, restPort = 0;
  TSupervisorServiceManager* supervisor = nullptr;
  std::unique_ptr<TServiceControl> control;
  std::unique_ptr<TServiceTool> tool;
};

TEST_F(PrintServerServiceTest, TheToolRunsTheRealPrintServerAsAService) {
  // It runs as the tool does (the test's own account): no account is made here.
  MakeTool([](const QString&, QString& account) {
    account.clear();
    return QString();
  });
  const qint64 pid = InstallAndStart();
  EXPECT_GT(pid, 0);

  // It runs in its data folder: the token file appears there and opens the control port.
  int tested = 0;
  for (int i = 0; i < 300 && tested != 204; ++i) {
    const QByteArray token =
        test::ReadAll(data + QStringLiteral("printserver_control.token")).trimmed();
    if (!token.isEmpty())
      tested = test::LoopbackStatus(controlPort,
                                    "GET /test HTTP/1.1\r\nX-Control-Token: " + token + "\r\n\r\n");
    if (tested != 204) QThread::msleep(100);
  }
  EXPECT_EQ(tested, 204) << test::ReadAll(log).constData();

  StopAndRemove(pid);
  // A clean stop: the token is gone and the log says so.
  EXPECT_FALSE(QFile::exists(data + QStringLiteral("printserver_control.token")));
  EXPECT_TRUE(test::ReadAll(log).contains("Stopping Print Server..."));
}

// Removes the account of the name when the test ends, if it was made.
struct TAccountRemoval {
  QString name;
  ~TAccountRemoval() {
    if (::getpwnam(name.toLocal8Bit().constData()))
      QProcess::execute(QStringLiteral("userdel"), {name});
  }
};

// The line of /proc/<pid>/status that begins with the key, without the key.
QString StatusLine(qint64 pid, const QString& key) {
  const QString text =
      QString::fromLatin1(test::ReadAll(QStringLiteral("/proc/%1/status").arg(pid)));
  for (const QString& line : text.split(u'\n'))
    if (line.startsWith(key)) return line.mid(key.size()).trimmed();
  return {};
}

// Installed by root without an account, the print server's service runs as a system account
// that the install makes, a member of the printing group, owning the data folder; a keyless
// request reaches no more than that account may (a root-only folder stays out of its reach).
TEST_F(PrintServerServiceTest, InstalledWithoutAnAccountItRunsAsItsOwnSystemAccount) {
  KP_REQUIRE_IN_CI(::geteuid() == 0, "only root makes system accounts");
  KP_REQUIRE_IN_CI(QProcess::execute(QStringLiteral("useradd"), {QStringLiteral("--help")}) == 0,
                   "useradd is not installed");
  const QString rootOnly = dir.filePath(QStringLiteral("rootonly"));
  ASSERT_TRUE(QDir().mkpath(rootOnly));
  ASSERT_EQ(::chmod(qPrintable(rootOnly), 0700), 0);
  const TAccountRemoval removal{QStringLiteral("kpt%1svc").arg(::getpid())};
  MakeTool([&](const QString& dataFolder, QString& account) {
    account = removal.name;
    return TServiceAccount::Prepare(account, dataFolder);
  });
  const qint64 pid = InstallAndStart();
  ASSERT_GT(pid, 0);

  const passwd* account = ::getpwnam(removal.name.toLocal8Bit().constData());
  ASSERT_NE(account, nullptr);
  const uid_t uid = account->pw_uid;
  EXPECT_LT(uid, 1000u);  // a system account
  EXPECT_EQ(QString::fromLocal8Bit(account->pw_shell), QStringLiteral("/usr/sbin/nologin"));
  struct stat folder {};
  ASSERT_EQ(::stat(qPrintable(data), &folder), 0);
  EXPECT_EQ(folder.st_uid, uid);
  EXPECT_EQ(StatusLine(pid, QStringLiteral("Uid:")).split(u'\t').value(1), QString::number(uid));
  const group* printing = ::getgrnam(TServiceAccount::kPrintingGroup.toLocal8Bit().constData());
  ASSERT_NE(printing, nullptr) << "this machine has no printing group";
  const QString groups = StatusLine(pid, QStringLiteral("Groups:"));
  EXPECT_TRUE(groups.split(u' ', Qt::SkipEmptyParts).contains(QString::number(printing->gr_gid)))
      << groups.toStdString();

  // A keyless print: into the data folder it is written, into a root-only folder it is not.
  const auto print = [&](const QString& outputFile) {
    const QByteArray body = QStringLiteral(R"({"label": "%1", "printer": "printToPdf", )"
                                           R"("outputFile": "%2", "printData": {"source": )"
                                           R"("ready", "data": [{"Name": "Ada"}]}})")
                                .arg(QStringLiteral(KP_SAMPLES_DIR "/sample.ktpl"), outputFile)
                                .toUtf8();
    return test::LoopbackStatus(
        restPort,
        "POST /api/v2/labels/print HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: "
        "application/json\r\nContent-Length: " +
            QByteArray::number(body.size()) + "\r\n\r\n" + body);
  };
  EXPECT_EQ(print(data + QStringLiteral("own.pdf")), 200) << test::ReadAll(log).constData();
  EXPECT_TRUE(QFile::exists(data + QStringLiteral("own.pdf")));
  EXPECT_NE(print(rootOnly + QStringLiteral("/root.pdf")), 200);
  EXPECT_EQ(QDir(rootOnly).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            QStringList());

  StopAndRemove(pid);
}

}  // namespace
}  // namespace kp
