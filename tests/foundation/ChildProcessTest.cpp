// The child-process runner: exit codes and captured output, arguments without a shell, the time
// limit, a program that cannot be started, and the clean state a child starts in.
#include "foundation/ChildProcess.h"

#include <QElapsedTimer>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <csignal>

namespace kp {
namespace {

TChildProcessOptions Captured(int timeLimitMs = -1) {
  TChildProcessOptions options;
  options.inputFromNull = true;
  options.captureOutput = true;
  options.timeLimitMs = timeLimitMs;
  return options;
}

TEST(ChildProcessTest, ExitCodeAndOutputComeBack) {
  struct Case {
    QStringList arguments;
    int exitCode;
    int termSignal;
    QByteArray out;
    QByteArray err;
  };
  const Case cases[] = {
      {{"-c", "echo out; echo err >&2; exit 3"}, 3, 0, "out\n", "err\n"},
      // The arguments reach the program as they are.
      {{"-c", "printf '[%s]' \"$@\"", "sh", "a b", "$(id)", "`x`;"},
       0,
       0,
       "[a b][$(id)][`x`;]",
       ""},
      {{"-c", "read line || echo nothing to read"}, 0, 0, "nothing to read\n", ""},
      // More than a pipe holds, on both channels.
      {{"-c", "head -c 200000 /dev/zero; head -c 100000 /dev/zero >&2"},
       0,
       0,
       QByteArray(200000, '\0'),
       QByteArray(100000, '\0')},
      {{"-c", "kill -TERM $$"}, -1, SIGTERM, "", ""},
  };
  for (const Case& c : cases) {
    const TChildProcessResult run = RunChildProcess(QStringLiteral("sh"), c.arguments, Captured());
    const std::string name = c.arguments.join(' ').toStdString();
    EXPECT_TRUE(run.started) << name;
    EXPECT_EQ(run.errorText, QString()) << name;
    EXPECT_FALSE(run.timedOut) << name;
    EXPECT_EQ(run.exitCode, c.exitCode) << name;
    EXPECT_EQ(run.termSignal, c.termSignal) << name;
    EXPECT_EQ(run.standardOutput, c.out) << name;
    EXPECT_EQ(run.standardError, c.err) << name;
  }
}

TEST(ChildProcessTest, RunsInTheWorkingFolder) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  TChildProcessOptions options = Captured();
  options.workingFolder = dir.path();
  const TChildProcessResult run = RunChildProcess(QStringLiteral("pwd"), {}, options);
  EXPECT_EQ(run.standardOutput.trimmed(), dir.path().toUtf8());
  options.workingFolder = dir.filePath("missing");
  EXPECT_EQ(RunChildProcess(QStringLiteral("pwd"), {}, options).errorText,
            "No such file or directory");
}

TEST(ChildProcessTest, TimeLimitKillsTheChild) {
  QElapsedTimer timer;
  timer.start();
  // The short-lived grandchild keeps the pipes open after the child is killed.
  const TChildProcessResult run = RunChildProcess(
      QStringLiteral("sh"), {"-c", "echo begun; sleep 4 & exec sleep 30"}, Captured(300));
  EXPECT_LT(timer.elapsed(), 3000);
  EXPECT_TRUE(run.started);
  EXPECT_TRUE(run.timedOut);
  EXPECT_EQ(run.termSignal, SIGKILL);
  EXPECT_EQ(run.exitCode, -1);
  EXPECT_EQ(run.standardOutput, "begun\n");
  EXPECT_FALSE(run.Succeeded());
}

TEST(ChildProcessTest, ProgramThatCannotBeStartedGivesTheReason) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  for (const QString& program :
       {dir.filePath("no-such-program"), QStringLiteral("no-such-program")}) {
    const TChildProcessResult run = RunChildProcess(program, {}, Captured());
    EXPECT_FALSE(run.started);
    EXPECT_EQ(run.errorText, "No such file or directory") << program.toStdString();
    EXPECT_EQ(run.exitCode, -1);
  }
}

// Neither a descriptor without close-on-exec nor an ignored signal of ours reaches a child,
// whether the runner starts it or its caller forks it.
TEST(ChildProcessTest, ChildStartsWithoutOurHandlesAndSignals) {
  const int leaked = ::open("/dev/null", O_RDONLY);  // no O_CLOEXEC
  ASSERT_GE(leaked, 3);
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  struct sigaction previous {};
  ::sigaction(SIGINT, &ignore, &previous);
  // Of the ignored signals only the standard ones count: posix_spawn leaves the C library's
  // own two (32 and 33) ignored.
  const QString script = QStringLiteral(
                             "test -e /proc/self/fd/%1 && exit 1; "
                             "m=$(sed -n 's/^SigIgn:[[:space:]]*//p' /proc/self/status); "
                             "[ $((0x$m & 0x7fffffff)) -eq 0 ] || exit 2")
                             .arg(leaked);

  EXPECT_EQ(RunChildProcess(QStringLiteral("/bin/sh"), {"-c", script}, Captured()).exitCode, 0);

  const TChildArguments argv(QStringLiteral("/bin/sh"), {"-c", script});
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    ResetChildProcessState();
    ::execv(argv.Program(), argv.Argv());
    ::_exit(127);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);

  ::sigaction(SIGINT, &previous, nullptr);
  ::close(leaked);
}

}  // namespace
}  // namespace kp
