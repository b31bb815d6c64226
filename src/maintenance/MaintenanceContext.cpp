/*
 * Keeps one copy of the run's service pointers, which the accessors read; InternetExists is false
 * when no check is installed.
 */
#include "maintenance/MaintenanceContext.h"

#include "webservices/InternetCheck.h"

namespace kp {

namespace {

TMaintenanceContext installed;

}  // namespace

const TMaintenanceContext& MaintenanceContext() { return installed; }

// Replaces all pointers at once.
void InstallMaintenanceContext(const TMaintenanceContext& context) { installed = context; }

TUpdate* ProgramUpdate() { return installed.Update; }

bool InternetExists() { return installed.InternetCheck && installed.InternetCheck->Exists(); }

}  // namespace kp
