// The desktop print server's run with its window, as the start-up's hook: the pass state for
// the windows, the notification-area window (or, on a desktop without a notification area, a
// notice that the icon cannot show) for the time of the wait.
#pragma once

namespace kp {

struct TDesktopPrintServerRun;

// Shows the window, waits, and hands the pass state back.
void RunPrintServerDesktopWindow(TDesktopPrintServerRun& run);
// Installs it in the start-up's context; before RunProgram, once.
void InstallPrintServerDesktopWindow();

}  // namespace kp
