// Owner windows of dialogs and progress windows: the lookup the shell fills in, the mapping
// between window handles and widgets, and centring a window over its owner.
#pragma once

#include "foundation/UserInteraction.h"

#include <functional>

class QWidget;

namespace kp {

// The top-level window behind a handle; null for 0 or a window that no longer exists.
QWidget* WindowFromHandle(TWindowHandle handle);
// The handle of the top-level window that holds `widget`; 0 for null.
TWindowHandle HandleOfWindow(QWidget* widget);

// The shell decides which window owns a new dialog; 0 stands for the application itself
// (no owner, centred on the screen).
using TDialogParentLookup = std::function<TWindowHandle()>;

// The window that should own a new dialog or progress window: the lookup of the shell context
// (ShellContext.h) when one is installed, else the active window when it is showing and not
// modal, else 0.
TWindowHandle GetDialogParentHandle();

// Moves `window` so that it is centred over `parent` (0: over the screen); size, stacking and
// activation stay as they are. A parent handle that no longer resolves leaves the position.
void CenterWindowOverParent(QWidget* window, TWindowHandle parent);

}  // namespace kp
