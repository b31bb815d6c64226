// The service manager layer: what a back end (systemd units or the pid-file supervisor) does with
// the services of the local machine, and the choice of the back end that runs here.
#pragma once

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace kp {

// Service states, numbered as callers report them.
enum TServiceState : int {
  ssStopped = 1,
  ssStartPending = 2,
  ssStopPending = 3,
  ssRunning = 4,
  ssContinuePending = 5,
  ssPausePending = 6,
  ssPaused = 7
};

struct TServiceStatus {
  int currentState = ssStopped;
  int exitCode = 0;        // exit code of the service's program when the back end knows it
  quint32 checkPoint = 0;  // grows while a pending operation makes progress
  quint32 waitHintMs = 0;  // how long a pending operation may go without progress
};

// The outcomes that callers tell apart; every other failure is sekOther with its text.
enum TServiceErrorKind {
  sekNone,
  sekDoesNotExist,
  sekExists,
  sekAlreadyRunning,
  sekNotActive,
  sekMarkedForDelete,
  sekOther
};

struct TServiceError {
  TServiceErrorKind kind = sekNone;
  QString text;

  bool IsOk() const { return kind == sekNone; }
  // The kind with its standard text.
  static TServiceError Of(TServiceErrorKind kind);
  static TServiceError Other(const QString& text) { return {sekOther, text}; }
};

inline const QString kServiceDoesNotExistText =
    QStringLiteral("The specified service does not exist as an installed service.");
inline const QString kServiceExistsText = QStringLiteral("The specified service already exists.");
inline const QString kServiceAlreadyRunningText =
    QStringLiteral("An instance of the service is already running.");
inline const QString kServiceNotActiveText = QStringLiteral("The service has not been started.");
inline const QString kServiceMarkedForDeleteText =
    QStringLiteral("The specified service has been marked for deletion.");
inline const QString kInvalidServiceNameText =
    QStringLiteral("The specified service name is invalid.");
inline const QString kInvalidServiceAccountText = QStringLiteral(
    "The account name is invalid or does not exist, or the password is invalid for the account "
    "name specified.");

struct TServiceConfig {
  QString serviceName;  // the key name, not the display name
  QString displayName;
  QString description;
  QString binaryPath;  // command line of the service: program, then arguments
  QString userName;    // empty: the account the service manager itself runs as
  // Accepted for the account; no back end needs or keeps it (root switches users without one).
  QString password;
  // Failure actions: after each failure the next delay, then a restart; the count never resets.
  std::vector<int> restartDelaysMs;
  // The program tells the service manager when its start has succeeded and when it begins to
  // stop (NotifyServiceManager); its start is done only then. Back ends that have no such
  // channel count the started program as running.
  bool notifiesReady = false;
  // The folder the program runs in; empty for "/". A missing folder fails no start: the
  // program may make it on its first run.
  QString workingDirectory;
  // The program gets no new privileges, a private /tmp, and writes only below readWritePaths
  // (the rest of the file system is read-only to it), where the back end can confine it.
  bool hardened = false;
  QStringList readWritePaths;  // absolute folders; a missing one fails no start
};

// One back end. Every call stands alone: nothing is kept open between calls.
class IServiceManager {
 public:
  virtual ~IServiceManager() = default;

  // Whether the service exists (ok), is missing, or is marked for deletion.
  virtual TServiceError Open(const QString& serviceName) = 0;
  // sekExists leaves an existing service as it is.
  virtual TServiceError Create(const TServiceConfig& config) = 0;
  // A running service is only marked for deletion; it goes when it stops.
  virtual TServiceError Delete(const QString& serviceName) = 0;
  // Starts the program; sekAlreadyRunning when it runs.
  virtual TServiceError Start(const QString& serviceName) = 0;
  // Asks the service to stop (SIGTERM); sekNotActive when it does not run.
  virtual TServiceError Stop(const QString& serviceName) = 0;
  virtual TServiceError QueryStatus(const QString& serviceName, TServiceStatus& status) = 0;
};

// Letters, digits and "_-.@", not beginning with "." or "-": names become file names and
// command arguments.
bool IsValidServiceName(const QString& serviceName);

// Splits a service command line at blanks; double quotes group and are dropped.
QStringList SplitServiceCommandLine(const QString& commandLine);

// True when systemd runs this machine.
bool IsSystemdRunning();

// The systemd back end when systemd runs the machine, else the supervisor in its default folder.
std::unique_ptr<IServiceManager> CreateServiceManager();

}  // namespace kp
