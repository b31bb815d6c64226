/*
 * Holds the program-wide stop switches and tells a single run whether it must end and with which
 * text. The switches are atomic because threads set and read them without a lock. A run's time is
 * measured from RunStartedMs, so that must be set from NowMs() before the first limit check.
 */
#include "scripthost/ScriptRunState.h"

#include "foundation/UserInteraction.h"


#include <atomic>
#include <chrono>

namespace kp {

namespace {

std::atomic<bool> allScriptsStopping{false};
std::atomic<bool> shiftAndF5HeldDown{false};
std::atomic<qint64> testRunTimeLimitMs{0};

}  // namespace

void StopAllScripts() { allScriptsStopping = true; }

bool AllScriptsStopping() { return allScriptsStopping.load(); }

void SetShiftAndF5HeldDown(bool held) { shiftAndF5HeldDown = held; }

bool ShiftAndF5HeldDown() { return shiftAndF5HeldDown.load(); }

void SetTestRunTimeLimitMs(qint64 milliseconds) {
  // Zero and negative values both mean no limit.
  testRunTimeLimitMs = milliseconds > 0 ? milliseconds : 0;
}

qint64 TestRunTimeLimitMs() { return testRunTimeLimitMs.load(); }

bool TScriptRunState::TimeLimitExceeded() const {
  // Comes before the limit test, so that runs without a time limit stop too.
  if (AllScriptsStopping()) return true;
  // A run that has lasted exactly the limit may go on; it stops one millisecond later.
  return TimeLimitMs > 0 && NowMs() - RunStartedMs > TimeLimitMs;
}

qint64 TScriptRunState::NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

QString TScriptRunState::TimeLimitText() const {
  // Tested in the same order as in TimeLimitExceeded, so the text names the program's end even if
  // the time has also run out.
  if (AllScriptsStopping()) return QStringLiteral("The script was stopped: the program is ending.");
  QString span;
  // Only whole seconds are shown as seconds: 60000 gives "60 seconds", 1500 gives "1500
  // milliseconds".
  if (TimeLimitMs % 1000 == 0)
    span = TimeLimitMs == 1000 ? QStringLiteral("1 second")
                               : QString::number(TimeLimitMs / 1000) + QStringLiteral(" seconds");
  else
    span = QString::number(TimeLimitMs) + QStringLiteral(" milliseconds");
  return QStringLiteral("The script was stopped: it ran longer than ") + span +
         QStringLiteral(" (the script time limit).");
}

QString TScriptRunState::HeapLimitText() const {
  constexpr qint64 kMiB = 1024 * 1024;
  // For example, 268435456 bytes are shown as "256 MiB".
  const QString size = HeapLimitBytes % kMiB == 0
                           ? QString::number(HeapLimitBytes / kMiB) + QStringLiteral(" MiB")
                           : QString::number(HeapLimitBytes) + QStringLiteral(" bytes");
  return QStringLiteral("The script was stopped: it used more than ") + size +
         QStringLiteral(" of memory (the script heap limit).");
}

bool TScriptRunState::CancelRequested() const {
  // Outside test runs the cancel sources are not even asked.
  return IsTestMode && (ProgressCancelRequested() || ShiftAndF5HeldDown());
}

}  // namespace kp
