// The first stage of a program run: settings, command line, data folder, config.json, the log,
// resource folders, language, single instance, the start banner and the end-user agreement.
#pragma once

#include "app/RunState.h"
#include "model/requests/LaunchMode.h"

#include <QString>

namespace kp {

class TCoreObjects;

// Runs the whole stage: makes the settings, the log writer and the instance locks of the
// program context. Its result is also left in the run state's ExitCodeText: empty when the run
// may go on, "0" when the user ended the start, else the error text.
QString InitMainConfig(const TProgramStart& start, TCoreObjects& objects);

QString InitDataFolder();
QString InitLogFile(const TProgramStart& start, TCoreObjects& objects);
QString InitResourceLocations(TRunState& run);
void InitLanguage();
// The start banner; the print server's leaves out the screen.
void LogSystemInfo(const TProgramStart& start);

// A command-line request of the designer that opens no window of its own (a print, the list of
// labels, the last print time, the user guide): a run that ends soon after it starts, so that
// what it may never use starts when first asked for and it waits for no helper thread.
bool IsOneShotLaunchMode(TLaunchMode mode);

// The per-machine data folder: /var/lib/<name> for root, the user's XDG data folder otherwise;
// with a trailing '/'.
QString MachineDataFolder(const QString& name);
// "en" for 1033; a locale identifier without a language gives its number.
QString LanguageCodeOf(int langId);

}  // namespace kp
