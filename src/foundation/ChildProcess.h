// Starting programs: the runner that starts one without a shell and waits for it (captured
// output, time limit), and the pieces that callers with a child of their own kind share with it.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <vector>

namespace kp {

struct TChildProcessOptions {
  QString workingFolder;       // empty: ours
  bool inputFromNull = false;  // standard input from /dev/null rather than ours
  // Standard output and error into the result rather than ours.
  bool captureOutput = false;
  // How long to wait for the child: -1 without a limit, 0 not at all.
  int timeLimitMs = -1;
  // At the time limit the child is killed; otherwise it is left running and reaped in the
  // background when it ends (its captured output stops there; further writes fail).
  bool killAtTimeLimit = true;
};

struct TChildProcessResult {
  QString errorText;  // why the program could not be started; empty once it was
  bool started = false;
  bool timedOut = false;  // the time limit came first: the child was killed or left running
  int exitCode = -1;      // of a child that ended by itself, else -1
  int termSignal = 0;     // the signal that ended the child, 0 for none
  QByteArray standardOutput;
  QByteArray standardError;

  bool Succeeded() const { return started && !timedOut && termSignal == 0 && exitCode == 0; }
};

// Starts `program` (searched on PATH when it has no '/') with `arguments` as they are, no
// shell in between. The child starts with no blocked and no ignored signal and inherits no
// descriptor beyond 0-2.
TChildProcessResult RunChildProcess(const QString& program, const QStringList& arguments,
                                    const TChildProcessOptions& options = {});

// The program and its arguments as exec wants them: argv[0] is the program.
class TChildArguments {
 public:
  TChildArguments(const QString& program, const QStringList& arguments);
  TChildArguments(const TChildArguments&) = delete;
  TChildArguments& operator=(const TChildArguments&) = delete;

  const char* Program() const { return storage_.front().constData(); }
  char* const* Argv() const { return argv_.data(); }

 private:
  std::vector<QByteArray> storage_;
  std::vector<char*> argv_;  // points into storage_
};

// For a child forked by its caller, between fork and exec (async-signal-safe): the state that
// RunChildProcess gives its children, every signal at its default action and none blocked, and
// every descriptor above 2 closed at exec.
void ResetChildProcessState();

}  // namespace kp
