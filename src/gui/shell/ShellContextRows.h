// The shell's row (foundation/ContextRows.h): the start-up splash that progress reports go to.
#pragma once

#include "foundation/ContextRows.h"
#include "gui/shell/ShellContext.h"
#include "gui/shell/SplashHook.h"

namespace kp {

// Handed in while a splash window shows.
inline constexpr TCoreRow<ISplashHook> kSplashRow{
    "the splash", nullptr,
    &InstallIn<TContextEntry<&ShellContext, &InstallShellContext, &TShellContext::Splash>>};

}  // namespace kp
