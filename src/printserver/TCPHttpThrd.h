// One connection of the REST API server: it reads exactly one request, routes it and writes at
// most one answer, then ends and closes the connection.
#pragma once

#include "foundation/LogSaver.h"
#include "foundation/TcpSocket.h"
#include "model/printserver/PrintServerTriggerKinds.h"
#include "printserver/APIServerDaemon.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>

namespace kp {

class TAPIParams;
class TUser;

class TTCPHttpThrd {
 public:
  // A connection over an accepted handle; the configuration is a copy of the server's trigger.
  TTCPHttpThrd(int hsock, std::shared_ptr<TAPIServerShared> owner,
               const TPrintServerTrigger_APIServer& trigger);
  // Lowers the server's connection count; closing the socket ends the connection.
  ~TTCPHttpThrd();
  TTCPHttpThrd(const TTCPHttpThrd&) = delete;
  TTCPHttpThrd& operator=(const TTCPHttpThrd&) = delete;

  // Runs the connection on a thread of its own, which frees it at its end.
  static void Start(std::unique_ptr<TTCPHttpThrd> connection);

  void Execute();
  // Routes one request; the error text, empty when it was answered or needs no answer.
  QString ProcessHttpRequest(const QString& method, const QString& uri, TAPIParams& APIParams,
                             const QString& host, int timeout, qint64 size,
                             const QString& InputDataStr);

  // Writes one answer; "Sock error: N" when writing the header block failed. A second answer
  // of the same request is dropped.
  QString SendAnswer(const QString& Answer, const QString& AnswerType,
                     const QString& ContentType = QString());
  QString SendAPIPage();
  QString SendFile(const QString& fileName);
  void AddCORSHeaders();
  bool SaveLog(const QString& Txt, TLogMsgType MsgType) const;

  std::shared_ptr<TAPIServerShared> Owner;
  std::unique_ptr<TTcpConnection> Sock;
  int version = 0;
  QString apiKey;
  bool hasApiKey = false;
  bool hasOrigin = false;  // the request carries an Origin header (it comes from a web page)
  QStringList Headers;
  QString ContentType;
  bool close = false;
  QString method;
  QString uri;
  QString protocol;
  int Encoding = 65001;
  std::unique_ptr<TPrintServerTrigger_APIServer> TriggerConfig;

 private:
  // "API::version:N" and the text, at the level, when the trigger logs requests.
  void LogStep(const QString& text, TLogMsgType level = lmtInfo) const;
  QString Prefix() const;
  // The status line and header block of an answer in Headers; false on a socket error.
  bool WriteHead(int status);
  QString SocketErrorText() const;
  // The user the request runs for, or the answer that refused it (empty user).
  TUser* Authenticate(QString& refusal, QString& refusalType) const;
  QString RunPrint(TAPIParams& params, const QString& path);
  QString AnswerLabels(TAPIParams& params);
  QString AnswerLabel(const QString& location);

  TUser* requestUser_ = nullptr;
  bool answered_ = false;
  QString host_;
};

// The Date header's form: "Thu, 7 Jan 2027 09:05:01 +0100", local time.
QString HttpDateText(const QDateTime& time);

}  // namespace kp
