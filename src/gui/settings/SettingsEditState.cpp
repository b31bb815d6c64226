/*
 * Moves settings between the live settings objects and TSettingsValues, a plain copy that a window
 * can edit and throw away. LoadSettingsValues fills the copy, turning stored forms into control
 * forms such as list indexes, joined lines and minutes. SaveSettingsValues goes the other way: it
 * compares each restart-relevant value with the stored one before overwriting it, calls the hooks
 * in between, then saves both settings objects. The remaining functions answer questions about
 * section titles, user rights, log sets and the port hint without changing anything.
 */
#include "gui/settings/SettingsEditState.h"

#include "foundation/CodePages.h"
#include "foundation/LangConst.h"
#include "foundation/LogSaver.h"
#include "model/data/DataPrintHelpers.h"
#include "model/data/FieldTypes.h"
#include "model/settings/AppSettings.h"
#include "model/users/User.h"

#include <cmath>

namespace kp {

QString SettingsSectionText(int row) {
  static const char* const texts[kSettingsSectionCount] = {
      "Data location", "Interface", "Print",    "Label print data",
      "Export",        "Other",     "REST API", "Print Server (Service)"};
  return row >= 0 && row < kSettingsSectionCount ? QString::fromLatin1(texts[row]) : QString();
}

// Rows fall into three groups: open to everyone, open with the print role, and the default, which
// demands all rights. A section added to the enum without a case here lands in the default and
// stays closed to restricted users.
bool SettingsSectionEnabled(int row, const TUser* user) {
  if (!user) return true;
  const bool all = user->HasRole(urAllRights);
  switch (row) {
    case ssInterface:
    case ssPrint:
    case ssPrintServer:
      return true;
    case ssExport:
      return all || user->HasRole(urPrint);
    default:
      return all;
  }
}

// Set 6 gives item 1. Set 5 is not in the table and gives -1, which shows no selection and makes
// saving leave the stored set alone.
int LogDbTypesItem(std::uint8_t set) {
  for (int i = 0; i < int(std::size(kLogDbTypeSets)); ++i)
    if (kLogDbTypeSets[i] == set) return i;
  return -1;
}

TSettingsValues LoadSettingsValues(const TAppSettings& settings) {
  const TFolderLocations& f = settings.Locations.Folders;
  const TUserSettings& u = settings.UserSettings;
  TSettingsValues v;
  v.labels = f.Labels;
  v.printData = f.PrintData;
  v.printSettings = f.PrintSettings;
  v.catalogs = f.Catalogs;
  v.printHistory = f.PrintHistory;
  v.users = f.Users;
  v.userSettings = f.UserSettings;
  v.unitOfLength = u.UnitOfLengthClass.UnitOfLength();
  v.theme = settings.Theme;
  v.useTabInTables = u.UseTabInTables;
  v.printerLanguageEncoding = u.PrinterLanguageEncoding;
  v.logPrintJobs = u.LogPrintJobsToTheJournal;
  v.allowedPrinters = u.AllowedPrinters.join(u'\n');
  v.savePrintData = u.SaveDataToPrint;
  v.eachLabelHasItsOwnPrintData = u.UseDifferentPrintDataForEachTemplate;
  v.savePrintDataToHistory = u.SavePrintDataToHistory;
  v.exportEncoding = EncodingToStr(int(u.ExportSettings.Encoding()), false);
  v.exportRowType = u.ExportSettings.ExportRowsType();
  v.autoUpdate = u.AutoUpdateEnabled;
  v.sendUsageInfo = u.SendUsageInfo;
  v.logLevel = u.LogLevel;
  v.rejectRequestsWithEmptyOrInvalidApiKey = settings.RejectRequestsWithEmptyOrInvalidApiKey;
  v.logRequests = settings.LogRequests;
  v.portNumberDependsOnTheSessionNumberIfItIsRdp =
      settings.PortNumberDependsOnTheSessionNumberIfItIsRdp;
  v.printServerPort = settings.PrintServerPort;
  // The stored time is a fraction of a day. Rounding matters because 14:00 is 0.58333..., which
  // may come out just under 840 minutes and would be cut to 839. The remainder turns 1440, reached
  // by rounding a time just before midnight, into 0.
  v.clearLogDbEntriesDailyAtMinutes =
      int(std::lround(settings.ClearLogDbEntriesDailyAt * 24 * 60)) % (24 * 60);
  v.clearLogDbEntriesOlderThan = settings.ClearLogDbEntriesOlderThan;
  v.logDbTypesItem = LogDbTypesItem(settings.LogDbTypes);
  return v;
}

bool SaveSettingsValues(const TSettingsValues& v, TAppSettings& settings,
                        const TSettingsSaveHooks& hooks) {
  AddToLog(QStringLiteral("Settings window: Saving settings..."));
  bool needToRestart = false;
  TFolderLocations& f = settings.Locations.Folders;
  TUserSettings& u = settings.UserSettings;
  f.Labels = v.labels.trimmed();
  f.PrintData = v.printData.trimmed();
  f.PrintSettings = v.printSettings.trimmed();
  f.Catalogs = v.catalogs.trimmed();
  f.PrintHistory = v.printHistory.trimmed();
  f.Users = v.users.trimmed();
  f.UserSettings = v.userSettings.trimmed();

  u.AutoUpdateEnabled = v.autoUpdate;
  const TLogLevel level = v.logLevel == llDebug ? llDebug : llNormal;
  if (level != u.LogLevel)
    AddToLog(QStringLiteral("Log level changed to ") + QString::number(v.logLevel));
  u.LogLevel = level;
  u.SendUsageInfo = v.sendUsageInfo;
  u.SaveDataToPrint = v.savePrintData;

  // A code page of 0 or less is no encoding: it reads as the ANSI code page.
  const int encoding = StrToEncoding(v.exportEncoding);
  u.ExportSettings.SetEncoding(std::uint32_t(encoding > 0 ? encoding : kAnsiCodePage));
  if (v.exportRowType >= ertAll && v.exportRowType <= ertHighlighted)
    u.ExportSettings.SetExportRowsType(TExportRowsType(v.exportRowType));

  // An index outside the enum keeps the stored unit. The hook runs after the new unit is set, so
  // windows that read the unit while being told of the change get the new one.
  if (v.unitOfLength >= uolMM && v.unitOfLength <= uolCM &&
      v.unitOfLength != u.UnitOfLengthClass.UnitOfLength()) {
    u.UnitOfLengthClass.SetUnitOfLength(TUnitOfLength(v.unitOfLength));
    if (hooks.unitOfLengthChanged) hooks.unitOfLengthChanged();
  }
  if (v.theme >= 0 && v.theme <= 3 && v.theme != settings.Theme) {
    settings.Theme = std::uint8_t(v.theme);
    needToRestart = true;
  }
  u.PrinterLanguageEncoding = v.printerLanguageEncoding;

  QStringList printers = v.allowedPrinters.split(u'\n');
  RemoveEmptyAndDuplicateLines(printers);
  u.AllowedPrinters = printers;

  u.UseTabInTables = v.useTabInTables;
  settings.RejectRequestsWithEmptyOrInvalidApiKey = v.rejectRequestsWithEmptyOrInvalidApiKey;
  settings.LogRequests = v.logRequests;
  // This comparison has to come before the assignment below, which would make both sides equal.
  // The change asks for a restart only when the program runs as the desktop print server.
  if (v.portNumberDependsOnTheSessionNumberIfItIsRdp !=
          settings.PortNumberDependsOnTheSessionNumberIfItIsRdp &&
      hooks.runsAsDesktopPrintServer)
    needToRestart = true;
  settings.PortNumberDependsOnTheSessionNumberIfItIsRdp =
      v.portNumberDependsOnTheSessionNumberIfItIsRdp;

  settings.PrintServerPort = v.printServerPort;
  // The reverse of the loading step: 840 minutes become 840 / 1440 = 0.58333 of a day.
  settings.ClearLogDbEntriesDailyAt = double(v.clearLogDbEntriesDailyAtMinutes) / (24 * 60);
  settings.ClearLogDbEntriesOlderThan = v.clearLogDbEntriesOlderThan;
  if (v.logDbTypesItem >= 0 && v.logDbTypesItem < int(std::size(kLogDbTypeSets)))
    settings.LogDbTypes = kLogDbTypeSets[v.logDbTypesItem];

  u.LogPrintJobsToTheJournal = v.logPrintJobs;
  u.SavePrintDataToHistory = v.savePrintDataToHistory;

  // The hook runs while the old flag is still stored, so open labels are offered for saving before
  // the program's setting changes. Moving the assignment above it would break that order.
  if (v.eachLabelHasItsOwnPrintData != u.UseDifferentPrintDataForEachTemplate) {
    needToRestart = true;
    if (hooks.saveOpenLabels) hooks.saveOpenLabels();
  }
  u.UseDifferentPrintDataForEachTemplate = v.eachLabelHasItsOwnPrintData;

  // The two files are saved independently: when the first fails, the second is still tried, and
  // neither failure changes the returned restart flag.
  if (const QString error = settings.SaveToFile(false); !error.isEmpty())
    AddToLog(QStringLiteral("Settings window: ") + error, lmtError);
  if (const QString error = u.SaveToFile(false); !error.isEmpty())
    AddToLog(QStringLiteral("Settings window: ") + error, lmtError);
  AddToLog(QStringLiteral("Settings window: Settings saved."));
  return needToRestart;
}

// A negative start parameter means no port was given, and 42103 is shown instead. The message text
// holds its line breaks as the written characters \r\n, not as control characters, so they are
// replaced here.
QString RestApiPortHint(const TAppSettings& settings) {
  const QString port = settings.StartParams.APIServerPort >= 0
                           ? QString::number(settings.StartParams.APIServerPort)
                           : QStringLiteral("42103");
  QString text = FormatLangConst(QStringLiteral("cMsg495"), {port, port});
  text.replace(QStringLiteral("\\r\\n"), QStringLiteral("\n"));
  return text;
}

}  // namespace kp
