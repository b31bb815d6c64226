// SIGTERM and SIGINT as the stop of a program that serves until it is told to end (the desktop
// print server, the print server): caught while the object lives, so that a stop that comes
// during the start is not lost.
#pragma once

#include <QString>

#include <signal.h>

namespace kp {

class TStopSignals {
 public:
  // onSignal, when given, is called from the signal handler itself, before the program's
  // threads see the stop: it must be async-signal-safe (say, set a lock-free atomic flag).
  explicit TStopSignals(void (*onSignal)() = nullptr);
  // Gives the signals their earlier handlers back.
  ~TStopSignals();
  TStopSignals(const TStopSignals&) = delete;
  TStopSignals& operator=(const TStopSignals&) = delete;

  // Why the signals cannot be caught; empty when they are.
  QString Error() const { return error_; }
  // Runs the Qt event loop until a stop signal has come.
  void Wait();
  // Waits at most timeoutMs for a stop signal; whether one has come (now or before).
  bool WaitFor(int timeoutMs);
  // Readable once a stop signal has come, for a wait on other handles too; -1 without one.
  int WakeFd() const { return fds_[0]; }

 private:
  int fds_[2] = {-1, -1};
  bool stopped_ = false;
  struct sigaction oldTerm_ {};
  struct sigaction oldInt_ {};
  QString error_;
};

}  // namespace kp
