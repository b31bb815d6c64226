#include "foundation/FoundationContext.h"

#include "foundation/LogSaver.h"
#include "foundation/UserInteraction.h"

#include <mutex>

namespace kp {

namespace {

std::mutex logSaverLock;  // guards installed.LogSaver
TFoundationContext installed;

}  // namespace

TFoundationContext FoundationContext() {
  std::lock_guard lock(logSaverLock);
  return installed;
}

void InstallFoundationContext(const TFoundationContext& context) {
  std::shared_ptr<TLogSaver> replaced;
  std::lock_guard lock(logSaverLock);
  // The writer let go is freed outside the lock (its destructor waits for the last block).
  replaced = std::move(installed.LogSaver);
  installed = context;
}

std::shared_ptr<TLogSaver> GlobalLogSaver() {
  std::lock_guard lock(logSaverLock);
  return installed.LogSaver;
}

IUserInteraction& UserInteraction() {
  static THeadlessUserInteraction headless;
  return installed.UserInteraction ? *installed.UserInteraction : headless;
}

}  // namespace kp
