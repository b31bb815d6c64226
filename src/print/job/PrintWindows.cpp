#include "print/job/PrintWindows.h"

#include <mutex>

namespace kp {

namespace {

std::mutex printWindowsLock;  // guards printWindows (the pointer, not the windows)
std::unique_ptr<IPrintWindows> printWindows;

}  // namespace

IPrintWindows* PrintWindows() {
  std::lock_guard lock(printWindowsLock);
  return printWindows.get();
}

void SetPrintWindows(std::unique_ptr<IPrintWindows> windows) {
  std::lock_guard lock(printWindowsLock);
  printWindows = std::move(windows);
}

}  // namespace kp
