// The program-wide objects of one run, created after the first stage in a fixed order, the
// log-on, the user settings and the global data; and the program exit that frees them again.
#pragma once

#include <QString>

namespace kp {

class TGlobalData;
class TImportContext;
class TGridSettings;

// Leaves its result in ExitCodeText: empty on success, "LogonCanceledByUser",
// "MandatoryUpdate" or an error text. Does nothing when ExitCodeText is set or the objects
// already exist.
void CreateCoreObjects();
// Read by the print server's start, which comes later.
bool CoreObjectsCreated();
// Stops the threads, saves the settings and the global data and frees everything, the logger
// last; keepSettings keeps the application settings for a post-exit operation. Never raises.
// The errors of the saves, one a line (logged already); empty when all were saved.
QString ExitProgram(bool keepSettings);

// The core objects without an accessor of their own; null outside a run.
// Edited by the global data editor, which comes later.
TGlobalData* GlobalData();
// Cleared by the main window, read by the task runner and print-data grid, which come later.
TImportContext* GlobalImportContext();
// The columns of the print-data grid, which comes later.
TGridSettings* PrintDataGridSettings();

// Logs a user on without a window: the last user who logged on (else the administrator),
// when that user has no password. Error text; empty when a user is logged on.
QString LogOnUnattended();

}  // namespace kp
