// The foundation's program-wide objects: the log writer and the user-interaction seam. The
// program's context installs them (a test's helper the ones it needs); GlobalLogSaver() and
// UserInteraction() read them.
#pragma once

#include <memory>

namespace kp {

class IUserInteraction;
class TLogSaver;

struct TFoundationContext {
  // Shared: a thread that is still logging keeps the writer while the exit lets it go.
  std::shared_ptr<TLogSaver> LogSaver;
  // Not owned; the headless implementation answers when none is installed.
  IUserInteraction* UserInteraction = nullptr;
};

// A copy of what is installed.
TFoundationContext FoundationContext();
// The log writer may be replaced at any time: it is read under a lock of its own and held
// while a line is handed to it. The user interaction is installed before other threads start
// and not replaced while they run, so it is read without a lock.
void InstallFoundationContext(const TFoundationContext& context);

}  // namespace kp
