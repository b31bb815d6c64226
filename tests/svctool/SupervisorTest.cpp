// The pid-file supervisor with real processes of the stand-in service.
#include "platform/service/SupervisorServiceManager.h"

#include "TestSupport.h"
#include "platform/service/ServiceControl.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <pwd.h>
#include <unistd.h>

namespace kp {
namespace {

// Drives the supervisor back end through TServiceControl with real processes, each test in a
// temporary folder of its own. That folder holds the copied service program, the note file the
// service appends to, and the "services" folder given to the manager. The control owns the
// manager, while the tests keep a plain pointer to it to look up pids, record files and open
// results. Service processes can outlive a failed assertion, so TearDown ends what is still
// running.
class SupervisorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    program = test::CopyTestService(dir.path(), "service");
    note = dir.filePath("note.txt");
    UseSupervisor(TSupervisorServiceManager::kDefaultStopWaitHintMs, test::FastClock());
  }
  void TearDown() override {
    // RunningPid gives 0 for a service that is not running and KillByPid ignores that, so both
    // names can be tried after every test. This runs before the fixture's members, and with them
    // the folder and the pid files, are destroyed.
    for (const QString& name : {QStringLiteral("svc"), QStringLiteral("stubborn")})
      test::KillByPid(supervisor->RunningPid(name));
  }
  // Can be called again within a test to change the hint or the clock. The new manager works on
  // the same "services" folder, so services installed earlier are still found. The previous
  // manager is destroyed with the old control, so pointers to it must not be kept.
  void UseSupervisor(quint32 stopWaitHintMs, TServiceClock clock) {
    auto owned =
        std::make_unique<TSupervisorServiceManager>(dir.filePath("services"), stopWaitHintMs);
    supervisor = owned.get();
    control = std::make_unique<TServiceControl>(std::move(owned), std::move(clock));
  }
  // The arguments are appended straight after the note path, so they must begin with a space, as
  // in " --ignore-term".
  QString Install(const QString& name, const QString& arguments = {}) {
    return control->InstallService(name, "", "", '"' + program + "\" --note=" + note + arguments,
                                   "Display " + name, "About " + name);
  }
  int State(const QString& name) {
    QString error;
    return control->GetServiceState(name, error);
  }

  QTemporaryDir dir;
  QString program;
  QString note;
  TSupervisorServiceManager* supervisor = nullptr;
  std::unique_ptr<TServiceControl> control;
};

TEST_F(SupervisorTest, InstallStartStateStopRemove) {
  ASSERT_EQ(Install("svc"), "");
  EXPECT_EQ(State("svc"), ssStopped);

  ASSERT_EQ(control->StartServiceAndWait("svc"), "");
  const qint64 pid = supervisor->RunningPid("svc");
  ASSERT_GT(pid, 0);
  EXPECT_EQ(State("svc"), ssRunning);
  // The service writes this line only after its SIGTERM handler is in place. Without the wait, the
  // stop below could hit the process earlier and end it by the default action, and "stopped" would
  // never be noted.
  ASSERT_TRUE(test::WaitForFileText(note, "started\n"));
  EXPECT_EQ(control->StartServiceAndWait("svc"), "");  // already running
  EXPECT_EQ(supervisor->RunningPid("svc"), pid);

  ASSERT_EQ(control->StopServiceAndWait("svc"), "");
  EXPECT_EQ(State("svc"), ssStopped);
  // Signal 0 still succeeds on a zombie, so this also requires that the ended process has been
  // reaped.
  EXPECT_TRUE(test::ProcessGone(pid));
  EXPECT_EQ(test::ReadAll(note), "started\nstopped\n");  // ended by SIGTERM, not killed
  EXPECT_EQ(control->StopServiceAndWait("svc"), "");     // stopping a stopped service

  ASSERT_EQ(control->RemoveService("svc"), "");
  QString error;
  EXPECT_EQ(control->GetServiceState("svc", error), -1);
  EXPECT_EQ(error, kServiceDoesNotExistText);
  EXPECT_EQ(control->RemoveService("svc"), "");  // removing a missing service
  EXPECT_EQ(control->StopServiceAndWait("svc"), "");
}

TEST_F(SupervisorTest, InstallKeepsAnExistingServiceAndNoPassword) {
  ASSERT_EQ(control->InstallService("svc", "", "secret", '"' + program + '"', "First", "d"), "");
  // The second install reports success but changes nothing: the record read below still has
  // "First".
  ASSERT_EQ(control->InstallService("svc", "", "", "\"/elsewhere\"", "Second", "d"), "");
  const QByteArray record = test::ReadAll(supervisor->RecordFileName("svc"));
  EXPECT_TRUE(record.contains("First"));
  EXPECT_FALSE(record.contains("Second"));
  EXPECT_FALSE(record.contains("secret"));
}

TEST_F(SupervisorTest, FailuresCarryTheirTexts) {
  EXPECT_EQ(control->StartServiceAndWait("svc"), kServiceDoesNotExistText);
  EXPECT_EQ(control->InstallService("../svc", "", "", '"' + program + '"', "", ""),
            kInvalidServiceNameText);
  EXPECT_EQ(control->InstallService("svc", "no-such-user-kp26", "", '"' + program + '"', "", ""),
            kInvalidServiceAccountText);

  // An install keeps an existing service, so this one takes effect only if the refused install
  // above left no record of "svc". The program's existence is not checked here; it shows up at the
  // start.
  ASSERT_EQ(control->InstallService("svc", "", "", '"' + dir.filePath("missing") + '"', "", ""),
            "");
  EXPECT_EQ(control->StartServiceAndWait("svc"), "No such file or directory");
  EXPECT_EQ(State("svc"), ssStopped);
}

TEST_F(SupervisorTest, TheServiceRunsUnderItsAccount) {
  if (geteuid() != 0) GTEST_SKIP() << "switching accounts needs root";
  // QTemporaryDir makes a folder for its owner only, and CopyTestService does the same for the
  // program. The other account needs to enter the folder and to execute the file.
  QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                        QFile::ReadOther | QFile::ExeOther);
  QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                     QFile::ReadOther | QFile::ExeOther);
  ASSERT_EQ(control->InstallService("svc", "nobody", "", '"' + program + '"', "", ""), "");
  ASSERT_EQ(control->StartServiceAndWait("svc"), "");
  const qint64 pid = supervisor->RunningPid("svc");
  ASSERT_GT(pid, 0);
  const QByteArray status = test::ReadAll(QString("/proc/%1/status").arg(pid));
  const QByteArray uid = QByteArray::number(getpwnam("nobody")->pw_uid);
  // The Uid line lists the real, effective, saved and file system ids. With 65534 for nobody, the
  // text sought is "Uid:" and three times 65534, tab separated. Checking the saved id as well
  // shows that the process cannot switch back to root.
  const QByteArray line = "\nUid:\t" + uid + "\t" + uid + "\t" + uid;
  EXPECT_TRUE(status.contains(line)) << status.constData();
  EXPECT_EQ(control->StopServiceAndWait("svc"), "");
}

TEST_F(SupervisorTest, TheServiceRunsInItsWorkingFolderOrInTheRootWhileThatIsMissing) {
  const QString work = dir.filePath("work");
  ASSERT_TRUE(QDir().mkpath(work));
  // Pairs of configured and expected folder. The canonical path is needed because the cwd link in
  // /proc has symbolic links resolved. A missing, relative or empty folder leads to "/" and does
  // not fail the start.
  const QString folders[][2] = {
      {work, QDir(work).canonicalPath()}, {dir.filePath("missing"), "/"}, {".", "/"}, {"", "/"}};
  for (const auto& [folder, expected] : folders) {
    TServiceConfig config;
    config.serviceName = "svc";
    config.binaryPath = '"' + program + '"';
    config.workingDirectory = folder;
    ASSERT_EQ(control->InstallService(config), "");
    ASSERT_EQ(control->StartServiceAndWait("svc"), "");
    const qint64 pid = supervisor->RunningPid("svc");
    EXPECT_EQ(QFileInfo(QString("/proc/%1/cwd").arg(pid)).symLinkTarget(), expected)
        << folder.toStdString();
    EXPECT_EQ(control->StopServiceAndWait("svc"), "");
    // Needed in each round: an install keeps an existing service, so the next folder would
    // otherwise be ignored.
    ASSERT_EQ(control->RemoveService("svc"), "");
  }
}

TEST_F(SupervisorTest, AStaleOrReusedPidDoesNotCountAsRunning) {
  ASSERT_EQ(Install("svc"), "");
  // Our own pid, alive, but with another start time: a pid taken over by another process.
  test::WriteFile(supervisor->PidFileName("svc"),
                  "pid=" + QByteArray::number(getpid()) + "\nstartTime=1\nbootId=x\n");
  EXPECT_EQ(State("svc"), ssStopped);
  // The 0 also matters to TearDown, which would otherwise send SIGKILL to the test process itself.
  EXPECT_EQ(supervisor->RunningPid("svc"), 0);
}

TEST_F(SupervisorTest, AServiceThatIgnoresSigtermIsReportedStopPending) {
  // A short hint, so that the stop which cannot succeed gives up soon.
  UseSupervisor(300, test::FastClock());
  ASSERT_EQ(Install("stubborn", " --ignore-term"), "");
  ASSERT_EQ(control->StartServiceAndWait("stubborn"), "");
  const qint64 pid = supervisor->RunningPid("stubborn");
  ASSERT_GT(pid, 0);
  ASSERT_TRUE(test::WaitForFileText(note, "started\n"));  // SIGTERM is ignored from here on
  EXPECT_EQ(control->StopServiceAndWait("stubborn"),
            "Service not stopped. CurrentState=3, ExitCode=0");
  EXPECT_EQ(State("stubborn"), ssStopPending);
  // KillByPid also reaps the process, so no zombie is left under this pid when the state is read
  // next.
  test::KillByPid(pid);
  EXPECT_EQ(State("stubborn"), ssStopped);
}

TEST_F(SupervisorTest, RemovingARunningServiceMarksItUntilItStops) {
  // The removal waits in virtual time, so its time limit passes quickly while the service keeps
  // running. The clock functions point to this local object.
  test::TVirtualClock clock;
  UseSupervisor(TSupervisorServiceManager::kDefaultStopWaitHintMs, clock.Clock());
  ASSERT_EQ(Install("svc"), "");
  ASSERT_EQ(control->StartServiceAndWait("svc"), "");
  const qint64 pid = supervisor->RunningPid("svc");

  EXPECT_EQ(control->RemoveService("svc"),
            "The service is still marked for deletion. Close Services window or reboot Windows.");
  EXPECT_EQ(supervisor->Open("svc").kind, sekMarkedForDelete);
  EXPECT_EQ(control->StartServiceAndWait("svc"), kServiceMarkedForDeleteText);
  EXPECT_EQ(State("svc"), ssRunning);

  // The stop has to wait for a real process, so real ticks are used again. The deletion mark must
  // survive the change of manager, since this new one completes the removal once the service has
  // stopped.
  UseSupervisor(TSupervisorServiceManager::kDefaultStopWaitHintMs, test::FastClock());
  EXPECT_EQ(control->StopServiceAndWait("svc"), "");
  EXPECT_TRUE(test::ProcessGone(pid));
  EXPECT_EQ(supervisor->Open("svc").kind, sekDoesNotExist);
  EXPECT_FALSE(QFile::exists(supervisor->RecordFileName("svc")));
}

}  // namespace
}  // namespace kp
