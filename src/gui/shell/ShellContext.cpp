/*
 * Holds the one installed shell context, which each install replaces as a whole.
 */
#include "gui/shell/ShellContext.h"

namespace kp {

namespace {

TShellContext installed;

}  // namespace

const TShellContext& ShellContext() { return installed; }

void InstallShellContext(const TShellContext& context) { installed = context; }

}  // namespace kp
