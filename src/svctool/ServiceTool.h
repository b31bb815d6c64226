// The service tool KestrelpadSvc: carries out the commands of a commands file through the
// service operations, stops at the first failure and writes the answers file.
#pragma once

#include "svctool/CommandsFile.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace kp {

class TServiceControl;

// A service the tool installs from its own table.
struct TKnownService {
  QString serviceName;
  QString binaryPath;
  QString displayName;
  QString description;
  bool notifiesReady = false;     // the program reports its start to the service manager
  bool runsInDataFolder = false;  // its working folder is its data folder
};

class TServiceTool {
 public:
  // A "-sleep" waits at most this long; a negative value does not wait.
  static constexpr int kMaxSleepMs = 60000;

  // Where a run shows and writes what it has to say; the defaults use stderr, stdout and
  // a real sleep.
  struct THooks {
    std::function<void(const QString& text)> showMessage;  // a message box "KestrelpadSvc"
    std::function<void(const QByteArray& bytes)> writeStandardOutput;
    std::function<void(int ms)> sleep;
    // Makes (or finds) the account that a print server installed without one runs as, and
    // gives it the data folder: the account's name, or the error text. The default makes
    // TServiceAccount::kName (TServiceAccount::Prepare).
    std::function<QString(const QString& dataFolder, QString& account)> serviceAccount;
  };

  // programFolder: the tool's own folder, with a trailing separator.
  TServiceTool(TServiceControl& services, QString programFolder, THooks hooks = {});

  // One run; arguments without the program name: commands file, answers file, "-show".
  // The outcome is told only by the answers; the result is always 0.
  int ExecuteServiceCommands(const QStringList& arguments);

  static QString UsageText();
  static QString ProductWebSiteHost();
  // The table entry of a known service, its paths in the program folder.
  static std::optional<TKnownService> FindKnownService(const QString& serviceName,
                                                       const QString& programFolder);
  // Empty when the program of the command line is a file inside the program folder, else the
  // error text.
  static QString CheckBinaryPath(const QString& binaryPath, const QString& programFolder);
  // The data folder a program of the program folder uses when it runs as the account (empty:
  // the tool's own, which is also the service manager's): "ProgramData" in the program folder
  // when that exists, else /var/lib/Kestrelpad26 for root, else below the account's XDG data
  // folder. Empty for an account that does not exist.
  static QString ServiceDataFolder(const QString& userName, const QString& programFolder);

 private:
  // Carries out one command line; false when the run ends here.
  bool ExecuteLine(const QString& line);
  // Stops and removes the services this run created; the answers get a line for each.
  void RollBack();
  void Finish();
  QString TimeStamp() const;

  TServiceControl& services_;
  THooks hooks_;

  // Run state, for the one run.
  QString programFolder_;
  QString commandsPath_;
  QString answersPath_;
  bool showFlag_ = false;
  TCommandsFile commandsFile_;
  QStringList lines_;
  QStringList answers_;
  QStringList fields_;
  QString errorText_;
  QString stateText_;
  QString command_;
  QString serviceName_;
  QString userName_;
  QString password_;
  QString binaryPath_;
  QString displayName_;
  QString description_;
  // The services that this run created: a later failure of the run removes them again, so
  // that a failed install and start leaves nothing half installed.
  QStringList installedByThisRun_;
};

}  // namespace kp
