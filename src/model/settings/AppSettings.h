// The one configuration object of a program run: what config.json stores (language, folders,
// network and proxy, theme, agreement, REST API and print-server options), what the start-up
// learns about the run, and the objects hung on it (folders, user settings, user accounts and
// Windows user, the parsed command line, the start-up request).
#pragma once

#include "foundation/JsonHelpers.h"
#include "foundation/NetParams.h"
#include "foundation/ProxyParams.h"
#include "model/ModelContext.h"
#include "model/requests/APIParams.h"
#include "model/requests/ParsedArgs.h"
#include "model/settings/DataLocations.h"
#include "model/settings/SearchParams.h"
#include "model/settings/ServerMessagesHistory.h"
#include "model/settings/UserSettings.h"
#include "model/users/SystemUser.h"
#include "model/users/Users.h"

#include <QString>
#include <QStringList>

#include <cstdint>

namespace kp {

// True when the entry allows the printer: "regex:" and an expression found anywhere in the
// name, a mask with '*' or '?' that fits the whole name, or the same name; letter case ignored.
// An empty (or blank) entry allows nothing.
bool PrinterNameMatches(const QString& name, const QString& entry);

// The maker's web site when the main configuration names none.
inline const QString kDefaultSiteAddress = QStringLiteral("https://www.kestrelpad.com");

class TAppSettings {
 public:
  TAppSettings();
  TAppSettings(const TAppSettings&) = delete;
  TAppSettings& operator=(const TAppSettings&) = delete;

  // The initial values; also clears the folders, the user settings, the start-up request, the
  // print server's configuration, the user accounts and the Windows user.
  void Clear();

  QString GetFileName() const;  // Data + "config.json"
  bool ConfigFileExists() const;
  bool LegacyConfigExists() const;
  bool SetupIniExists() const;

  // Reads config.json. A file that exists but cannot be read in full is copied aside (the
  // copy named in the log) before anything writes over it. Error text.
  QString LoadFromFile();
  QString FromJSONText(const QString& jsonText);
  QString FromJSONObject(const Json& obj);
  // The compact form (no file keys, no white space; the password only as a digest that lives
  // in this process) or the file form (indented by 4, the password protected).
  QString ToJSONText(bool compact) const;
  bool IsModified() const;
  // Writes config.json when changed (or forced), unless a newer program wrote it. Error text.
  QString SaveToFile(bool force);

  // Read the older config.ini and the installer's setup.ini of the data folder.
  void MigrateFromIni();
  void ReadSetupIni();
  // Moves config.ini to "config.ini_old" so that it is migrated only once; false when it
  // could not be moved.
  bool RetireLegacyConfig() const;

  // Fills the data folders that are empty with their defaults inside the data folder.
  void InitDefaultLocations();
  quint32 GetAPIServerPort() const;
  bool IsPrinterListRestricted() const;
  bool IsPrinterAllowed(const QString& printerName) const;

  // The file of the key that protects secrets in config.json: MachineKeyFileName when set,
  // else "machine.key" in the data folder.
  QString GetMachineKeyFileName() const;
  // The maker's web site that help, support and agreement links go to: NetParams.SiteAddress
  // (JSON network.siteAddress) without a trailing '/', with "https://" in front when it names
  // no scheme; kDefaultSiteAddress while none is configured.
  QString SiteAddress() const;
  // A page of the site: the address followed by the path ("/support").
  QString SitePage(const QString& path) const;

  QString Snapshot;
  TDataLocations Locations;
  quint32 AnsiCodePage = 1252;
  bool IsPortable = false;
  bool IsMainMode = true;
  int LangID = 1033;
  QString LanguageName;
  QString LanguageCode;
  TUsers Users;
  TSystemUser SystemUser;
  int ProgramVersion = 0;
  int MajorVersion = 0;
  QString ProgramVersionText;
  QString VersionYear;
  int StoredVersion = -1;
  std::uint8_t Theme = 2;
  bool IAgreeToTheEULA = false;
  TNetParams NetParams;
  // The shop web service of the Epos Now kind of data source: its base address, whose path ends
  // in "/api/v4", without a trailing '/' (JSON network.eposNowAddress). No host is built in.
  QString EposNowAddress;
  TProxyParams ProxyParams;
  // The search dialog's settings for ordinary searches and for searches by last print date;
  // both read and write the same file.
  TSearchParams SearchParams;
  TSearchParams SearchParamsNumeric;
  int ScreenDPI = 96;
  TServerMessagesHistory ServerMessagesHistory;
  bool UseClipboardInsteadOfHttpForDataExchange = false;
  // Scanned barcodes are GS1 data (JSON interface.gs1BarcodeInput, written only when set): the
  // barcode input takes the group separator and drops the scanner's symbology identifier.
  bool GS1BarcodeInput = false;
  // A machine that serves (JSON isServer, written only when off; also the IsServer key of setup.ini
  // and the legacy config.ini): it checks for updates by itself and for the administrator's
  // shutdown request.
  bool IsServer = true;
  bool RejectRequestsWithEmptyOrInvalidApiKey = false;
  bool LogRequests = false;
  qint32 MaxRequestBodySize = 64 * 1024 * 1024;  // bytes; larger REST request bodies are refused
  bool PortNumberDependsOnTheSessionNumberIfItIsRdp = true;
  TParsedArgs ParsedArgs;
  TAPIParams StartParams;  // the start-up request: launch mode, API server port, ...
  quint32 PrintServerPort = 42104;
  std::uint8_t LogDbTypes = 7;                    // bits: 1 information, 2 warning, 4 error
  double ClearLogDbEntriesDailyAt = 14.0 / 24.0;  // fraction of a day
  quint32 ClearLogDbEntriesOlderThan = 7;         // days
  // Seconds a script may run, except a test run (JSON scripts.timeLimitSeconds); 0: no limit.
  int ScriptTimeLimitSeconds = 60;
  // MiB of memory a JavaScript may take (JSON scripts.heapLimitMiB); 0: no limit.
  int ScriptHeapLimitMiB = 256;
  bool LoadSavedPrintData = true;  // run-time switch, not stored
  QString MachineKeyFileName;
  TUserSettings UserSettings;

 private:
  enum TForm { fmFile, fmSnapshot, fmLog };
  QString BuildJSON(Json& obj, TForm form) const;
  QString FormText(TForm form) const;
  void RewriteOldFolderPaths();
  void TakeSnapshot();

  QString loggedSnapshot_;
  // A stored protected password this account cannot unprotect: written back unchanged while
  // no new password is set, so that the accounts that can read it keep it.
  QString keptProtectedPassword_;
  // The last password protected and its protected form, so an unchanged password is not
  // enciphered anew at every save.
  mutable QString protectedPlain_;
  mutable QString protectedText_;
};

// The settings of the model context (ModelContext.h), owned by the program's context; none
// outside a run. Code that needs only the folders, the user settings, the current user or the
// debug-log check uses the accessors of ModelContext.h.
TAppSettings* AppSettings();

}  // namespace kp
