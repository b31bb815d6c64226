// The state of one run while compiled nodes execute: frames by lexical level, the argument
// stack of host calls, the step count with its limit and cancellation, and the output.
#pragma once

#include "platform/pascal/PascalError.h"
#include "platform/pascal/PascalLimits.h"
#include "platform/pascal/PascalValue.h"

#include <QString>

#include <atomic>
#include <functional>
#include <limits>
#include <random>
#include <vector>

namespace kp {

class TPascalProgram;
class TPascalRun;

class TPascalExec {
 public:
  // Both are none only while the compiler folds constant expressions.
  TPascalExec(TPascalRun* run, const TPascalProgram* program);

  TPascalRun* run;
  const TPascalProgram* program;
  // display[level] is the frame of the routine running at that lexical level; level 0 holds
  // the globals.
  std::vector<TPascalValue*> display;
  std::vector<TPascalValue> globals;
  std::vector<TPascalValue> argStack;
  QString output;
  // Errors whose except handlers are running, innermost last (for a bare raise).
  std::vector<const EPascalError*> handling;
  // Random numbers of Random: seeded from the system on first use (runs are created per
  // record, so seeding eagerly would cost every run).
  quint64 NextRandom();
  void Randomize();

  const std::atomic<bool>* cancelFlag = nullptr;
  qint64 stepLimit = 0;  // 0 = none
  int maxCallDepth = 1000;
  int callDepth = 0;
  std::function<void()> pollHook;
  qint64 pollEvery = 0;

  // Counts one statement; stops the run when it is cancelled or over its step limit.
  void Step(TPascalPos pos) {
    if (cancelFlag && cancelFlag->load(std::memory_order_relaxed))
      throw EPascalAbort{EPascalAbort::Reason::Cancelled, QString(), pos};
    if (++steps_ >= nextCheck_) SlowStep(pos);
  }
  // Counts the work of building, copying or scanning text inside one statement (built-in
  // routines, concatenation) against the step limit: one step per kPascalCharsPerStep
  // characters, so short texts cost nothing extra.
  void ChargeText(qint64 characters, TPascalPos pos) {
    if (characters < kPascalCharsPerStep) return;
    steps_ += characters / kPascalCharsPerStep;
    if (steps_ >= nextCheck_) SlowStep(pos);
  }
  qint64 Steps() const { return steps_; }
  void ResetSteps();

  // Script calls recurse on the C++ stack: a call fails with "Stack overflow" when less
  // than a safety margin of this thread's stack is left (or past maxCallDepth).
  void MarkStack();
  bool StackExhausted() const {
    const char probe = 0;
    return stackLimit_ != 0 && reinterpret_cast<quintptr>(&probe) < stackLimit_;
  }

 private:
  void SlowStep(TPascalPos pos);

  quintptr stackLimit_ = 0;
  quint64 randomState_ = 0;
  bool randomSeeded_ = false;
  qint64 steps_ = 0;
  qint64 nextCheck_ = std::numeric_limits<qint64>::max();
  qint64 nextPoll_ = std::numeric_limits<qint64>::max();
};

}  // namespace kp
