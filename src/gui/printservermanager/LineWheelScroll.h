// The wheel over a settings box scrolls that box by one line per notch, also over the controls
// in it, so that a turn of the wheel never changes a spin box or a list by accident.
#pragma once

class QScrollArea;

namespace kp {

// Watches the box's viewport and every control in it; the box owns the watcher.
void InstallLineWheelScroll(QScrollArea* box);

}  // namespace kp
