// One connection of the REST API server: it reads exactly one request, authenticates it, routes
// it through the server's route table (an execution route in the trigger's execution bracket)
// and writes at most one answer, then ends and closes the connection.
#pragma once

#include "foundation/LogSaver.h"
#include "foundation/TcpSocket.h"
#include "printserver/api/APIServerDaemon.h"
#include "printserver/config/PrintServerTriggerKinds.h"
#include "printserver/http/HttpAnswerHead.h"
#include "printserver/http/HttpConnectionLimit.h"
#include "printserver/http/HttpRequestReader.h"

#include <QString>

#include <functional>
#include <memory>

namespace kp {

class TAPIParams;
class TUser;
struct TPrintResult;

// The answer types of SendAnswer; an empty type is an untyped answer (200, the caller's content
// type).
inline constexpr char kAnswerOK[] = "OK";                         // 200, or 204 without a body
inline constexpr char kAnswerError[] = "ERROR";                   // 400
inline constexpr char kAnswerAuthError[] = "API_KEY_AUTH_ERROR";  // 401
inline constexpr char kAnswerAccessDenied[] = "API_KEY_ACCESS_DENIED_ERROR";  // 403

class TTCPHttpThrd {
 public:
  // A connection over an accepted handle; the configuration is a copy of the server's trigger.
  // It counts among the server's connections, and among those of its peer (the address, empty
  // for the loopback), until it is freed.
  TTCPHttpThrd(int hsock, const QString& peer, std::shared_ptr<TAPIServerShared> owner,
               const TPrintServerTrigger_APIServer& trigger);
  // A connection without a socket (the clipboard exchange): a fresh default configuration, and
  // its one answer handed to the writer, with whether it is an error (status 400 or above).
  using TAnswerWriter = std::function<void(const QString& answer, bool isError)>;
  TTCPHttpThrd(std::shared_ptr<TAPIServerShared> owner, TAnswerWriter answerWriter);
  ~TTCPHttpThrd();
  TTCPHttpThrd(const TTCPHttpThrd&) = delete;
  TTCPHttpThrd& operator=(const TTCPHttpThrd&) = delete;

  // Runs the connection on a thread of its own (an idle one of an ended connection, or a new
  // one), which frees it at its end.
  static void Start(std::unique_ptr<TTCPHttpThrd> connection);

  void Execute();
  // Routes one request; the error text, empty when it was answered or needs no answer.
  QString ProcessHttpRequest(const QString& method, const QString& uri, TAPIParams& APIParams,
                             const QString& host, int timeout, qint64 size,
                             const QString& InputDataStr);

  // Writes one answer; "Sock error: N" when writing it failed. A second answer of the same
  // request is dropped.
  QString SendAnswer(const QString& Answer, const QString& AnswerType,
                     const QString& ContentType = QString());
  QString SendAPIPage();
  QString SendFile(const QString& fileName);
  // The answer of a print or preview run: its report, the failure, or the reference of the
  // file it wrote (with the error of a step after the print that failed). Parser messages lose
  // what they quote of a file.
  QString AnswerPrintResult(const TPrintResult& result, TAPIParams& params);
  // A print of the request on the server's print worker, under the API critical section,
  // answered as above once its print history rows are on the disk (or the answer says they
  // are not).
  QString RunPrint(TAPIParams& params, TUser* user);
  bool SaveLog(const QString& Txt, TLogMsgType MsgType) const;
  // "API::version:N", which begins the connection's log lines.
  QString Prefix() const;

  std::shared_ptr<TAPIServerShared> Owner;
  int version = 0;
  QString apiKey;
  QString ContentType;
  QString uri;
  int Encoding = 65001;
  std::unique_ptr<TPrintServerTrigger_APIServer> TriggerConfig;

 private:
  // "API::version:N" and the text, at the level, when the trigger logs requests.
  void LogStep(const QString& text, TLogMsgType level = lmtInfo) const;
  // The user the request runs for, or the answer that refused it (empty user).
  TUser* Authenticate(QString& refusal, QString& refusalType) const;
  // The head of every answer: the CORS lines, the Date and Server lines.
  THttpAnswerHead HeadOf(int status, const QString& contentType, qint64 length) const;

  THttpConnectionLimit::TSlot slot_;  // first made, last freed: the socket closes before it
  std::unique_ptr<TTcpConnection> sock_;
  THttpRequest request_;
  TAnswerWriter answerWriter_;  // without a socket only
  bool answered_ = false;
  QString host_;
};

}  // namespace kp
