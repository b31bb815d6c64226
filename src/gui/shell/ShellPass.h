// The state of the running pass that the windows read and set: why the pass ends, whether the
// program starts again, what forces the main window to close without questions, and the
// launch mode. The window modes fill it at their start and hand it back when they end.
#pragma once

#include "model/requests/LaunchMode.h"

#include <QString>

namespace kp {

struct TShellPass {
  QString ExitCodeText;
  bool RestartRequested = false;
  // The desktop session ends, or an update's setup program was started.
  bool SessionEnding = false;
  bool UpdateInstallerStarted = false;
  TLaunchMode LaunchMode = lmMainWindow;
};

// The one pass state of the process; main thread only.
TShellPass& ShellPass();

}  // namespace kp
