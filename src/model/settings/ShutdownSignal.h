// The administrator's request that running designers close: a file the main window polls for.
#pragma once

namespace kp {

// True when "shutdown.json" exists in the user settings folder of the main configuration;
// false without a configuration. Only the file's existence counts.
bool IsShutdownRequested();

}  // namespace kp
