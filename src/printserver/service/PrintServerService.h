// The print server's service: its start (two attempts), its main loop and its stop, and the
// trigger threads it runs from printserver_config.json.
#pragma once

#include "printserver/config/PrintServerParams.h"
#include "printserver/log/PrintServerLogDb.h"
#include "printserver/service/PrintServerControl.h"
#include "printserver/service/PrintServerHost.h"
#include "printserver/triggers/PrintServerTriggerDaemon.h"

#include <QString>

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace kp {

class TPrintServerService {
 public:
  // The host makes the program context; each start makes the core objects in it anew.
  explicit TPrintServerService(TPrintServerHost host);
  ~TPrintServerService();
  TPrintServerService(const TPrintServerService&) = delete;
  TPrintServerService& operator=(const TPrintServerService&) = delete;

  // InitServer; after a failure the error is logged and written to printserver_lastError.log,
  // the server stopped, and after retryWaitMs one more attempt made. Whether it runs.
  bool Start(int retryWaitMs = 10000);
  // The main loop until stopRequested(waitMs) says so: the control socket on 127.0.0.1, the
  // configuration watch, the log database's commit and its daily clean-up. False when the
  // control socket could not listen (its error is logged).
  // A readable stopFd ends the pause of a pass at once.
  bool Execute(const std::function<bool(int waitMs)>& stopRequested, int stopFd = -1);
  // StopServer: triggers, log database, ExitProgram.
  void Stop();

  QString InitServer();
  void StopServer();
  // With none, every enabled trigger that is not working; else that trigger, enabled or not.
  void StartTriggers(TPrintServerTrigger* only = nullptr);
  void StopTriggers(const TPrintServerTrigger* only = nullptr);
  // The running thread's copy of the configured trigger (same type and port or path); none.
  TPrintServerTrigger* FindRunningTrigger(const TPrintServerTrigger& trigger) const;
  bool IsTriggerWorking(const TPrintServerTrigger& trigger) const {
    return FindRunningTrigger(trigger) != nullptr;
  }
  // From printserver_config.json (text empty) or the JSON text; starts and stops nothing.
  QString ReloadConfig(const QString& text);
  void SaveLastError(const QString& text) const;

  // The running configuration, installed in PrintServerContext while the server runs.
  TPrintServerParams& Params() { return params_; }

  int checkConfigFileInterval = 10000;  // ms
  int commitLogDbInterval = 5000;       // ms

 private:
  // The control routes work on the configuration, the triggers, the log database and the
  // watch's times, under controlLock_.
  friend class TPrintServerControl;

  void WriteLogEntry(TPrintServerTrigger& trigger, const QString& text, int priority);
  void CommitLogDb();
  // Once during the configured minute of each day.
  void ClearLogDbDaily();

  TPrintServerHost host_;
  TPrintServerParams params_;
  bool running_ = false;  // between a successful InitServer and StopServer
  bool readyNotified_ = false;
  std::vector<std::unique_ptr<TPrintServerTriggerDaemon>> triggerDaemons_;
  std::unique_ptr<TPrintServerLogDb> logDb_;
  // Guards what the control routes and the main loop's steps both use (the configuration, the
  // trigger threads, the log database, the watch's times); taken before the program-wide
  // critical section.
  std::mutex controlLock_;
  TPrintServerControl control_{*this};
  qint64 oldConfigFileTime_ = 0;    // ms since the epoch of the file's last write
  qint64 lastCheckConfigFile_ = 0;  // ms since the epoch
  bool logDbWasCleared_ = false;
  int clearAtHour_ = 14;
  int clearAtMinute_ = 0;
  QString logFolder_;
};

}  // namespace kp
