// The print server's service: its start (two attempts), its main loop and its stop, and the
// trigger threads it runs from printserver_config.json.
#pragma once

#include "printserver/config/PrintServerParams.h"
#include "printserver/http/HttpConnectionLimit.h"
#include "printserver/http/HttpListener.h"
#include "printserver/log/PrintServerLogDb.h"
#include "printserver/service/PrintServerHost.h"
#include "printserver/triggers/PrintServerTriggerDaemon.h"

#include <QString>

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace kp {

// The header that every control request carries with the text of the control token file.
inline constexpr char kControlTokenHeader[] = "X-Control-Token";
// The control connections served at once; more wait in the accept queue.
inline constexpr int kMaxControlConnections = 16;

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
  // "printserver_control.token" in the data folder: the token a control request must carry,
  // written anew at every start, readable by the service's user and group only.
  static QString ControlTokenFileName();

  // One control connection on a thread of its own: read, routed, answered and closed.
  void StartControlConnection(int handle);
  void HandleControlConnection(int handle);
  // The /triggers document, indented by 4.
  QString TriggersToJSON() const;

  // The running configuration, installed in PrintServerContext while the server runs.
  TPrintServerParams& Params() { return params_; }

  int checkConfigFileInterval = 10000;  // ms
  int commitLogDbInterval = 5000;       // ms

 private:
  struct TControlRequest;
  struct TControlRoute;
  static const TControlRoute kControlRoutes[];

  void WriteLogEntry(TPrintServerTrigger& trigger, const QString& text, int priority);
  void CommitLogDb();
  QString WriteControlToken();
  // The route of the request; none for an unknown path (no answer) or a method the route does
  // not take (answered 405 when the route changes the server).
  const TControlRoute* FindControlRoute(TControlRequest& request);
  // The body of a route that reads one; false when the connection ends without an answer.
  bool ReadControlBody(TControlRequest& request);
  bool ControlTest(TControlRequest& request);
  bool ControlReload(TControlRequest& request);
  bool ControlGetConfig(TControlRequest& request);
  bool ControlPostConfig(TControlRequest& request);
  bool ControlTriggers(TControlRequest& request);
  bool ControlTriggerStart(TControlRequest& request);
  bool ControlTriggerStop(TControlRequest& request);
  bool ControlTriggerClearStat(TControlRequest& request);
  bool ControlLog(TControlRequest& request);
  bool ControlLogClear(TControlRequest& request);
  bool ControlLogVacuum(TControlRequest& request);
  QString SendControlAnswer(TControlRequest& request, int status, const QString& body,
                            const QString& contentType);
  // The trigger of a start, stop or clearStat route, logged; none with the error.
  TPrintServerTrigger* IndexedTrigger(TControlRequest& request);
  // The configured trigger of the index text; none with the error.
  TPrintServerTrigger* TriggerOfIndex(const QString& text, QString& error) const;
  // Saves the configuration that a control request is about to make the running one (before
  // anything changes), noting the file's time so that the watch does not read it again. False
  // with the request's error (500) when it could not be saved.
  bool SaveConfigFirst(const TPrintServerParams& params, TControlRequest& request);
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
  THttpConnectionLimit controlConnections_{kMaxControlConnections};
  THttpListener control_{&controlConnections_};
  qint64 oldConfigFileTime_ = 0;    // ms since the epoch of the file's last write
  qint64 lastCheckConfigFile_ = 0;  // ms since the epoch
  QString controlToken_;
  TLogDbQuery logDbReadParams_;  // the filters of the last /log request
  bool logDbWasCleared_ = false;
  int clearAtHour_ = 14;
  int clearAtMinute_ = 0;
  QString logFolder_;
};

}  // namespace kp
