/*
 * Looks the splash up in the shell context on each call, so a newly installed one counts at once.
 */
#include "gui/shell/SplashHook.h"

#include "gui/shell/ShellContext.h"

namespace kp {

ISplashHook* Splash() { return ShellContext().Splash; }

bool SplashIsShowing() { return Splash() && Splash()->IsFormShowing(); }

}  // namespace kp
