// The shell's seams: the start-up splash that progress reports go to while it shows, and the
// lookup of the window that owns a new dialog. Whoever makes the splash installs it (a test's
// helper a fake); Splash() and GetDialogParentHandle() read them.
#pragma once

#include "gui/shell/DialogParent.h"

namespace kp {

class ISplashHook;

struct TShellContext {
  ISplashHook* Splash = nullptr;  // not owned; none while no splash window exists
  // Installed by the main window, which comes later; the active window decides when empty.
  TDialogParentLookup DialogParentLookup;
};

// Installed on the user-interface thread, which alone reads it.
const TShellContext& ShellContext();
void InstallShellContext(const TShellContext& context);

}  // namespace kp
