// What one run of a script works on and gives back: its context, its output, log and exit code,
// whether it is a test run, and its time limit. The classes of the script API's functions share
// it as their common base; TScript puts them together.
#pragma once

#include "scripthost/ScriptContext.h"

#include <QString>

namespace kp {

class TScriptRunState {
 public:
  // Time limit of a run: element content stops after the setting's seconds (60 by default),
  // tasks and test runs have none. Engines call TimeLimitExceeded() in their interrupt checks
  // and end the run with TimeLimitText().
  bool TimeLimitExceeded() const;
  QString TimeLimitText() const;
  // Whether the user asked to cancel (test runs only: Shift+F5 or a progress window's Cancel).
  bool CancelRequested() const;

  QString WriteResult;
  QString LogResult;
  QString ExitCode;
  bool IsTestMode = false;
  TScriptContext ScriptContext;
  qint64 TimeLimitMs = 0;   // 0: none
  qint64 RunStartedMs = 0;  // the run's start, ms since the epoch

 protected:
  TScriptRunState() = default;
  ~TScriptRunState() = default;
};

}  // namespace kp
