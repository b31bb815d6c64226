// The settings window's rules without widgets: the values its controls show, read from the
// application and user settings, the sections a user may open, and the saving in its fixed
// order with the changes that need the program to restart.
#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>

namespace kp {

class TAppSettings;
class TUser;

// Rows of the section tree, also the page indexes.
enum TSettingsSection : int {
  ssDataLocation,
  ssInterface,
  ssPrint,
  ssLabelPrintData,
  ssExport,
  ssOther,
  ssRestApi,
  ssPrintServer,
  kSettingsSectionCount
};
QString SettingsSectionText(int row);
// Whether the user may open the section; every section without a user.
bool SettingsSectionEnabled(int row, const TUser* user);

// The items of the print server's log message list and their sets of message kinds (bits: 1
// information, 2 warning, 4 error); -1 for a set that none of them is.
inline constexpr std::uint8_t kLogDbTypeSets[] = {7, 6, 4, 0};
int LogDbTypesItem(std::uint8_t set);

struct TSettingsValues {
  // Data location, in the order of the page.
  QString labels, printData, printSettings, catalogs, printHistory, users, userSettings;
  // Interface.
  int unitOfLength = 0;
  int theme = 2;
  bool useTabInTables = false;
  // Print.
  quint32 printerLanguageEncoding = 0;
  bool logPrintJobs = true;
  QString allowedPrinters;  // one pattern a line
  // Label print data.
  bool savePrintData = true;
  bool eachLabelHasItsOwnPrintData = true;
  bool savePrintDataToHistory = true;
  // Export.
  QString exportEncoding;  // as the editable list shows it
  int exportRowType = 1;
  // Other.
  bool autoUpdate = true;
  bool sendUsageInfo = true;
  int logLevel = 0;
  // REST API.
  bool rejectRequestsWithEmptyOrInvalidApiKey = false;
  bool logRequests = false;
  bool portNumberDependsOnTheSessionNumberIfItIsRdp = true;
  // Print Server (Service).
  quint32 printServerPort = 42104;
  int clearLogDbEntriesDailyAtMinutes = 14 * 60;  // minutes after midnight
  quint32 clearLogDbEntriesOlderThan = 7;
  int logDbTypesItem = 0;  // -1: none selected, the stored set stays
};

TSettingsValues LoadSettingsValues(const TAppSettings& settings);

// What saving needs of the program around it.
struct TSettingsSaveHooks {
  bool runsAsDesktopPrintServer = false;
  // The unit of length really changed: tell the windows that show lengths.
  std::function<void()> unitOfLengthChanged;
  // "Store Label print data separately" changed: the designer's open labels and their print
  // data are offered for saving first; the answers do not stop the saving.
  std::function<void()> saveOpenLabels;
};

// Writes the values into the settings in the window's order and saves config.json and
// settings.json; true when a change needs the program to restart. Saving errors are logged by
// the settings objects and end nothing.
bool SaveSettingsValues(const TSettingsValues& values, TAppSettings& settings,
                        const TSettingsSaveHooks& hooks);

// The REST API port hint: the port a local session uses, twice.
QString RestApiPortHint(const TAppSettings& settings);

}  // namespace kp
