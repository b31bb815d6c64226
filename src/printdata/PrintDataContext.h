// The print-data layer's program-wide catalogue: the data-source kinds. The program's context
// installs it (a test's helper when it needs it); AllImportSettingsTypesMain() reads it.
#pragma once

namespace kp {

class TAllImportSettingsTypesMain;

struct TPrintDataContext {
  TAllImportSettingsTypesMain* ImportSettingsTypes = nullptr;  // not owned
};

// Installed before other threads start and not replaced while they run (the program at
// start-up and exit, a test in its set-up and tear-down), so it is read without a lock.
const TPrintDataContext& PrintDataContext();
void InstallPrintDataContext(const TPrintDataContext& context);

}  // namespace kp
