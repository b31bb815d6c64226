/*
 * Starts a program with posix_spawnp, gathers its output through two pipes if asked to, and waits
 * for it, all against one deadline. RunChildProcess opens the pipes, Spawn starts the child on
 * their write ends, Drain reads until both are closed, and WaitUntil then collects the exit
 * status. When time runs out the child is either killed and collected or handed to ReapLater.
 * ResetChildProcessState prepares the signals and descriptors of a child forked elsewhere.
 */
#include "foundation/ChildProcess.h"

#include "foundation/SystemUtils.h"

#include <QFile>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <optional>
#include <thread>

extern char** environ;

namespace kp {

namespace {

using TClock = std::chrono::steady_clock;
using TDeadline = std::optional<TClock::time_point>;  // none: no time limit

// Both ends close with it.
class TPipe {
 public:
  TPipe() = default;
  TPipe(const TPipe&) = delete;
  TPipe& operator=(const TPipe&) = delete;
  ~TPipe() {
    CloseReadEnd();
    CloseWriteEnd();
  }

  // Close-on-exec keeps a program started meanwhile by another thread from inheriting a write end,
  // which would hold back the end of file that Drain waits for.
  bool Open() { return ::pipe2(fds_, O_CLOEXEC) == 0; }
  int ReadEnd() const { return fds_[0]; }
  int WriteEnd() const { return fds_[1]; }
  void CloseReadEnd() { Close(fds_[0]); }
  void CloseWriteEnd() { Close(fds_[1]); }

 private:
  static void Close(int& fd) {
    if (fd >= 0) ::close(fd);
    // The -1 makes a second close harmless, so the destructor cannot close a number that has since
    // gone to another file.
    fd = -1;
  }
  int fds_[2] = {-1, -1};
};

// Waits for the child in the background so that it does not stay a zombie.
void ReapLater(pid_t pid) {
  std::thread([pid] {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
}

int MillisecondsLeft(const TClock::time_point& deadline) {
  // Rounded up, so that 0.4 ms left gives 1 and not 0, which Drain takes for time up.
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - TClock::now()).count();
  return left > 0 ? static_cast<int>(left) : 0;
}

// Reads the pipes into the sinks until both are closed, or until the deadline; after the
// deadline it takes what is there at once and gives false.
bool Drain(TPipe& out, TPipe& err, const TDeadline& deadline, TChildProcessResult& result) {
  pollfd fds[2] = {{out.ReadEnd(), POLLIN, 0}, {err.ReadEnd(), POLLIN, 0}};
  QByteArray* const sinks[2] = {&result.standardOutput, &result.standardError};
  char buffer[64 * 1024];
  int open = 2;
  while (open > 0) {
    const int timeoutMs = deadline ? MillisecondsLeft(*deadline) : -1;
    const int ready = ::poll(fds, 2, timeoutMs);
    if (ready < 0 && errno != EINTR) return true;  // nothing more to read from
    for (int i = 0; i < 2 && ready > 0; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      const ssize_t got = ::read(fds[i].fd, buffer, sizeof buffer);
      if (got > 0) {
        sinks[i]->append(buffer, static_cast<qsizetype>(got));
      } else if (got == 0 || errno != EINTR) {
        fds[i].fd = -1;  // poll passes over it
        --open;
      }
    }
    // With 0 ms left the poll did not block and this pass was the last one; the answer is true
    // only if both pipes had reached their end by then.
    if (timeoutMs == 0) return open == 0;
  }
  return true;
}

enum class TWait { Ended, TimeUp, Lost };

TWait WaitUntil(pid_t pid, const TDeadline& deadline, int& status) {
  for (;;) {
    // With a deadline the call must not block, so the loop asks again every 10 ms; without one it
    // sleeps in waitpid.
    const pid_t rc = ::waitpid(pid, &status, deadline ? WNOHANG : 0);
    if (rc == pid) return TWait::Ended;
    if (rc < 0 && errno != EINTR) return TWait::Lost;
    // Checked after waitpid, so even a limit of 0 asks for the status once.
    if (deadline && TClock::now() >= *deadline) return TWait::TimeUp;
    if (deadline) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

void TakeStatus(int status, TChildProcessResult& result) {
  // A child ended by a signal keeps exitCode at -1: after SIGKILL the result holds -1 and
  // termSignal 9.
  if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.termSignal = WTERMSIG(status);
}

// Starts the child; 0 or an errno value.
int Spawn(const QString& program, const QStringList& arguments, const TChildProcessOptions& options,
          const TPipe& out, const TPipe& err, pid_t& pid) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  const QByteArray folder = QFile::encodeName(options.workingFolder);
  // The actions run in the child in the order they are added and before the exec, so a relative
  // program path with a slash counts from the new folder.
  if (!options.workingFolder.isEmpty())
    posix_spawn_file_actions_addchdir_np(&actions, folder.constData());
  if (options.inputFromNull)
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  if (options.captureOutput) {
    // The copies made by dup2 lack the close-on-exec flag of the pipe ends, so they outlive the
    // exec.
    posix_spawn_file_actions_adddup2(&actions, out.WriteEnd(), STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, err.WriteEnd(), STDERR_FILENO);
  }
  // Has to be the last action: any earlier and it would close the pipe ends before they are copied
  // to 1 and 2.
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);

  // The state ResetChildProcessState gives a forked child.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t signals;
  sigemptyset(&signals);
  posix_spawnattr_setsigmask(&attributes, &signals);
  sigfillset(&signals);
  posix_spawnattr_setsigdefault(&attributes, &signals);
  // Without these flags posix_spawnp ignores the two signal sets.
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

  const TChildArguments argv(program, arguments);
  const int rc = ::posix_spawnp(&pid, argv.Program(), &actions, &attributes, argv.Argv(), environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  return rc;
}

}  // namespace

TChildArguments::TChildArguments(const QString& program, const QStringList& arguments) {
  storage_.reserve(static_cast<size_t>(arguments.size()) + 1);
  storage_.push_back(QFile::encodeName(program));
  for (const QString& argument : arguments) storage_.push_back(QFile::encodeName(argument));
  // Pointers are taken in a second pass, once storage_ has all its items and no longer changes.
  for (QByteArray& item : storage_) argv_.push_back(item.data());
  argv_.push_back(nullptr);
}

TChildProcessResult RunChildProcess(const QString& program, const QStringList& arguments,
                                    const TChildProcessOptions& options) {
  TChildProcessResult result;
  TPipe out;
  TPipe err;
  if (options.captureOutput && (!out.Open() || !err.Open())) {
    result.errorText = GetLastErrorText();
    return result;
  }
  pid_t pid = 0;
  const int rc = Spawn(program, arguments, options, out, err, pid);
  if (rc != 0) {
    result.errorText = GetErrorText(rc);
    return result;
  }
  result.started = true;
  // While we hold a write end ourselves, Drain would never see the end of file. Without capture
  // both are -1 and nothing happens.
  out.CloseWriteEnd();
  err.CloseWriteEnd();

  TDeadline deadline;
  if (options.timeLimitMs >= 0)
    deadline = TClock::now() + std::chrono::milliseconds(options.timeLimitMs);
  const bool drained = !options.captureOutput || Drain(out, err, deadline, result);
  int status = 0;
  // The wait shares the deadline with the reading: of a 1000 ms limit, 700 ms spent in Drain leave
  // 300 here.
  const TWait waited = drained ? WaitUntil(pid, deadline, status) : TWait::TimeUp;
  if (waited == TWait::Ended) TakeStatus(status, result);
  // A lost child also returns here, with started true and exitCode still -1, so Succeeded() is
  // false.
  if (waited != TWait::TimeUp) return result;

  result.timedOut = true;
  if (!options.killAtTimeLimit) {
    ReapLater(pid);
    return result;
  }
  ::kill(pid, SIGKILL);
  // No deadline is needed after SIGKILL. A child that ended just before the kill still reports its
  // own exit code, though timedOut stays true.
  if (WaitUntil(pid, std::nullopt, status) == TWait::Ended) TakeStatus(status, result);
  // What the child wrote before it was killed; a descendant may still hold the pipes open.
  if (options.captureOutput) Drain(out, err, TClock::now(), result);
  return result;
}

void ResetChildProcessState() {
  // Dispositions first, so that a pending signal does not reach a handler of ours once unblocked.
  struct sigaction standard {};
  standard.sa_handler = SIG_DFL;
  // SIGKILL and SIGSTOP refuse a change; the failure is ignored, as they always have their default
  // action.
  for (int sig = 1; sig < NSIG; ++sig) ::sigaction(sig, &standard, nullptr);
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  ::close_range(3, ~0U, CLOSE_RANGE_CLOEXEC);
}

}  // namespace kp
