// The shell's row (foundation/ContextRows.h): the start-up splash that progress reports go to.
#pragma once

#include "foundation/ContextRows.h"
#include "gui/shell/ShellContext.h"
#include "gui/shell/SplashHook.h"

namespace kp {

// Handed in by a test; the designer's composition installs the splash window's hook for the
// whole process.
inline constexpr TCoreRow<ISplashHook> kSplashRow{
    "the splash", nullptr,
    &InstallIn<TContextEntry<&ShellContext, &InstallShellContext, &TShellContext::Splash>>};

}  // namespace kp
