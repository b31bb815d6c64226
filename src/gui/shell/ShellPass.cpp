/*
 * Builds the pass state on first use and hands out the same object afterwards.
 */
#include "gui/shell/ShellPass.h"

namespace kp {

TShellPass& ShellPass() {
  static TShellPass pass;
  return pass;
}

}  // namespace kp
