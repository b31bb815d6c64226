// The maintenance services of a run: the program's update engine (in the main modes), the
// check whether the maker's site answers, and the desktop's notification centre. The program's
// core objects install them (a test the ones it needs); the accessors read them.
#pragma once

namespace kp {

class TCheckInternetExists;
class TNotificationCenter;
class TUpdate;

// Not owned; each none when the run has it not.
struct TMaintenanceContext {
  TUpdate* Update = nullptr;
  TCheckInternetExists* InternetCheck = nullptr;
  TNotificationCenter* Notifications = nullptr;
};

// Installed at start-up and exit on the main thread, which alone reads it.
const TMaintenanceContext& MaintenanceContext();
void InstallMaintenanceContext(const TMaintenanceContext& context);

TUpdate* ProgramUpdate();
// The check of the start found the maker's site; false while it runs and without one.
bool InternetExists();

}  // namespace kp
