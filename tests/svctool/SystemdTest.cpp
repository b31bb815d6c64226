// The systemd back end against a fake systemctl that keeps unit states in memory.
#include "platform/service/SystemdServiceManager.h"

#include "TestSupport.h"
#include "platform/service/ServiceControl.h"
#include "svctool/ServiceAccount.h"
#include "svctool/ServiceTool.h"

#include <QDir>
#include <QMap>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

namespace kp {
namespace {

// Loads the unit files of the folder on daemon-reload; a unit whose file went stays loaded
// while it is active, as systemd keeps it.
class FakeSystemctl {
 public:
  explicit FakeSystemctl(QString folder) : folder_(std::move(folder)) {}

  QStringList calls;
  // Kept apart from loaded_, so a unit can be active after its file has gone and a reload has
  // dropped it.
  QMap<QString, QByteArray> active;  // unit name -> ActiveState
  QString startError;                // when set, a start fails with this text

  // Records the call, then acts on the verb, its first argument. Verbs without a branch, such as
  // enable and disable, just succeed with empty output. The list must not be empty, because the
  // unit is taken from its end; for daemon-reload that is the verb itself and goes unused.
  TCommandOutput Run(const QStringList& arguments) {
    calls.append(arguments.join(' '));
    TCommandOutput out{true, 0, {}, {}};
    const QString verb = arguments.value(0);
    const QString unit = arguments.back();
    if (verb == "daemon-reload") {
      // Rebuilt from the folder, so added or deleted unit files count only after a reload. The
      // active states are left alone.
      loaded_.clear();
      for (const QString& file : QDir(folder_).entryList({"*.service"}, QDir::Files))
        loaded_.insert(file, folder_ + '/' + file);
    } else if (verb == "show") {
      const bool isLoaded = loaded_.contains(unit);
      // The properties are independent: a unit removed while running shows LoadState=not-found
      // with ActiveState=active and an empty FragmentPath. An unknown unit shows not-found and
      // inactive.
      out.standardOutput = "LoadState=" + QByteArray(isLoaded ? "loaded" : "not-found") +
                           "\nActiveState=" + active.value(unit, "inactive") +
                           "\nExecMainStatus=0\nFragmentPath=" + loaded_.value(unit).toUtf8() +
                           "\n";
    } else if (verb == "start") {
      // Returns before the state changes, so a failed start leaves the unit as it was. The text
      // goes to standard error with a line end, like that of a real command.
      if (!startError.isEmpty()) return {true, 1, {}, startError.toUtf8() + "\n"};
      active[unit] = "active";
    } else if (verb == "stop") {
      active[unit] = "inactive";
      // A unit without a loaded file leaves no trace once stopped; show then falls back to
      // "inactive" for it.
      if (!loaded_.contains(unit)) active.remove(unit);
    }
    return out;
  }

 private:
  QString folder_;
  QMap<QString, QString> loaded_;
};

class SystemdTest : public ::testing::Test {
 protected:
  SystemdTest() : fake(dir.path()) {
    // The command runner is replaced by the fake, so no real systemctl is called. Manager and fake
    // share one folder: the manager writes unit files there and the fake reads them on
    // daemon-reload.
    auto owned = std::make_unique<TSystemdServiceManager>(
        [this](const QStringList& arguments) { return fake.Run(arguments); }, dir.path());
    systemd = owned.get();
    control = std::make_unique<TServiceControl>(std::move(owned), clock.Clock());
  }
  int State(QString* error = nullptr) {
    QString text;
    const int state = control->GetServiceState("svc", text);
    if (error) *error = text;
    return state;
  }

  // The order of the members matters. The folder must exist before the fake takes its path, and
  // the control, declared last, is destroyed first, while the fake and the clock its functions
  // refer to still exist.
  QTemporaryDir dir;
  FakeSystemctl fake;
  test::TVirtualClock clock;
  TSystemdServiceManager* systemd = nullptr;
  std::unique_ptr<TServiceControl> control;
};

TEST_F(SystemdTest, InstallStartStateStopRemove) {
  ASSERT_EQ(control->InstallService("svc", "kp", "secret", "\"/opt/kp/Print Server\" -s",
                                    "Kestrelpad26 - Print Server", "About it"),
            "");
  const QByteArray unit = test::ReadAll(systemd->UnitFileName("svc"));
  EXPECT_TRUE(unit.contains("\nDescription=Kestrelpad26 - Print Server\n"));
  // Every argument is quoted on its own, so the space in the program path does not split it.
  EXPECT_TRUE(unit.contains("\nExecStart=\"/opt/kp/Print Server\" \"-s\"\n"));
  EXPECT_TRUE(unit.contains("\nUser=kp\n"));
  EXPECT_TRUE(unit.contains("\nRestart=on-failure\nRestartSec=10000ms\n"));
  EXPECT_TRUE(unit.contains("\nStartLimitBurst=4\n"));
  EXPECT_FALSE(unit.contains("secret"));
  EXPECT_EQ(State(), ssStopped);

  ASSERT_EQ(control->StartServiceAndWait("svc"), "");
  EXPECT_EQ(State(), ssRunning);
  ASSERT_EQ(control->StopServiceAndWait("svc"), "");
  EXPECT_EQ(State(), ssStopped);
  ASSERT_EQ(control->RemoveService("svc"), "");
  EXPECT_FALSE(QFile::exists(systemd->UnitFileName("svc")));
  QString error;
  EXPECT_EQ(State(&error), -1);
  EXPECT_EQ(error, kServiceDoesNotExistText);

  // The reload comes before enable, so that systemd knows the new file, and again at the end, so
  // that it forgets the deleted one. "--" ends the options, so a unit name cannot be read as one.
  // The stop does not block; the control waits by asking for the state.
  const QStringList expected = {"daemon-reload",          "enable -- svc.service",
                                "start -- svc.service",   "stop --no-block -- svc.service",
                                "disable -- svc.service", "daemon-reload"};
  QStringList changes;
  // The show calls are left out because their number depends on how often the state is polled.
  for (const QString& call : fake.calls)
    if (!call.startsWith("show")) changes.append(call);
  EXPECT_EQ(changes, expected);
}

TEST_F(SystemdTest, MissingRunningAndFailingServices) {
  // Without a service only the start is an error; stop and remove have already reached their goal
  // and succeed.
  EXPECT_EQ(control->StartServiceAndWait("svc"), kServiceDoesNotExistText);
  EXPECT_EQ(control->StopServiceAndWait("svc"), "");
  EXPECT_EQ(control->RemoveService("svc"), "");

  ASSERT_EQ(control->InstallService("svc", "", "", "\"/opt/kp/x\"", "X", ""), "");
  fake.startError = "Job for svc.service failed.";
  // The line end that the fake adds to the error text must be gone here.
  EXPECT_EQ(control->StartServiceAndWait("svc"), "Job for svc.service failed.");
  fake.startError.clear();
  ASSERT_EQ(control->StartServiceAndWait("svc"), "");
  // Marks the end of the calls so far, so that only those of the second start are searched.
  const qsizetype calls = fake.calls.size();
  EXPECT_EQ(control->StartServiceAndWait("svc"), "");  // already active: no second start
  EXPECT_FALSE(fake.calls.mid(calls).join('\n').contains("start --"));

  // Removed while running: unit file gone, unit still active until it stops.
  EXPECT_EQ(control->RemoveService("svc"),
            "The service is still marked for deletion. Close Services window or reboot Windows.");
  // Recognised from the fake's answer not-found together with active. The stop below drops the
  // active entry, and the service then counts as missing.
  EXPECT_EQ(systemd->Open("svc").kind, sekMarkedForDelete);
  EXPECT_EQ(control->StopServiceAndWait("svc"), "");
  EXPECT_EQ(systemd->Open("svc").kind, sekDoesNotExist);
}

TEST_F(SystemdTest, UnitFileTextKeepsOutsideTextInItsPlace) {
  TServiceConfig config;
  config.serviceName = "svc";
  // A line break here could open a section or add a command to the unit, so each becomes a space.
  // The percent sign is doubled because systemd expands specifiers, and the backslash at the end,
  // which would join the next line, is dropped.
  config.displayName = "Name\n[Service]\nExecStartPre=/bin/sh 100%\\";
  // After C++ unescaping this is a quoted program path with $HOME and one backslash, then the
  // argument %n. In ExecStart the dollar, backslash and percent sign are each doubled, so systemd
  // passes the text on unexpanded.
  config.binaryPath = "\"/opt/kp/a$HOME\\b\" %n";
  QString error;
  const QString text = TSystemdServiceManager::UnitFileText(config, error);
  ASSERT_EQ(error, "");
  EXPECT_TRUE(text.contains("\nDescription=Name [Service] ExecStartPre=/bin/sh 100%%\n"));
  EXPECT_TRUE(text.contains("\nExecStart=\"/opt/kp/a$$HOME\\\\b\" \"%%n\"\n"));
  EXPECT_FALSE(text.contains("Restart="));  // no failure actions asked for

  struct Case {
    const char* binaryPath;
    const char* userName;
  };
  // A relative program, an empty one, a line break after the program, and a line break in the user
  // name. The last has a valid program, so the user name alone must cause its refusal.
  const Case refused[] = {{"relative/x", ""}, {"", ""}, {"\"/opt/x\"\n", ""}, {"/opt/x", "a\nb"}};
  for (const auto& c : refused) {
    config.binaryPath = c.binaryPath;
    config.userName = c.userName;
    TSystemdServiceManager::UnitFileText(config, error);
    EXPECT_NE(error, "") << c.binaryPath << " / " << c.userName;
  }
}

// The print server reports its start (Type=notify) and runs as its own account in the data folder
// of a root install, confined to writing there; the other known service keeps the plain unit.
TEST_F(SystemdTest, KnownServicesGetTheirUnits) {
  if (geteuid() != 0) GTEST_SKIP() << "the data folder of a root install";
  // Ends in a slash because the program's file name is appended directly, as the expected
  // ExecStart shows.
  const QString programFolder = dir.filePath("program") + '/';
  const QString commands = dir.filePath("commands.txt");
  const QString answers = dir.filePath("answers.txt");
  // One command per line, with a tab between the command and the service name.
  test::WriteFile(commands, "-install\tKestrelpad26PrintServer\r\n-install\tKestrelpad26FBServer");
  QStringList accountFolders;
  TServiceTool tool(*control, programFolder,
                    {[](const QString&) {},
                     {},
                     [](int) {},
                     [&](const QString& dataFolder, QString& account) {
                       // Notes each request for an account and answers with a name without
                       // creating a user, so the test leaves the system's accounts unchanged.
                       accountFolders.append(dataFolder);
                       account = TServiceAccount::kName;  // not made here
                       return QString();
                     }});
  tool.ExecuteServiceCommands({commands, answers});
  ASSERT_TRUE(test::ReadAll(answers).startsWith("OK\r\n")) << test::ReadAll(answers).constData();
  // Two services are installed but there is one entry: only the print server asks for an account.
  EXPECT_EQ(accountFolders, QStringList{"/var/lib/Kestrelpad26"});

  const QByteArray printServer = test::ReadAll(systemd->UnitFileName("Kestrelpad26PrintServer"));
  const QByteArray service = "\n[Service]\nType=notify\nNotifyAccess=main\nExecStart=\"" +
                             programFolder.toUtf8() +
                             "KestrelpadPrintServer\"\n"
                             "User=kestrelpad26\n"
                             "WorkingDirectory=/var/lib/Kestrelpad26\n"
                             "StateDirectory=Kestrelpad26\nRestart=on-failure\n";
  EXPECT_TRUE(printServer.contains(service)) << printServer.constData();
  EXPECT_TRUE(
      printServer.contains("\nTimeoutStartSec=90\nTimeoutStopSec=90\n"
                           "NoNewPrivileges=yes\nProtectSystem=strict\nPrivateTmp=yes\n"
                           "ReadWritePaths=\"-/var/lib/Kestrelpad26\"\n"))
      << printServer.constData();

  const QByteArray firebird = test::ReadAll(systemd->UnitFileName("Kestrelpad26FBServer"));
  EXPECT_TRUE(firebird.contains("\n[Service]\nType=exec\nExecStart=")) << firebird.constData();
  EXPECT_TRUE(firebird.contains("\nTimeoutStartSec=30\nTimeoutStopSec=20\n"));
  EXPECT_FALSE(firebird.contains("Notify"));
  // Matches both WorkingDirectory= and StateDirectory=, so neither may appear.
  EXPECT_FALSE(firebird.contains("Directory="));
}

// A hardened unit: no new privileges, a private /tmp, the file system read-only but for the
// folders given, each on a line of its own, quoted, and optional ("-"); a relative one is refused.
TEST(SystemdUnitTest, AHardenedUnitWritesOnlyToItsFolders) {
  TServiceConfig config;
  config.serviceName = "svc";
  config.binaryPath = "/opt/kp/x";
  QString error;
  // The same configuration without the flag, to show that the confinement comes from hardened
  // alone.
  EXPECT_FALSE(TSystemdServiceManager::UnitFileText(config, error).contains("ProtectSystem"));
  config.hardened = true;
  // Covers a trailing slash, which is dropped, a space, which the quotes protect, and a percent
  // sign with quotes: 100%"q" becomes 100%%\"q\" in the unit.
  config.readWritePaths = {"/var/lib/Kestrelpad26/", "/srv/a b", "/srv/100%\"q\""};
  const QString text = TSystemdServiceManager::UnitFileText(config, error);
  ASSERT_EQ(error, "");
  EXPECT_TRUE(
      text.contains("\nTimeoutStopSec=20\nNoNewPrivileges=yes\nProtectSystem=strict\n"
                    "PrivateTmp=yes\nReadWritePaths=\"-/var/lib/Kestrelpad26\"\n"
                    "ReadWritePaths=\"-/srv/a b\"\nReadWritePaths=\"-/srv/100%%\\\"q\\\"\"\n"
                    "\n[Install]\n"))
      << text.toStdString();
  // The last folder would add a command line of its own to the unit if its line break got through.
  for (const char* folder : {"srv/relative", "", "/srv/x\nExecStartPre=/bin/sh"}) {
    config.readWritePaths = {folder};
    TSystemdServiceManager::UnitFileText(config, error);
    EXPECT_NE(error, "") << folder;
  }
}

TEST(SystemdUnitTest, WorkingFolderLines) {
  struct Case {
    const char* folder;
    const char* lines;  // nullptr: refused
  };
  // A folder directly below /var/lib also gets StateDirectory, by which systemd creates it, so its
  // WorkingDirectory has no "-". Others get the "-", which makes systemd ignore a missing folder;
  // a deeper path and a name with a space are among them. The path is cleaned before this choice:
  // "/var/lib/.." becomes /var. Relative paths, line breaks and a backslash or space at the end
  // are refused.
  const Case cases[] = {
      {"", ""},
      {"/var/lib/Kestrelpad26/",
       "WorkingDirectory=/var/lib/Kestrelpad26\nStateDirectory=Kestrelpad26\n"},
      // Not systemd's to make: a missing folder must not fail the start.
      {"/home/kp/.local/share/Kestrelpad26",
       "WorkingDirectory=-/home/kp/.local/share/Kestrelpad26\n"},
      {"/var/lib/a/b", "WorkingDirectory=-/var/lib/a/b\n"},
      {"/var/lib/a b", "WorkingDirectory=-/var/lib/a b\n"},
      {"/var/lib/..", "WorkingDirectory=-/var\n"},
      {"/opt/100%n", "WorkingDirectory=-/opt/100%%n\n"},
      {"data", nullptr},
      {"/opt/x\\", nullptr},
      {"/opt/x ", nullptr},
      {"/opt/x\nExecStartPre=/bin/sh", nullptr},
  };
  TServiceConfig config;
  config.serviceName = "svc";
  config.binaryPath = "/opt/kp/x";
  for (const auto& c : cases) {
    config.workingDirectory = c.folder;
    QString error;
    const QString text = TSystemdServiceManager::UnitFileText(config, error);
    // A null pointer means refused, while an empty string means accepted with no folder lines at
    // all.
    if (!c.lines) {
      EXPECT_NE(error, "") << c.folder;
      continue;
    }
    ASSERT_EQ(error, "") << c.folder;
    // Spans from ExecStart to TimeoutStartSec, so the folder lines must be exactly these. For the
    // empty folder the two must follow each other directly.
    const QString expected =
        QStringLiteral("\nExecStart=\"/opt/kp/x\"\n") + c.lines + "TimeoutStartSec=";
    EXPECT_TRUE(text.contains(expected)) << c.folder << "\n" << text.toStdString();
  }
}

}  // namespace
}  // namespace kp

namespace kp {
namespace {

TEST(SystemctlRunnerTest, RunsTheSystemctlOnThePathWithoutAShell) {
  QTemporaryDir bin;
  ASSERT_TRUE(bin.isValid());
  const QString script = bin.filePath("systemctl");
  // The script prints each argument in brackets, so a split or expanded one would show. "a
  // b.service" must stay one argument and "$(id)" must arrive literally. The owner's execute right
  // is needed to run it.
  test::WriteFile(script,
                  "#!/bin/sh\nfor a in \"$@\"; do echo \"[$a]\"; done\necho oops >&2\nexit 3\n",
                  QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  const QByteArray path = qgetenv("PATH");
  // Put in front of the old value, so this script is found before an installed systemctl.
  qputenv("PATH", QFile::encodeName(bin.path()) + ':' + path);
  const TCommandOutput output =
      TSystemdServiceManager::RunSystemctl({"show", "--", "a b.service", "$(id)"});
  // Restored before the checks, so that the changed PATH does not reach other tests in this
  // process.
  qputenv("PATH", path);
  // A command that ran and returned 3 still counts as started; the exit code is reported
  // separately.
  EXPECT_TRUE(output.started);
  EXPECT_EQ(output.exitCode, 3);
  EXPECT_EQ(output.standardOutput, "[show]\n[--]\n[a b.service]\n[$(id)]\n");
  EXPECT_EQ(output.standardError, "oops\n");
}

}  // namespace
}  // namespace kp
