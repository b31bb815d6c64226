/*
 * Serves one API request per connection: reads it, checks key and rights, runs the route's handler
 * and writes one answer. Start hands a connection to a thread pool of the process, where Execute
 * reads the request line and headers and ProcessHttpRequest does the rest, the body included. A
 * returned text is an error still to be reported, an empty one means done; answered_ lets only the
 * first answer out, so an error returned after an answer is not sent. A connection built with an
 * answer writer has no socket, and its owner calls ProcessHttpRequest directly.
 */
#include "printserver/api/TCPHttpThrd.h"

#include "foundation/CodePages.h"
#include "foundation/Exceptions.h"
#include "foundation/FileUtils.h"
#include "foundation/JsonHelpers.h"
#include "model/ModelContext.h"
#include "model/requests/APIParams.h"
#include "model/settings/AppSettings.h"
#include "model/users/AccessRights.h"
#include "model/users/Users.h"
#include "print/job/PrintHelper.h"
#include "print/job/PrintLogDatabase.h"
#include "print/job/PrintResult.h"
#include "printserver/api/APIRoutes.h"
#include "printserver/http/HttpSecurity.h"
#include "printserver/http/HttpText.h"
#include "printserver/triggers/TriggerRunner.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace kp {

namespace {

constexpr THttpLimits kApiLimits{};

const char* const kServerName = "Kestrelpad API server";

struct TAnswerKind {
  int status;
  const char* contentType;  // nullptr: the caller's, unchanged
  int logLevel;             // -1: no line
};

// The type is compared in upper case, so the caller's spelling does not matter. An empty OK answer
// becomes 204 and is not logged; a type that is none of the four gives 200 with the caller's own
// content type.
TAnswerKind AnswerKindOf(const QString& type, bool emptyAnswer) {
  const QString t = type.toUpper();
  if (t == QLatin1String(kAnswerError)) return {400, "text/plain", lmtError};
  if (t == QLatin1String(kAnswerAuthError)) return {401, "text/plain", lmtError};
  if (t == QLatin1String(kAnswerAccessDenied)) return {403, "text/plain", lmtError};
  if (t == QLatin1String(kAnswerOK))
    return emptyAnswer ? TAnswerKind{204, "text/plain", -1}
                       : TAnswerKind{200, "text/plain", lmtInfo};
  return {200, nullptr, lmtInfo};
}

bool HasAnyRole(const TUser& user, TUserRole role) {
  return user.HasRole(urAllRights) || user.HasRole(role);
}

// An error text as an answer may carry it. The JSON parser's message quotes the token it read
// last, and for a file that the caller could not read itself (a root-only file named as the
// label or the print data) that is the file's content: a label says that it is not a label,
// other messages lose the quote.
QString AnswerableError(const QString& error) {
  static const QRegularExpression labelParse(
      QStringLiteral("Error parsing JSON: (?:(line \\d+, column \\d+))?[^\\r\\n]*"));
  // The quoted token may itself contain quotes, so the greedy match runs to the last one that
  // stands before "; expected" or the end of a line. The multiline option makes $ match at each
  // line's end.
  static const QRegularExpression lastRead(QStringLiteral("; last read: '.*'(?=; expected|$)"),
                                           QRegularExpression::MultilineOption);
  QString text = error;
  text.replace(lastRead, QString());
  const QRegularExpressionMatch parse = labelParse.match(text);
  if (parse.hasMatch())
    text.replace(parse.capturedStart(), parse.capturedLength(),
                 parse.captured(1).isEmpty()
                     ? QStringLiteral("The file is not a label: it does not read as JSON.")
                     : QStringLiteral("The file is not a label: it does not read as JSON (%1).")
                           .arg(parse.captured(1)));
  return text;
}

// Works on a copy, so that the caller can still log the full messages. Both places that carry
// error texts are covered: the error outside the jobs and that of each job.
TPrintResult WithoutFileContent(const TPrintResult& result) {
  TPrintResult answerable = result;
  answerable.NonPrintJobError = AnswerableError(result.NonPrintJobError);
  for (TPrintJobResult& job : answerable.PrintJobs) job.ErrS = AnswerableError(job.ErrS);
  return answerable;
}

// The threads connections run on. A thread stays when its connection ends and takes the next
// one, so that a server under load starts no thread per request; there are never more than the
// most connections that ran at once.
class TConnectionThreads {
 public:
  // The pool of the process. It is never freed: idle threads wait on it until the process ends.
  static TConnectionThreads& Instance() {
    static TConnectionThreads* const pool = new TConnectionThreads();
    return *pool;
  }

  void Run(std::function<void()> work) {
    bool start = false;
    {
      const std::lock_guard<std::mutex> hold(lock_);
      queue_.push_back(std::move(work));
      // idle_ still counts threads that were woken but have not yet taken their work, so it is
      // compared with the whole queue. With one idle thread and two queued connections a new
      // thread starts; a mere test for an idle thread would leave the second connection waiting
      // behind the first.
      start = idle_ < queue_.size();
    }
    if (start)
      std::thread([this] { Loop(); }).detach();
    else
      wake_.notify_one();
  }

 private:
  void Loop() {
    std::unique_lock<std::mutex> hold(lock_);
    for (;;) {
      ++idle_;
      wake_.wait(hold, [this] { return !queue_.empty(); });
      --idle_;
      std::function<void()> work = std::move(queue_.front());
      queue_.pop_front();
      hold.unlock();
      // Runs without the lock, so that other connections can be queued meanwhile. The work must
      // catch its own exceptions: one that left this detached thread would end the process.
      work();
      work = nullptr;  // the connection is freed before the thread waits for the next
      hold.lock();
    }
  }

  std::mutex lock_;  // guards queue_ and idle_
  std::condition_variable wake_;
  std::deque<std::function<void()>> queue_;
  std::size_t idle_ = 0;  // threads waiting for work
};

}  // namespace

// The connection gets a configuration object of its own, filled from the trigger, and a share of
// the owner, because it may still run when the server object is gone. slot_ is built from Owner,
// so Owner must be declared before it.
TTCPHttpThrd::TTCPHttpThrd(int hsock, const QString& peer, std::shared_ptr<TAPIServerShared> owner,
                           const TPrintServerTrigger_APIServer& trigger)
    : Owner(std::move(owner)),
      TriggerConfig(std::make_unique<TPrintServerTrigger_APIServer>()),
      slot_(Owner->Connections, peer),
      sock_(std::make_unique<TTcpConnection>(hsock)) {
  TriggerConfig->Assign(trigger);
}

// The configuration keeps its default values here, since no trigger stands behind such a
// connection.
TTCPHttpThrd::TTCPHttpThrd(std::shared_ptr<TAPIServerShared> owner, TAnswerWriter answerWriter)
    : Owner(std::move(owner)),
      TriggerConfig(std::make_unique<TPrintServerTrigger_APIServer>()),
      slot_(Owner->Connections),
      answerWriter_(std::move(answerWriter)) {}

TTCPHttpThrd::~TTCPHttpThrd() = default;

void TTCPHttpThrd::Start(std::unique_ptr<TTCPHttpThrd> connection) {
  // std::function wants a copyable callable: the connection is handed over as a shared one.
  std::shared_ptr<TTCPHttpThrd> owned(std::move(connection));
  // The catch is needed because the pool's loop has none. The connection is released inside the
  // callable, after its error is logged.
  TConnectionThreads::Instance().Run([owned]() mutable {
    try {
      owned->Execute();
    } catch (...) {
      AddToLog(QStringLiteral("API connection ended with error: ") + CurrentExceptionMessage(),
               lmtError);
    }
    owned.reset();
  });
}

QString TTCPHttpThrd::Prefix() const { return QStringLiteral("API::version:%1").arg(version); }

// Steps are written only when the trigger logs its requests; errors passed straight to SaveLog do
// not depend on that setting.
void TTCPHttpThrd::LogStep(const QString& text, TLogMsgType level) const {
  if (TriggerConfig->LogRequests) SaveLog(Prefix() + text, level);
}

bool TTCPHttpThrd::SaveLog(const QString& Txt, TLogMsgType MsgType) const {
  TriggerConfig->Log(Txt, MsgType);
  return true;
}

// Reads no further than the headers: the body is left to ProcessHttpRequest, which takes it only
// after the key is accepted. A missing request line, a path that does not decode or one outside
// /api/v1 and /api/v2 ends the connection without an answer.
void TTCPHttpThrd::Execute() {
  QString target;
  try {
    THttpRequestReader reader(*sock_, kApiLimits);
    if (!reader.ReadRequestLine(request_)) return;
    // toLatin1 gives one byte per character, and those bytes are then read in the ANSI code page.
    const QString sent = HttpBytesToText(request_.target.toLatin1(), kAnsiCodePage);
    // The path is decoded here, the query's values once by the parameter record: a value keeps
    // what a doubled decoding would turn into another character ("%2541" is "%41", not "A").
    const qsizetype question = sent.indexOf(u'?');
    const QString query = question < 0 ? QString() : sent.mid(question);
    try {
      target = TAPIParams::URLDecode(question < 0 ? sent : sent.left(question));
    } catch (...) {
      SaveLog(QStringLiteral("API::version:0::URI: ") + LoggableTarget(sent) +
                  QStringLiteral("::error=") + CurrentExceptionMessage(),
              lmtError);
      return;
    }
    if (target.startsWith(QLatin1String("/api/v2"), Qt::CaseInsensitive))
      version = 2;
    else if (target.startsWith(QLatin1String("/api/v1"), Qt::CaseInsensitive))
      version = 1;
    else
      return;
    // Both prefixes have 7 characters: "/api/v2/labels" becomes "/labels", so the two versions
    // share one route table.
    target.remove(0, 7);
    LogStep(QStringLiteral("::URI: ") + LoggableTarget(target + query));
    QString error;
    const bool read =
        reader.ReadHeaders(request_, error, [this](const QString& step, const QString* line) {
          LogStep(QStringLiteral("::") + step + (line ? LoggableHeader(*line) : QString()));
        });
    if (!read) {
      if (reader.TooManyHeaders()) {
        QStringList logged;
        for (const QString& line : request_.headers) logged << LoggableHeader(line);
        error += QStringLiteral(", headers=") + logged.join(u',');
      }
      SaveLog(Prefix() + QStringLiteral("::") + error, lmtError);
      // Only a failure for which the reader has a text is answered; after the others the
      // connection just ends.
      if (!reader.BadRequestText().isEmpty())
        SendAnswer(reader.BadRequestText(), QLatin1String(kAnswerError));
      return;
    }
    const QString type = request_.HeaderValue("Content-Type");
    const qsizetype semicolon = type.indexOf(u';');
    // Parameters are cut off, as ProcessHttpRequest compares the bare type: "application/json;
    // charset=utf-8" becomes "application/json".
    ContentType = semicolon < 0 ? type.toLower() : type.left(semicolon).trimmed();
    host_ = request_.HeaderValue("Host").section(u':', 0, 0);
    apiKey = request_.HeaderValue("api_key");
    uri = target.trimmed();
    // Put back only after uri has taken the path, because the routes are found by the path alone
    // while the error log at the end shows the whole target.
    target += query;
    TAPIParams params;
    params.APIVersion = version;
    params.FromURLQuery(query);
    // Taken from the query before the body is read, because the body is decoded with it, and the
    // answer encoded.
    Encoding = params.Encoding;
    LogStep(QStringLiteral("::processHttpRequest::begin"));
    QString result;
    // An exception of the handling becomes an error text and can still be answered. One that
    // reaches the outer catch is only logged, as it may come from the answering itself.
    try {
      result = ProcessHttpRequest(request_.method, uri, params, host_, kApiLimits.readTimeoutMs,
                                  request_.contentLength, QString());
    } catch (...) {
      result = CurrentExceptionMessage();
    }
    if (!result.isEmpty())
      LogStep(QStringLiteral("::processHttpRequest::error=") + result, lmtError);
    else
      LogStep(QStringLiteral("::processHttpRequest::done"));
    // Nothing is sent on a socket that has already failed.
    if (sock_->Error() == 0 && !result.isEmpty()) SendAnswer(result, QLatin1String(kAnswerError));
  } catch (...) {
    SaveLog(Prefix() + QStringLiteral("::URI: ") + LoggableTarget(target) +
                QStringLiteral("::error=") + CurrentExceptionMessage(),
            lmtError);
  }
}

// Returns the user the request acts as, or null with the refusal's text and answer type. An
// unknown or missing key gives 401; a known user without the API right gives 403.
TUser* TTCPHttpThrd::Authenticate(QString& refusal, QString& refusalType) const {
  const TAppSettings* settings = AppSettings();
  TUser* user = nullptr;
  refusalType = QLatin1String(kAnswerAuthError);
  if (apiKey.isEmpty()) {
    TUser* admin = settings ? settings->Users.GetAdministrator() : nullptr;
    // Without a key only a local program may act as the administrator: not another machine,
    // and not a web page in a browser.
    if (TriggerConfig->RejectRequestsWithEmptyOrInvalidAPIKey || !admin ||
        !admin->APIKey.isEmpty() || !IsLocalProgram(sock_.get(), request_)) {
      refusal = QStringLiteral("API key required");
      return nullptr;
    }
    user = admin;
  } else {
    // Without loaded settings no key can match, so the request is refused like one with a wrong
    // key.
    user = settings ? settings->Users.FindByAPIKey(apiKey) : nullptr;
    if (!user) {
      refusal = QStringLiteral("API key is invalid");
      return nullptr;
    }
  }
  // Holds for the administrator taken without a key as well.
  if (!HasAnyRole(*user, urCLIandAPI)) {
    refusal = GetInsufficientRightsText(user);
    refusalType = QLatin1String(kAnswerAccessDenied);
    return nullptr;
  }
  return user;
}

// Routes fall into three groups. Open ones run before any key check; Key ones run after it, but
// without reading a body or starting a trigger execution; the rest run inside an execution, with
// the body and the route's own right checked. An unknown path goes the third way, so a caller
// without a valid key learns only that the key is refused.
QString TTCPHttpThrd::ProcessHttpRequest(const QString& method, const QString& uri,
                                         TAPIParams& APIParams, const QString& host, int timeout,
                                         qint64 size, const QString& InputDataStr) {
  Q_UNUSED(host);
  const QString& path = uri;
  const TAPIRoute* route = Owner->Routes.Find(method, path);
  // The user is still null here, so the handler of an open route must not count on one.
  TAPICall call{*this, APIParams, path, nullptr};
  if (route && route->Access == TAPIAccess::Open) return route->Handler(call);

  QString refusal;
  QString refusalType;
  TUser* user = Authenticate(refusal, refusalType);
  // SendAnswer returns an empty text once the refusal is written, so the caller does not answer
  // again.
  if (!user) return SendAnswer(refusal, refusalType);
  call.User = user;
  if (route && route->Access == TAPIAccess::Key) return route->Handler(call);

  TTriggerRunner runner(*TriggerConfig);
  runner.LogConnection = Owner->LogConnection;
  runner.LogQuery = Owner->LogQuery;
  // From here on each way out must reach EndExecution: the lambda turns its early returns into
  // error, and the catch does so for exceptions.
  runner.BeginExecution();
  QString error;
  try {
    const TRequestUserScope requestUser(user);
    error = [&]() -> QString {
      // The body comes from the socket when a size was announced, otherwise from the given text.
      // With neither, the parameters stay as the query set them.
      if (size > 0 || !InputDataStr.isEmpty()) {
        QString body = InputDataStr;
        if (size > 0) {
          // A refusal answered here ends the execution with its own text as the error; the
          // answer already written is not repeated.
          if (ContentType.compare(QLatin1String("application/json"), Qt::CaseInsensitive) != 0) {
            const QString text = QStringLiteral("Wrong content type: ") + ContentType +
                                 QStringLiteral(" Required content type \"application/json\"");
            SendAnswer(text, QLatin1String(kAnswerError));
            return text;
          }
          THttpRequestReader reader(*sock_, {timeout});
          QByteArray bytes;
          // The announced size is held against the trigger's limit, so the answer to an oversized
          // body can name both numbers.
          switch (reader.ReadBody(size, TriggerConfig->MaxRequestBodySize, bytes)) {
            case THttpBodyRead::TooLarge: {
              const QString text = QStringLiteral(
                                       "The request body of %1 bytes is larger than the server "
                                       "takes (%2 bytes).")
                                       .arg(size)
                                       .arg(TriggerConfig->MaxRequestBodySize);
              SendAnswer(text, QLatin1String(kAnswerError));
              return text;
            }
            case THttpBodyRead::Failed:
              // Only returned, not answered here: the caller sends it if the socket still works.
              return QStringLiteral("The request body could not be read: ") +
                     reader.SocketErrorText();
            case THttpBodyRead::Read:
              break;
          }
          body = HttpBytesToText(bytes, Encoding);
        }
        if (TriggerConfig->LogInputData) {
          // The breaks after each '}' go into a copy for the log; the body that is parsed stays as
          // it came.
          QString logged = body;
          SaveLog(Prefix() + QStringLiteral("::inputData:") +
                      logged.replace(u'}', QStringLiteral("}\r\n")),
                  lmtInfo);
        }
        // Fills the same record that the query has filled, and call refers to it, so the handler
        // sees both.
        const QString bodyError = APIParams.FromJSONText(body);
        if (!bodyError.isEmpty()) {
          LogStep(QStringLiteral("::inputData::error=") + bodyError, lmtError);
          return bodyError;
        }
      }
      // Must follow the parsing of the body, which may set the mode. The client gets its 204
      // before the print starts; answered_ is then set, so later results and errors are no longer
      // sent to it.
      if (APIParams.AsyncPrintMode) SendAnswer(QString(), QLatin1String(kAnswerOK));
      if (!route) return QStringLiteral("Unknown URI: ") + path;
      // urUnknown marks a route that asks for no right beyond the general API right.
      if (route->Right != urUnknown && !HasAnyRole(*user, route->Right)) {
        const QString text = GetInsufficientRightsText(user);
        SendAnswer(text, QLatin1String(kAnswerAccessDenied));
        return text;
      }
      return route->Handler(call);
    }();
  } catch (...) {
    error = CurrentExceptionMessage();
  }
  return runner.EndExecution(error, QString());
}

// Runs the print on the server's worker thread and waits for it. The locals captured by reference
// stay valid because Run returns only when the work is done.
QString TTCPHttpThrd::RunPrint(TAPIParams& params, TUser* user) {
  TPrintResult result;
  TDeferredPrintLogRecords history;
  Owner->PrintWorker.Run([&] {
    // The scope opened by ProcessHttpRequest belongs to the connection's thread, so the work opens
    // one on the thread it runs on.
    const TRequestUserScope requestUser(user);
    // Held for the print alone. The wait for the history rows comes after Run, outside this lock,
    // so a slow commit does not hold up the next print.
    const std::lock_guard<std::mutex> hold(APICriticalSection());
    // The print history rows are committed here, while the worker runs the next print; the
    // answer waits for them.
    const TDeferPrintLogRecords defer(history);
    result =
        TPrintHelper::RunPrintOperation(TPrintHelper::TPrintConfig::Init().WithAPIParams(&params));
  });
  // Must come before the answer, so that a failed history row appears in it.
  AddPrintLogError(result, history.Wait());
  return AnswerPrintResult(result, params);
}

QString TTCPHttpThrd::AnswerPrintResult(const TPrintResult& done, TAPIParams& params) {
  // The log gets the full messages of done; what goes to the client below is built from the
  // cleaned copy.
  if (IsDebugLogLevel() && params.ReturnPrintResult)
    SaveLog(QStringLiteral("printResult: \r\n") + done.GetReport_JSON(), lmtInfo);
  const TPrintResult result = WithoutFileContent(done);
  if (params.ReturnPrintResult)
    return SendAnswer(result.GetReport_JSON(), QLatin1String(kAnswerOK));
  // The file actually written: the print may have added an extension or a number to the name.
  QString written;
  bool outputsOK = true;
  // Goes through all jobs, since one failed output is enough to clear outputsOK. Without any job
  // the flag stays true, but written stays empty, so nothing counts as printed.
  for (const TPrintJobResult& job : result.PrintJobs) {
    outputsOK = outputsOK && job.IsOK();
    if (written.isEmpty() && !job.SavedFilePathList.isEmpty())
      written = job.SavedFilePathList.first();
  }
  // Files written by outputs that all ended well were printed, whatever failed after them (the
  // print history on a full disk): the answer names them and says what failed, so that a client
  // does not take the request for undone and print again.
  const bool printed = outputsOK && !written.isEmpty();
  // With two good outputs, a written file and a failed history row, printed is true and the answer
  // is a 200 whose JSON has an "error". Had one output failed, its error text would be returned
  // here and sent as a 400.
  if (!result.IsOK() && !printed) return result.ErrS();
  Json answer = Json::object();
  // Without a socket nothing could download the file: the answer is that of a print without
  // an output file.
  if (sock_ && !params.OutputFile.trimmed().isEmpty()) {
    const QString file = written.isEmpty() ? params.OutputFile : written;
    const QString suffix = QFileInfo(file).suffix();
    // "/out/a_1.pdf" gives "/labels/printed-files/", the 48 characters of the identifier and
    // ".pdf". The list finds only the bare identifier, so the suffix has to be cut off before a
    // lookup.
    const QString reference = QStringLiteral("/labels/printed-files/") +
                              Owner->PrintedFiles.RegisterPrintedFile(file) +
                              (suffix.isEmpty() ? QString() : u'.' + suffix);
    answer["fileRef"] = reference.toStdString();
  }
  if (!result.IsOK()) answer["error"] = result.ErrS().toStdString();
  // An empty object is not sent as "{}": the empty text makes the answer a 204.
  if (answer.empty()) return SendAnswer(QString(), QLatin1String(kAnswerOK));
  return SendAnswer(QString::fromStdString(answer.dump()), QLatin1String(kAnswerOK));
}

THttpAnswerHead TTCPHttpThrd::HeadOf(int status, const QString& contentType, qint64 length) const {
  THttpAnswerHead answer;
  answer.status = status;
  answer.cors = true;
  answer.contentType = contentType;
  answer.contentLength = length;
  answer.server = QString::fromLatin1(kServerName);
  return answer;
}

// Returns an empty text when the answer is written or not wanted any more, and the socket's error
// otherwise. The parameter ContentType hides the member of that name, which holds the type of the
// request.
QString TTCPHttpThrd::SendAnswer(const QString& Answer, const QString& AnswerType,
                                 const QString& ContentType) {
  if (answered_ || (!sock_ && !answerWriter_)) return {};
  // Set before the writing, so that after a write that broke off no second answer follows the
  // first bytes.
  answered_ = true;
  const TAnswerKind kind = AnswerKindOf(AnswerType, Answer.isEmpty());
  // The writer gets the text itself, without encoding or head, and learns from the status whether
  // it is an error: 200 and 204 are not, 400, 401 and 403 are.
  if (!sock_) {
    answerWriter_(Answer, kind.status >= 400);
    return {};
  }
  // Encoded first, because the head announces bytes and not characters: "é" is one character but
  // two bytes in UTF-8.
  const QByteArray body = HttpTextToBytes(Answer, Encoding);
  if (kind.logLevel >= 0)
    LogStep(QStringLiteral("::answer: ") + Answer, static_cast<TLogMsgType>(kind.logLevel));
  // A type named by the caller goes before the one that belongs to the kind of answer.
  const QString type = ContentType.isEmpty() && kind.contentType
                           ? QString::fromLatin1(kind.contentType)
                           : ContentType;
  THttpAnswerHead answer = HeadOf(kind.status, type, body.size());
  answer.connectionClose = request_.close;
  if (!WriteHttpAnswer(*sock_, request_.protocol, answer, body))
    return QStringLiteral("Sock error: %1").arg(sock_->Error());
  LogStep(QStringLiteral("::answerCode: %1").arg(kind.status));
  sock_->ShutdownWrite();
  return {};
}

// Sends api.html from the first folder that has it: the localized resources, then the English
// ones, then the common ones.
QString TTCPHttpThrd::SendAPIPage() {
  if (answered_ || !sock_) return {};
  const TFolderLocations& folders = Folders();
  QString path;
  for (const QString& folder :
       {folders.LocalizedResources, folders.EnglishResources, folders.CommonResources}) {
    if (folder.isEmpty()) continue;
    const QString candidate = IncludeTrailingDelimiter(folder) + QStringLiteral("api.html");
    if (QFileInfo::exists(candidate)) {
      path = candidate;
      break;
    }
  }
  QFile file(path);
  // Thrown while answered_ is still false, so the message can still reach the client as an error
  // answer.
  if (path.isEmpty() || !file.open(QIODevice::ReadOnly))
    throw TException(QStringLiteral("The API description page api.html cannot be opened: ") +
                     (path.isEmpty() ? QStringLiteral("it is not in the resources folder.")
                                     : file.errorString()));
  const QByteArray page = file.readAll();
  answered_ = true;
  THttpAnswerHead answer = HeadOf(200, QStringLiteral("text/html"), page.size());
  answer.headersWithoutProtocol = true;
  if (!WriteHttpAnswer(*sock_, request_.protocol, answer, page))
    return QStringLiteral("Sock error: %1").arg(sock_->Error());
  sock_->ShutdownWrite();
  return {};
}

// Sends a file in pieces. It is opened before answered_ is set, so a file that does not open can
// still be answered with an error; once the head is out, a failure can only end the connection.
QString TTCPHttpThrd::SendFile(const QString& fileName) {
  if (answered_ || !sock_) return {};
  QFile file(fileName);
  if (!file.open(QIODevice::ReadOnly))
    throw TException(
        QStringLiteral("The file \"%1\" cannot be opened: %2").arg(fileName, file.errorString()));
  const QString extension = QFileInfo(fileName).suffix().toLower();
  // Stays for each extension not named below. The extension is in lower case by now, so "A.PDF" is
  // a PDF as well.
  QString type = QStringLiteral("application/octet-stream");
  if (extension == QLatin1String("pdf"))
    type = QStringLiteral("application/pdf");
  else if (extension == QLatin1String("xls"))
    type = QStringLiteral("application/vnd.ms-excel");
  else if (extension == QLatin1String("xlsx"))
    type = QStringLiteral("application/vnd.openxmlformats-officedocument.spreadsheetml.sheet");
  else if (extension == QLatin1String("xlsm"))
    type = QStringLiteral("application/vnd.ms-excel.sheet.macroEnabled.12");
  else if (extension == QLatin1String("xlsb"))
    type = QStringLiteral("application/vnd.ms-excel.sheet.binary.macroEnabled.12");
  answered_ = true;
  THttpAnswerHead answer = HeadOf(200, type, file.size());
  answer.titleCaseNames = true;
  answer.headersWithoutProtocol = true;
  if (!sock_->Write(HttpAnswerHeadText(request_.protocol, answer)))
    return QStringLiteral("Sock error: %1").arg(sock_->Error());
  // Exactly the announced size: a file that grows meanwhile is cut there.
  qint64 left = file.size();
  while (left > 0) {
    // At most 1048576 bytes are in memory at a time: a file of 2500000 bytes goes out in two full
    // pieces and one of 402848.
    const QByteArray chunk = file.read(qMin<qint64>(left, 1 << 20));
    // The file has become shorter or cannot be read on. Without this the loop would not end, as
    // left would no longer fall.
    if (chunk.isEmpty()) break;
    if (!sock_->Write(chunk)) return QStringLiteral("Sock error: %1").arg(sock_->Error());
    left -= chunk.size();
  }
  sock_->ShutdownWrite();
  return {};
}

}  // namespace kp
