/*
 * Looks the splash up in the shell context on each call.
 */
#include "shell/SplashHook.h"

#include "shell/ShellContext.h"

namespace kp {

ISplashHook* Splash() { return ShellContext().Splash; }

bool SplashIsShowing() { return Splash() && Splash()->IsFormShowing(); }

}  // namespace kp
