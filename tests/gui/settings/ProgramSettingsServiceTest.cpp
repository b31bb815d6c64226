// The real program under Xvfb as root: the main menu's Settings, the print server page, "Install
// and start Print Server" installs and starts the real print server as a service of this
// machine's service manager (systemd or the supervisor) whose REST API then answers, and the
// remove button takes it away again.
#include "support/HttpKit.h"
#include "support/XvfbScript.h"

#include "platform/service/ServiceControl.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kp {
namespace {

// Drives the real settings window with key presses, so its state is the machine's own: one service
// name, two ports, an account and a temporary folder. The C++ part checks the preconditions, lays
// out a program folder and two data folders, and hands a shell script to the Xvfb runner. The
// script presses the keys and echoes what it finds, and the expectations at the end search that
// output. The lock has to be held before the service is looked up, and the cleaning up comes
// before the first fatal check of the run, so a failed run still gives the service back.
const QString kService = QStringLiteral("Kestrelpad26PrintServer");

// Asks the service manager afresh on each call, once as a guard before the run and once after it.
// The error text is dropped, so only the returned bool decides.
bool ServiceInstalled() {
  TServiceControl services(CreateServiceManager());
  QString error;
  return services.ServiceExists(kService, error);
}

// The service of the machine is one for all: one test at a time may install it.
struct TMachineServiceLock {
  // Opened by the member initializer, so the constructor body already has the descriptor.
  // O_CLOEXEC keeps programs started by the test from inheriting it; an inherited copy would hold
  // the lock after this process closed its own.
  int fd =
      ::open("/tmp/kestrelpad26-printserver-service-test.lock", O_CREAT | O_RDWR | O_CLOEXEC, 0600);
  TMachineServiceLock() {
    // Waits until another holder lets go. A failed open leaves fd negative, and then neither the
    // lock nor the close is tried.
    if (fd >= 0) ::flock(fd, LOCK_EX);
  }
  // Closing the descriptor releases the lock, and the kernel does the same when the process dies,
  // so the file left in /tmp never blocks a later run by itself.
  ~TMachineServiceLock() {
    if (fd >= 0) ::close(fd);
  }
};

// A failed ASSERT returns from this helper only: the failure is recorded, but the calling test
// goes on. The bytes are flushed when the QFile is destroyed on return.
void WriteText(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
  file.write(bytes);
}

TEST(ProgramSettingsServiceTest, InstallAndStartThenRemoveThePrintServerServiceFromSettings) {
  // All the skips come before the temporary folder and the service, so a skipped test has nothing
  // to undo.
  if (::geteuid() != 0)
    GTEST_SKIP() << "installing a service of the machine needs root; the program would ask "
                    "through pkexec, which a test cannot answer";
  if (const QString tool = test::MissingTool({"xvfb-run", "xdotool", "import", "python3", "cp"});
      !tool.isEmpty())
    GTEST_SKIP() << tool.toStdString() << " is not installed (scripts/debian-packages.txt)";
  // Taken before the lookup below; otherwise two processes could both find no service and both
  // install it. Being declared before the folder, it is released after the folder has been
  // deleted.
  const TMachineServiceLock lock;
  // The cleaning up at the end removes whatever service has this name, so one that was there
  // before must end the test here.
  if (ServiceInstalled())
    GTEST_SKIP() << "the service " << kService.toStdString()
                 << " is installed on this machine already: it is not this test's to change";
  // Remembered so that the end deletes the account only when it appeared during this run.
  const bool accountExisted = ::getpwnam("kestrelpad26") != nullptr;

  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  ASSERT_EQ(::chmod(qPrintable(dir.path()), 0755), 0);  // the service's account reaches it
  // The programs in a folder of their own; the service's portable data folder beside them.
  const QString program = dir.path() + QStringLiteral("/program/");
  const QString serviceData = program + QStringLiteral("ProgramData/");
  // Creates the program folder too, as the parent of ProgramData. The copies below need it, since
  // QFile::copy makes no folders.
  ASSERT_TRUE(QDir().mkpath(serviceData));
  const QString built = QStringLiteral(KP_PROGRAM_FOLDER) + u'/';
  for (const char* name : {"Kestrelpad", "KestrelpadSvc", "KestrelpadPrintServer"})
    ASSERT_TRUE(QFile::copy(built + QString::fromLatin1(name), program + QString::fromLatin1(name)))
        << name;
  // QFile::copy takes single files, so the res folder goes through cp. The target ends in a slash
  // and exists, so the result is program/res.
  ASSERT_EQ(QProcess::execute(QStringLiteral("cp"),
                              {QStringLiteral("-a"), built + QStringLiteral("res"), program}),
            0);
  const quint16 controlPort = test::FreeLoopbackPort();
  // A port that is free but not yet bound can be handed out twice. With 40001, 40001, 40002 the
  // control port is 40001 and the loop moves the REST port to 40002.
  quint16 restPort = test::FreeLoopbackPort();
  while (restPort == controlPort) restPort = test::FreeLoopbackPort();
  WriteText(serviceData + QStringLiteral("config.json"),
            QStringLiteral(R"({"iAgreeToTheEULA": true, "printServer": {"port": %1}})")
                .arg(controlPort)
                .toUtf8());
  // The two raw literals join into one JSON text. Its port is the one the script's rest_status
  // asks.
  WriteText(serviceData + QStringLiteral("printserver_config.json"),
            QStringLiteral(R"({"triggers": [{"name": "REST", "enabled": true, )"
                           R"("type": "apiServer", "port": %1}]})")
                .arg(restPort)
                .toUtf8());
  // The designer's own data folder.
  const QString data = dir.path() + QStringLiteral("/data/");
  ASSERT_TRUE(QDir().mkpath(data));
  // Carries the same control port as the service's config.json, so both sides agree on it.
  WriteText(data + QStringLiteral("config.json"),
            QStringLiteral(R"({"iAgreeToTheEULA": true, "printServer": {"port": %1}})")
                .arg(controlPort)
                .toUtf8());

  // A prefix, not a folder: the script appends names such as 1-Page.png to it.
  const QString shots = QStringLiteral(KP_SCREENSHOT_DIR) + QStringLiteral("/ProgramSettings-");
  QDir().mkpath(QStringLiteral(KP_SCREENSHOT_DIR));
  // The pairs after the script name the variables it reads. Exit codes 3 to 6 tell the step that
  // failed: main window, settings window, install, remove. answer_result lists the open windows
  // first and takes an id outside that list as the result message: with 11 and 12 listed, 13 is
  // new. Its opening sleep lets the progress window get into the list. It waits up to 120 times
  // 0.5 seconds for the log line.
  const test::TXvfbRun run =
      test::RunScriptUnderXvfb(dir.path(), QString::fromUtf8(R"sh(
log_has() { grep -q "$1" "${DATA}Logs/log.log" 2>/dev/null; }
# After the confirmation's Yes: the progress window shows; once the log says the tool
# succeeded ($1), the result message is the next window of the program's name: pictured ($2)
# and closed with one Return.
answer_result() {
  sleep 1
  before=" $(xdotool search --onlyvisible --name '^Kestrelpad$' 2>/dev/null | tr '\n' ' ') "
  for i in $(seq 1 120); do log_has "$1" && break; sleep 0.5; done
  log_has "$1" || { import -window root "${SHOTS}$2.png"; return 1; }
  q=""
  for i in $(seq 1 100); do
    for w in $(xdotool search --onlyvisible --name '^Kestrelpad$' 2>/dev/null); do
      case "$before" in *" $w "*) ;; *) q=$w ;; esac
    done
    [ -n "$q" ] && break
    sleep 0.3
  done
  [ -n "$q" ] || { import -window root "${SHOTS}$2.png"; return 1; }
  sleep 0.5
  import -window root "${SHOTS}$2.png"
  xdotool key Return
  for i in $(seq 1 30); do
    xdotool search --onlyvisible --name '^Kestrelpad$' 2>/dev/null | grep -qxF "$q" || return 0
    sleep 0.3
  done
  return 1
}
service_state() {
  printf -- '-state\t%s\r\n' Kestrelpad26PrintServer > "$WORK/state.txt"
  chmod 600 "$WORK/state.txt"
  "${PROG}KestrelpadSvc" "$WORK/state.txt" "$WORK/state-answer.txt"
  tr -d '\r' < "$WORK/state-answer.txt" | tr '\n' '|'; echo
  if [ "$(systemctl is-system-running 2>/dev/null)" != offline ] &&
     [ -d /run/systemd/system ]; then echo "systemctl: $(systemctl is-active Kestrelpad26PrintServer)"; fi
}
rest_status() {
  python3 -c "import urllib.request,sys
try:
  print(urllib.request.urlopen('http://127.0.0.1:$REST/api/v2/server/test', timeout=5).status)
except Exception as e:
  print('none', e)"
}
"${PROG}Kestrelpad" --dataFolder "$DATA" & pid=$!
trap 'kill $pid 2>/dev/null' EXIT
wid=$(find_window '^Kestrelpad 20')
[ -n "$wid" ] || { echo "no main window"; import -window root "${SHOTS}fail.png"; kill $pid; exit 3; }
sleep 2
xdotool windowactivate --sync "$wid" 2>/dev/null; xdotool windowfocus --sync "$wid"
xdotool key F10
sleep 1
xdotool key Down Down Down Down Return
sw=$(find_window 'Settings$')
[ -n "$sw" ] || { echo "no settings window"; import -window root "${SHOTS}fail.png"; kill $pid; exit 4; }
sleep 1
xdotool key End          # the last section: Print Server (Service)
sleep 1
import -window root "${SHOTS}1-Page.png"
# From the tree: the page's port, time, days, log kinds, connection test, state refresh, then
# install and start.
xdotool key Tab Tab Tab Tab Tab Tab Tab Tab
sleep 0.3
xdotool key space
sleep 1.5
import -window root "${SHOTS}2-Question.png"
xdotool key Return       # Yes
answer_result "ServService Kestrelpad26PrintServer:-install" 3-Installed ||
  { echo "no install result"; kill $pid; exit 5; }
for i in $(seq 1 100); do [ "$(rest_status)" = 204 ] && break; sleep 0.3; done
echo "rest after install: $(rest_status)"
echo "state after install: $(service_state)"
sleep 0.5
import -window root "${SHOTS}4-Running.png"
xdotool key Tab Tab      # stop, then remove
xdotool key space
sleep 1.5
xdotool key Return       # Yes
answer_result "ServService Kestrelpad26PrintServer:-stop;" 5-Removed ||
  { echo "no remove result"; kill $pid; exit 6; }
sleep 0.5
import -window root "${SHOTS}6-Gone.png"
echo "rest after remove: $(rest_status)"
echo "state after remove: $(service_state)"
xdotool key Escape
sleep 1
close_and_confirm "$wid"
for i in $(seq 1 20); do kill -0 $pid 2>/dev/null || break; sleep 0.5; done
kill $pid 2>/dev/null
wait $pid
echo "exit code $?"
)sh"),
                               {{QStringLiteral("PROG"), program},
                                {QStringLiteral("DATA"), data},
                                {QStringLiteral("WORK"), dir.path()},
                                {QStringLiteral("REST"), QString::number(restPort)},
                                {QStringLiteral("SHOTS"), shots},
                                {QStringLiteral("CLOSE_WINDOW"), QStringLiteral(KP_CLOSE_WINDOW)}});
  // Whatever the run did, the machine keeps no service of the test.
  if (ServiceInstalled()) {
    // Reached when the script stopped short of the removal. The stop stands before the remove, and
    // the file is limited to its owner before the tool reads it.
    WriteText(dir.path() + QStringLiteral("/cleanup.txt"),
              "-stop\tKestrelpad26PrintServer\r\n-remove\tKestrelpad26PrintServer\r\n");
    ::chmod(qPrintable(dir.path() + QStringLiteral("/cleanup.txt")), 0600);
    QProcess::execute(program + QStringLiteral("KestrelpadSvc"),
                      {dir.path() + QStringLiteral("/cleanup.txt"),
                       dir.path() + QStringLiteral("/cleanup-answer.txt")});
    // Records the failure without returning, so the account and the output are still dealt with.
    ADD_FAILURE() << "the service was still installed after the run";
  }
  // Comes after the service is gone, because userdel refuses an account that still has running
  // processes.
  if (!accountExisted && ::getpwnam("kestrelpad26"))
    QProcess::execute(QStringLiteral("userdel"), {QStringLiteral("kestrelpad26")});

  const std::string output = run.output.toStdString();
  // The script's own exit codes pass this check but show up below: exit 5, for example, comes
  // before "rest after install" is echoed.
  ASSERT_NE(run.exitCode, -1) << "the program did not end: " << output;
  EXPECT_TRUE(run.output.contains(QStringLiteral("rest after install: 204"))) << output;
  // service_state drops each CR and turns line ends into bars, so an answer of "OK", CR LF, "OK",
  // tab reads "OK|OK" and a tab here.
  EXPECT_TRUE(run.output.contains(QStringLiteral("state after install: OK|OK\t"))) << output;
  EXPECT_TRUE(run.output.contains(QStringLiteral("\t4\t-state\tKestrelpad26PrintServer")))
      << output;
  EXPECT_FALSE(run.output.contains(QStringLiteral("systemctl: inactive"))) << output;
  // The word none is printed by the Python probe's except branch, with the exception's text behind
  // it.
  EXPECT_TRUE(run.output.contains(QStringLiteral("rest after remove: none"))) << output;
  EXPECT_TRUE(
      run.output.contains(QStringLiteral("state after remove: The specified service does "
                                         "not exist")))
      << output;
  EXPECT_FALSE(run.output.contains(QStringLiteral("no install result"))) << output;
  EXPECT_FALSE(run.output.contains(QStringLiteral("no remove result"))) << output;
  // A QImage is null when its file is missing or cannot be decoded.
  for (const char* name : {"1-Page.png", "4-Running.png", "6-Gone.png"})
    EXPECT_FALSE(QImage(shots + QString::fromLatin1(name)).isNull()) << name;
}

}  // namespace
}  // namespace kp
