// The state one pass of the program shares between its first stage, its core objects, its run
// mode and its exit; and the routines that tell the person (or the calling script) about it.
#pragma once

#include <QString>

namespace kp {

// What the first stage does differently in each program (StartUp.h, SingleInstance.h); what the
// core objects do differently is the program's profile (ProgramProfile.h).
struct TProgramStart {
  // In the log folder.
  const char* LogFileName;
  // Only one instance of the program runs at a time for a user.
  bool SingleInstance = true;
  // Nobody is asked at the first start: no language question (English), and the agreement must
  // have been accepted in config.json.
  bool AsksNothing = false;
  // The start banner names the screen (a service has none to speak of).
  bool LogsScreen = true;
};

inline constexpr TProgramStart kDesignerStart{.LogFileName = "log.log"};
inline constexpr TProgramStart kPrintServerStart{.LogFileName = "printserver_log.log",
                                                 .SingleInstance = false,
                                                 .AsksNothing = true,
                                                 .LogsScreen = false};

// Owned by the pass's program context (CoreObjects.h); a new pass starts with a new one.
struct TRunState {
  // Why the pass ends: empty for a normal end, "0" for an end the user chose, one of the
  // post-exit operation names, "LogonCanceledByUser", or an error text.
  QString ExitCodeText;
  bool RestartRequested = false;
  // Set by the single-instance check when another instance runs; RunningInstanceKind is
  // "apiserver" when that instance is the desktop print server.
  bool InstanceConflict = false;
  QString RunningInstanceKind;
  // True when the pass ended with a failure that the exit code must report (a mode's error
  // that was shown to the user and left ExitCodeText empty).
  bool PassFailed = false;
  // "Kestrelpad_" + VersionYear + "_setup.exe".
  QString SetupFileName;
  QString MachineId;
  // The log folder, kept beyond the settings object for the writer of fatal.log.
  QString LogFolder;
};

// The maker's web site of the settings (TAppSettings::SiteAddress): "siteAddress" of "network"
// in the main configuration, else the built-in one.
QString SiteAddress();
// A page of that site, such as "/help".
QString SitePage(const QString& path);

// True when no person can answer a question (no window implementation runs).
bool IsUnattended();
// Shows an information or error text to a person: the message dialog, and on standard error
// when the run is unattended so that a calling script sees it.
void ReportToConsole(const QString& text);

inline constexpr char kExitZero[] = "0";
inline constexpr char kLogonCanceledByUser[] = "LogonCanceledByUser";
inline constexpr char kMandatoryUpdate[] = "MandatoryUpdate";

}  // namespace kp
