/*
 * Runs services without a service manager process: a JSON record describes a service, and a pid
 * file beside it tells which process runs it. The methods read these files anew at a call, so
 * separate processes that use the same folder see the same services. Start forks the program
 * through Spawn and then writes the pid file; Stop, Delete and the queries go through FindRunning,
 * which checks that file against /proc and drops it when the process has gone. A running service
 * that is deleted keeps its record with a mark, and the next Open or QueryStatus after its end
 * removes the files.
 */
#include "platform/service/SupervisorServiceManager.h"

#include "foundation/ChildProcess.h"
#include "foundation/SafeFile.h"
#include "foundation/SystemUtils.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

// Handed to execve, so a service takes its environment from the process that calls Start.
extern char** environ;

namespace kp {

namespace {

const QString kCannotAcceptControlText =
    QStringLiteral("The service cannot accept control messages at this time.");

// Pids and start times both count afresh after a reboot, so a pid file from an earlier boot can
// only be told apart by this id.
QByteArray BootId() {
  QFile file(QStringLiteral("/proc/sys/kernel/random/boot_id"));
  if (!file.open(QIODevice::ReadOnly)) return {};
  return file.readAll().trimmed();
}

// State letter and start time (clock ticks after boot) from /proc/<pid>/stat.
bool ReadProcessStat(qint64 pid, char& state, quint64& startTime) {
  QFile file(QStringLiteral("/proc/%1/stat").arg(pid));
  if (!file.open(QIODevice::ReadOnly)) return false;
  const QByteArray stat = file.readAll();
  // The command name in parentheses may hold blanks and ')': the fields follow the last ')'.
  const qsizetype close = stat.lastIndexOf(')');
  if (close < 0) return false;
  // simplified() removes the blank after the parenthesis and the final newline; without it the
  // split would put an empty string in fields[0]. For "42 (a) b) S 1 ..." the first field is "S".
  const QList<QByteArray> fields = stat.mid(close + 1).simplified().split(' ');
  // fields[0] is field 3 (state), so field 22 (starttime) is fields[19].
  if (fields.size() < 20 || fields[0].isEmpty()) return false;
  bool ok = false;
  startTime = fields[19].toULongLong(&ok);
  state = fields[0].at(0);
  return ok;
}

// The ids RunChild switches to. The defaults are those of root, so the values mean something only
// after LookUpAccount has returned true.
struct TAccount {
  uid_t uid = 0;
  gid_t gid = 0;
  std::vector<gid_t> groups;
};

// Called before the fork, because user and group lookups may allocate and take locks, which a
// forked child must not do. An unknown name and a failed lookup give the same result, false.
bool LookUpAccount(const QString& userName, TAccount& account) {
  const QByteArray name = userName.toLocal8Bit();
  std::vector<char> buffer(16384);
  passwd pw{};
  passwd* found = nullptr;
  if (getpwnam_r(name.constData(), &pw, buffer.data(), buffer.size(), &found) != 0 || !found)
    return false;
  account.uid = pw.pw_uid;
  account.gid = pw.pw_gid;
  // When the list is too short, getgrouplist fails and sets count to the number needed: with 40
  // groups the first call asks for 40 and the second succeeds. The resize after the loop cuts the
  // list to the groups really found, say from 32 to 5, so that setgroups gets no surplus zeros,
  // which would mean the root group.
  int count = 32;
  account.groups.resize(count);
  while (getgrouplist(name.constData(), pw.pw_gid, account.groups.data(), &count) < 0)
    account.groups.resize(count);
  account.groups.resize(count);
  return true;
}

[[noreturn]] void FailChild(int errorPipe) {
  // Taken first, since write can change errno. The int is far below the size up to which pipe
  // writes are atomic, so Spawn reads it whole or not at all.
  const int error = errno;
  ssize_t written;
  do {
    written = write(errorPipe, &error, sizeof error);
  } while (written < 0 && errno == EINTR);
  // _exit, not exit: the child shares copies of the parent's exit handlers and unflushed buffers,
  // which must not run or be written twice.
  _exit(127);
}

// Runs in the forked child: only async-signal-safe calls until execve. Nothing of ours leaks
// into the service: its signals are at their defaults and our descriptors close at execve.
// The program runs in its working folder, or in "/" while that folder is missing.
[[noreturn]] void RunChild(char* const* argv, const TAccount* account, const char* folder,
                           int errorPipe) {
  ResetChildProcessState();
  // A session of its own detaches the service from the caller's terminal, so closing that terminal
  // sends it no hangup.
  setsid();
  if (account) {
    // The order matters: once setuid has given up root, the process may no longer change its
    // groups. A caller without the right to switch fails here, and Start returns that error.
    if (setgroups(account->groups.size(), account->groups.data()) != 0 ||
        setgid(account->gid) != 0 || setuid(account->uid) != 0)
      FailChild(errorPipe);
  }
  // An empty folder goes straight to "/". The change comes after the switch of user, so a folder
  // that the service's account may not enter also ends in "/".
  if ((!*folder || chdir(folder) != 0) && chdir("/") != 0) FailChild(errorPipe);
  const int null = open("/dev/null", O_RDWR);
  if (null < 0) FailChild(errorPipe);
  // dup2 onto another number leaves the copy open across execve. When open returned 0, 1 or 2
  // itself, that descriptor is one of the three wanted and must not be closed afterwards.
  for (int fd = 0; fd <= 2; ++fd)
    if (dup2(null, fd) < 0) FailChild(errorPipe);
  if (null > 2) close(null);
  // The path is used as it stands, with no search through PATH. On success the call does not
  // return and the error pipe closes, which tells Spawn that the program runs.
  execve(argv[0], argv, environ);
  FailChild(errorPipe);
}

}  // namespace

TSupervisorServiceManager::TSupervisorServiceManager(QString folder, quint32 stopWaitHintMs)
    : folder_(std::move(folder)), stopWaitHintMs_(stopWaitHintMs) {}

QString TSupervisorServiceManager::DefaultFolder() {
  // Root and an ordinary user work in different folders, so neither sees the services that the
  // other created here.
  if (geteuid() == 0) return QStringLiteral("/var/lib/kestrelpad26/services");
  QString state = qEnvironmentVariable("XDG_STATE_HOME");
  // An unset or relative XDG_STATE_HOME is passed over; a relative one would make the folder
  // depend on where the caller runs.
  if (!QDir::isAbsolutePath(state)) state = QDir::homePath() + QStringLiteral("/.local/state");
  return state + QStringLiteral("/kestrelpad26/services");
}

QString TSupervisorServiceManager::RecordFileName(const QString& serviceName) const {
  return folder_ + '/' + serviceName + QStringLiteral(".json");
}

QString TSupervisorServiceManager::PidFileName(const QString& serviceName) const {
  return folder_ + '/' + serviceName + QStringLiteral(".pid");
}

// Missing is a plain answer and leaves errorText alone; Failed sets it. OpenRecord relies on this
// difference.
TSupervisorServiceManager::TLoad TSupervisorServiceManager::LoadRecord(const QString& serviceName,
                                                                       TRecord& record,
                                                                       QString& errorText) const {
  QFile file(RecordFileName(serviceName));
  if (!file.exists()) return TLoad::Missing;
  if (!file.open(QIODevice::ReadOnly)) {
    errorText = file.errorString();
    return TLoad::Failed;
  }
  QJsonParseError parseError;
  const QJsonObject o = QJsonDocument::fromJson(file.readAll(), &parseError).object();
  if (parseError.error != QJsonParseError::NoError) {
    errorText = parseError.errorString() % QStringLiteral(": ") % file.fileName();
    return TLoad::Failed;
  }
  TServiceConfig& c = record.config;
  // The name comes from the argument, which also chose the file, not from the stored field. Absent
  // keys read as empty text, an empty list or false, so a record without them still loads.
  c.serviceName = serviceName;
  c.displayName = o.value(QStringLiteral("displayName")).toString();
  c.description = o.value(QStringLiteral("description")).toString();
  c.binaryPath = o.value(QStringLiteral("binaryPath")).toString();
  c.userName = o.value(QStringLiteral("userName")).toString();
  c.workingDirectory = o.value(QStringLiteral("workingDirectory")).toString();
  c.restartDelaysMs.clear();
  for (const QJsonValue v : o.value(QStringLiteral("restartDelaysMs")).toArray())
    c.restartDelaysMs.push_back(v.toInt());
  record.markedForDeletion = o.value(QStringLiteral("markedForDeletion")).toBool();
  return TLoad::Loaded;
}

// Returns the error text, empty on success. Readiness reports and confinement are left out of the
// record, as this back end acts on neither.
QString TSupervisorServiceManager::SaveRecord(const TRecord& record) const {
  const TServiceConfig& c = record.config;
  QJsonArray delays;
  for (const int ms : c.restartDelaysMs) delays.append(ms);
  // The password is not kept: starting as another user needs none.
  const QJsonObject o{{QStringLiteral("serviceName"), c.serviceName},
                      {QStringLiteral("displayName"), c.displayName},
                      {QStringLiteral("description"), c.description},
                      {QStringLiteral("binaryPath"), c.binaryPath},
                      {QStringLiteral("userName"), c.userName},
                      {QStringLiteral("workingDirectory"), c.workingDirectory},
                      {QStringLiteral("restartDelaysMs"), delays},
                      {QStringLiteral("markedForDeletion"), record.markedForDeletion}};
  return WriteFileSafely(RecordFileName(c.serviceName), QJsonDocument(o).toJson());
}

bool TSupervisorServiceManager::LoadRunInfo(const QString& serviceName, TRunInfo& info) const {
  QFile file(PidFileName(serviceName));
  if (!file.open(QIODevice::ReadOnly)) return false;
  // Starts from defaults, so nothing from an earlier use of info survives. Lines without "=" and
  // unknown keys are skipped.
  info = {};
  for (const QByteArray& line : file.readAll().split('\n')) {
    const qsizetype eq = line.indexOf('=');
    if (eq < 0) continue;
    const QByteArray key = line.left(eq);
    const QByteArray value = line.mid(eq + 1).trimmed();
    if (key == "pid")
      info.pid = value.toLongLong();
    else if (key == "startTime")
      info.startTime = value.toULongLong();
    else if (key == "bootId")
      info.bootId = value;
    else if (key == "stopping")
      info.stopping = value == "1";
  }
  // Garbage reads as 0 and fails here. This matters to Stop: kill with a pid of 0 or below would
  // signal a whole process group or more.
  return info.pid > 0;
}

QString TSupervisorServiceManager::SaveRunInfo(const QString& serviceName,
                                               const TRunInfo& info) const {
  return WriteFileSafely(
      PidFileName(serviceName),
      "pid=" + QByteArray::number(info.pid) + "\nstartTime=" + QByteArray::number(info.startTime) +
          "\nbootId=" + info.bootId + "\nstopping=" + (info.stopping ? "1" : "0") + "\n");
}

bool TSupervisorServiceManager::IsAlive(const TRunInfo& info, int& exitCode) const {
  if (info.bootId != BootId()) return false;
  char state = 0;
  quint64 startTime = 0;
  // A start time that differs means the pid has passed to another process: recorded 98765, found
  // 120000, so the service has ended and the stranger must not be signalled.
  if (!ReadProcessStat(info.pid, state, startTime) || startTime != info.startTime) return false;
  if (state != 'Z' && state != 'X') return true;
  // Ended; while we are its parent, collect its exit status.
  int status = 0;
  // For a process that is not our child waitpid fails, and exitCode keeps the value the caller
  // gave it. WNOHANG keeps the query from blocking.
  if (waitpid(static_cast<pid_t>(info.pid), &status, WNOHANG) == info.pid) {
    if (WIFEXITED(status))
      exitCode = WEXITSTATUS(status);
    else if (WIFSIGNALED(status))
      exitCode = 128 + WTERMSIG(status);
  }
  return false;
}

bool TSupervisorServiceManager::FindRunning(const QString& serviceName, TRunInfo& info,
                                            int& exitCode) const {
  if (!LoadRunInfo(serviceName, info)) return false;
  if (IsAlive(info, exitCode)) return true;
  // With the pid file gone, a later call finds no run to examine, so the exit code reaches only
  // the call that collected it.
  QFile::remove(PidFileName(serviceName));
  return false;
}

void TSupervisorServiceManager::RemoveFiles(const QString& serviceName) const {
  // The pid file goes first: if the work is cut short here, the record is still there and a later
  // call can finish the removal.
  QFile::remove(PidFileName(serviceName));
  QFile::remove(RecordFileName(serviceName));
}

qint64 TSupervisorServiceManager::RunningPid(const QString& serviceName) {
  // The name becomes part of a path, so it is checked before any file is touched. The record is
  // not read, so a service marked for deletion still yields its pid.
  if (!IsValidServiceName(serviceName)) return 0;
  TRunInfo info;
  int exitCode = 0;
  return FindRunning(serviceName, info, exitCode) ? info.pid : 0;
}

TServiceError TSupervisorServiceManager::Open(const QString& serviceName) {
  if (!IsValidServiceName(serviceName)) return TServiceError::Other(kInvalidServiceNameText);
  TRecord record;
  QString error;
  switch (LoadRecord(serviceName, record, error)) {
    case TLoad::Missing:
      return TServiceError::Of(sekDoesNotExist);
    case TLoad::Failed:
      return TServiceError::Other(error);
    case TLoad::Loaded:
      break;
  }
  // Completes a deletion that had to wait: while the marked program runs the mark is reported, and
  // once it has ended the files go and the service counts as missing.
  if (!record.markedForDeletion) return {};
  TRunInfo info;
  int exitCode = 0;
  if (FindRunning(serviceName, info, exitCode)) return TServiceError::Of(sekMarkedForDelete);
  RemoveFiles(serviceName);
  return TServiceError::Of(sekDoesNotExist);
}

TServiceError TSupervisorServiceManager::Create(const TServiceConfig& config) {
  if (!IsValidServiceName(config.serviceName)) return TServiceError::Other(kInvalidServiceNameText);
  // Open also clears away a marked service whose program has ended, so its name is free again for
  // this call.
  const TServiceError existing = Open(config.serviceName);
  if (existing.IsOk()) return TServiceError::Of(sekExists);
  if (existing.kind != sekDoesNotExist) return existing;
  // Only tests that the account exists. Spawn looks it up again at a start, when its ids and
  // groups may have changed.
  TAccount account;
  if (!config.userName.isEmpty() && !LookUpAccount(config.userName, account))
    return TServiceError::Other(kInvalidServiceAccountText);
  if (!QDir().mkpath(folder_))
    return TServiceError::Other(QStringLiteral("Cannot create the folder ") % folder_);
  TRecord record;
  record.config = config;
  record.config.password.clear();
  const QString error = SaveRecord(record);
  return error.isEmpty() ? TServiceError{} : TServiceError::Other(error);
}

TServiceError TSupervisorServiceManager::OpenRecord(const QString& serviceName, TRecord& record) {
  const TServiceError existing = Open(serviceName);
  if (!existing.IsOk()) return existing;
  QString error;
  // The record is read a second time, and another process may have removed it since Open: Missing
  // leaves the text empty and becomes sekDoesNotExist.
  if (LoadRecord(serviceName, record, error) != TLoad::Loaded)
    return error.isEmpty() ? TServiceError::Of(sekDoesNotExist) : TServiceError::Other(error);
  return {};
}

// A second Delete while the program still runs gets sekMarkedForDelete from OpenRecord and changes
// nothing.
TServiceError TSupervisorServiceManager::Delete(const QString& serviceName) {
  TRecord record;
  if (const TServiceError opened = OpenRecord(serviceName, record); !opened.IsOk()) return opened;
  TRunInfo info;
  int exitCode = 0;
  if (!FindRunning(serviceName, info, exitCode)) {
    RemoveFiles(serviceName);
    return {};
  }
  record.markedForDeletion = true;
  const QString error = SaveRecord(record);
  return error.isEmpty() ? TServiceError{} : TServiceError::Other(error);
}

TServiceError TSupervisorServiceManager::Start(const QString& serviceName) {
  TRecord record;
  if (const TServiceError opened = OpenRecord(serviceName, record); !opened.IsOk()) return opened;
  TRunInfo info;
  int exitCode = 0;
  // A program that was asked to stop but still runs is neither startable nor plainly running, so
  // it gets an error of its own.
  if (FindRunning(serviceName, info, exitCode))
    return info.stopping ? TServiceError::Other(kCannotAcceptControlText)
                         : TServiceError::Of(sekAlreadyRunning);
  QString error = Spawn(record.config, info);
  if (!error.isEmpty()) return TServiceError::Other(error);
  error = SaveRunInfo(serviceName, info);
  if (!error.isEmpty()) {
    // Untracked, it could be neither queried nor stopped.
    kill(static_cast<pid_t>(info.pid), SIGKILL);
    // Collects the killed child, which would otherwise stay as a zombie of the calling process.
    waitpid(static_cast<pid_t>(info.pid), nullptr, 0);
    return TServiceError::Other(error);
  }
  return {};
}

TServiceError TSupervisorServiceManager::Stop(const QString& serviceName) {
  const TServiceError existing = Open(serviceName);
  // A marked service must remain stoppable, since its deletion is completed only after its program
  // ends.
  if (!existing.IsOk() && existing.kind != sekMarkedForDelete) return existing;
  TRunInfo info;
  int exitCode = 0;
  if (!FindRunning(serviceName, info, exitCode)) return TServiceError::Of(sekNotActive);
  if (kill(static_cast<pid_t>(info.pid), SIGTERM) != 0)
    return TServiceError::Other(GetErrorText(errno));
  // A repeated Stop sends SIGTERM again, but the flag is already on disk. That flag makes
  // QueryStatus answer ssStopPending and Start refuse.
  if (info.stopping) return {};
  info.stopping = true;
  const QString error = SaveRunInfo(serviceName, info);
  return error.isEmpty() ? TServiceError{} : TServiceError::Other(error);
}

TServiceError TSupervisorServiceManager::QueryStatus(const QString& serviceName,
                                                     TServiceStatus& status) {
  if (!IsValidServiceName(serviceName)) return TServiceError::Other(kInvalidServiceNameText);
  TRecord record;
  QString error;
  // Reads the record itself instead of calling Open, which would answer sekMarkedForDelete for a
  // marked service that still runs and hide its state.
  switch (LoadRecord(serviceName, record, error)) {
    case TLoad::Missing:
      return TServiceError::Of(sekDoesNotExist);
    case TLoad::Failed:
      return TServiceError::Other(error);
    case TLoad::Loaded:
      break;
  }
  status = {};
  TRunInfo info;
  int exitCode = 0;
  if (FindRunning(serviceName, info, exitCode)) {
    if (info.stopping) {
      status.currentState = ssStopPending;
      status.waitHintMs = stopWaitHintMs_;
    } else {
      status.currentState = ssRunning;
    }
    return {};
  }
  if (record.markedForDeletion) {
    RemoveFiles(serviceName);
    return TServiceError::Of(sekDoesNotExist);
  }
  status.currentState = ssStopped;
  // Stays 0 unless this very call collected the ended program as a child of this process.
  status.exitCode = exitCode;
  return {};
}

// Returns an empty text and fills info once the program has been executed; otherwise returns the
// reason, and no child is left behind.
QString TSupervisorServiceManager::Spawn(const TServiceConfig& config, TRunInfo& info) const {
  const QStringList words = SplitServiceCommandLine(config.binaryPath);
  if (words.isEmpty()) return GetErrorText(ENOENT);
  // The argument list, the folder and the account are prepared before the fork, because the child
  // may not allocate memory.
  const TChildArguments argv(words.front(), words.mid(1));
  // A relative folder would depend on the caller's own; the program then runs in "/".
  const QByteArray folder = QDir::isAbsolutePath(config.workingDirectory)
                                ? QFile::encodeName(config.workingDirectory)
                                : QByteArray();

  TAccount account;
  bool switchUser = false;
  if (!config.userName.isEmpty()) {
    if (!LookUpAccount(config.userName, account)) return kInvalidServiceAccountText;
    // No switch is needed for the caller's own account, so an ordinary user can start a service
    // that names that same user.
    switchUser = account.uid != geteuid();
  }

  int errorPipe[2];
  if (pipe2(errorPipe, O_CLOEXEC) != 0) return GetErrorText(errno);
  const pid_t pid = fork();
  if (pid < 0) {
    const int error = errno;
    close(errorPipe[0]);
    close(errorPipe[1]);
    return GetErrorText(error);
  }
  // RunChild does not return, so the lines below run in the parent alone.
  if (pid == 0)
    RunChild(argv.Argv(), switchUser ? &account : nullptr, folder.constData(), errorPipe[1]);

  // While the parent held its own copy of the writing end, the read below would never see the end
  // of the pipe.
  close(errorPipe[1]);
  // The pipe closes without a byte when execve succeeded.
  int childError = 0;
  ssize_t got;
  do {
    got = read(errorPipe[0], &childError, sizeof childError);
  } while (got < 0 && errno == EINTR);
  close(errorPipe[0]);
  if (got == static_cast<ssize_t>(sizeof childError)) {
    while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
    return GetErrorText(childError);
  }
  char state = 0;
  info = {};
  info.pid = pid;
  info.bootId = BootId();
  // The start time is set at the fork and survives execve, so IsAlive will find the same number
  // for as long as this process exists.
  ReadProcessStat(pid, state, info.startTime);
  return {};
}

}  // namespace kp
