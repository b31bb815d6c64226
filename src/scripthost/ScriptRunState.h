// What one run of a script works on and gives back: its context, its output, log and exit code,
// whether it is a test run, and its limits (time and heap). The classes of the script API's
// functions share it as their common base; TScript puts them together.
#pragma once

#include "scripthost/ScriptContext.h"

#include <QString>

namespace kp {

// Every running and later script stops at its engine's next check: the program is ending
// (the print server's stop). Any thread; it is not undone.
void StopAllScripts();
bool AllScriptsStopping();

// Whether Shift and F5 are held down together now: the designer's key watch sets it from the
// keyboard events it sees; any thread reads it. Test runs stop when it is set.
void SetShiftAndF5HeldDown(bool held);
bool ShiftAndF5HeldDown();
// The time limit of test runs in milliseconds (0, the default: none); the script designer sets
// it from its test run's box.
void SetTestRunTimeLimitMs(qint64 milliseconds);
qint64 TestRunTimeLimitMs();

class TScriptRunState {
 public:
  // Whether the run must stop now: its time limit has passed (every run but test runs stops
  // after the setting's seconds, 60 by default), or the program is ending. Engines call it in
  // their interrupt checks (which every run has) and end the run with TimeLimitText().
  bool TimeLimitExceeded() const;
  QString TimeLimitText() const;
  // The heap limit of a JavaScript run (the setting's MiB, 256 by default; 0: none), which the
  // engine checks with the time limit and ends the run with HeapLimitText().
  QString HeapLimitText() const;
  // Whether the user asked to cancel (test runs only: Shift+F5 held, or a progress window's
  // Cancel or the script designer's Stop).
  bool CancelRequested() const;
  // Milliseconds on the monotonic clock, which a change of the system time leaves alone.
  static qint64 NowMs();

  QString WriteResult;
  QString LogResult;
  QString ExitCode;
  bool IsTestMode = false;
  TScriptContext ScriptContext;
  qint64 TimeLimitMs = 0;     // 0: none
  qint64 RunStartedMs = 0;    // the run's start, NowMs()
  qint64 HeapLimitBytes = 0;  // 0: none

 protected:
  TScriptRunState() = default;
  ~TScriptRunState() = default;
};

}  // namespace kp
