#include "platform/pascal/PascalExec.h"

#include "platform/pascal/PascalProgram.h"

#ifdef __linux__
#include <pthread.h>
#endif

namespace kp {

TPascalExec::TPascalExec(TPascalRun* runOwner, const TPascalProgram* programOwner)
    : run(runOwner), program(programOwner) {
  display.assign(static_cast<size_t>(program ? program->maxLevel + 1 : 1), nullptr);
}

quint64 TPascalExec::NextRandom() {
  if (!randomSeeded_) Randomize();
  // splitmix64
  quint64 z = (randomState_ += 0x9E3779B97F4A7C15ULL);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  return z ^ (z >> 31);
}

void TPascalExec::Randomize() {
  randomState_ = (static_cast<quint64>(std::random_device()()) << 32) ^ std::random_device()();
  randomSeeded_ = true;
}

void TPascalExec::MarkStack() {
  // A thread's stack does not move; reading its bounds is slow on the main thread (glibc
  // parses /proc), so each thread does it once.
  thread_local const quintptr limit = [] {
    quintptr result = 0;
#ifdef __linux__
    pthread_attr_t attr;
    if (pthread_getattr_np(pthread_self(), &attr) != 0) return result;
    void* base = nullptr;
    size_t size = 0;
    if (pthread_attr_getstack(&attr, &base, &size) == 0 && base && size > 0) {
      // The stack grows down to base; keep a quarter of it, at most 256 KiB, free for host
      // functions and the error path.
      const size_t margin = std::min<size_t>(size / 4, 256 * 1024);
      result = reinterpret_cast<quintptr>(base) + margin;
    }
    pthread_attr_destroy(&attr);
#endif
    return result;
  }();
  stackLimit_ = limit;
}

void TPascalExec::ResetSteps() {
  steps_ = 0;
  nextPoll_ = pollHook && pollEvery > 0 ? pollEvery : std::numeric_limits<qint64>::max();
  const qint64 limitCheck = stepLimit > 0 ? stepLimit + 1 : std::numeric_limits<qint64>::max();
  nextCheck_ = std::min(limitCheck, nextPoll_);
}

void TPascalExec::SlowStep(TPascalPos pos) {
  if (stepLimit > 0 && steps_ > stepLimit)
    throw EPascalAbort{EPascalAbort::Reason::StepLimit,
                       QStringLiteral("Script step limit (%1) exceeded").arg(stepLimit), pos};
  if (pollHook && pollEvery > 0 && steps_ >= nextPoll_) {
    nextPoll_ = steps_ + pollEvery;
    try {
      pollHook();
    } catch (EPascalAbort& abort) {
      if (!abort.pos.IsSet()) abort.pos = pos;
      throw;
    }
  }
  const qint64 limitCheck = stepLimit > 0 ? stepLimit + 1 : std::numeric_limits<qint64>::max();
  nextCheck_ = std::min(limitCheck, nextPoll_);
}

}  // namespace kp
