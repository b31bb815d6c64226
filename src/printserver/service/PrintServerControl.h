// The print server's control interface on 127.0.0.1: its port and token file, and one request per
// connection, each on a thread of its own within its own deadlines; a route runs under the
// service's control lock, between the steps of the service's main loop.
#pragma once

#include "printserver/http/HttpConnectionLimit.h"
#include "printserver/http/HttpListener.h"
#include "printserver/log/PrintServerLogDb.h"

#include <QString>

namespace kp {

class TPrintServerParams;
class TPrintServerService;
class TPrintServerTrigger;

// The header that every control request carries with the text of the control token file.
inline constexpr char kControlTokenHeader[] = "X-Control-Token";
// The control connections served at once; more wait in the accept queue.
inline constexpr int kMaxControlConnections = 16;

class TPrintServerControl {
 public:
  // The routes work on the service's configuration, triggers and log database.
  explicit TPrintServerControl(TPrintServerService& service) : service_(service) {}
  TPrintServerControl(const TPrintServerControl&) = delete;
  TPrintServerControl& operator=(const TPrintServerControl&) = delete;

  // "printserver_control.token" in the data folder: the token a control request must carry,
  // written anew at every start, readable by the service's user and group only.
  static QString ControlTokenFileName();
  // A new token into the token file; the error text (then there is no token).
  QString WriteControlToken();
  // Removes the token file when a token was written, and forgets the token.
  void RemoveControlToken();

  // The control port on 127.0.0.1, as TTcpListener::Listen.
  QString Listen(quint16 port, int& errorCode);
  // The next connection, as THttpListener::Next.
  int Next(int waitMs, int wakeFd);
  // Closes the port and waits until every control connection has ended.
  void Close();

  // One control connection on a thread of its own: read, routed, answered and closed.
  void StartControlConnection(int handle);
  void HandleControlConnection(int handle);
  // The /triggers document, indented by 4.
  QString TriggersToJSON() const;

 private:
  struct TControlRequest;
  struct TControlRoute;
  static const TControlRoute kControlRoutes[];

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
  // anything changes), noting the file's time so that the service's watch does not read it
  // again. False with the request's error (500) when it could not be saved.
  bool SaveConfigFirst(const TPrintServerParams& params, TControlRequest& request);

  TPrintServerService& service_;
  THttpConnectionLimit connections_{kMaxControlConnections};
  THttpListener listener_{&connections_};
  QString token_;
  TLogDbQuery logDbReadParams_;  // the filters of the last /log request
};

}  // namespace kp
