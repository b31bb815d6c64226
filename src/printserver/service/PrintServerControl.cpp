/*
 * Answers HTTP requests on a local port that read and change a running print server. A connection
 * thread reads the request, checks where it comes from and its token, finds a row in a route table
 * and runs that row's handler under the service's control lock. Handlers leave a body or an error
 * in a request object, and the answer is sent after the lock is released. Handlers that start or
 * stop triggers or take a new configuration save it to the file before they touch the running
 * service. The token must be written before connections are served, and closing waits for the
 * connection threads, which use this object.
 */
#include "printserver/service/PrintServerControl.h"

#include "printserver/service/PrintServerService.h"

#include "foundation/Conversions.h"
#include "foundation/Exceptions.h"
#include "foundation/JsonHelpers.h"
#include "foundation/LogSaver.h"
#include "foundation/ProgramCriticalSection.h"
#include "foundation/SafeFile.h"
#include "model/settings/AppSettings.h"
#include "model/settings/DataLocations.h"
#include "model/settings/JsonFile.h"
#include "printserver/config/PrintServerTriggerKinds.h"
#include "printserver/http/HttpAnswerHead.h"
#include "printserver/http/HttpRequestReader.h"
#include "printserver/http/HttpSecurity.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <memory>
#include <thread>

namespace kp {

namespace {

constexpr int kControlVersion = 1;
constexpr THttpLimits kControlLimits{};
// A configuration larger than this is refused unread.
constexpr qint64 kMaxConfigSize = 16 * 1024 * 1024;

// Starts the log lines of the control port; with version 1 the text is
// "PrintServerAPI::version:1::".
QString ControlLogPrefix() {
  return QStringLiteral("PrintServerAPI::version:") + QString::number(kControlVersion) +
         QStringLiteral("::");
}

}  // namespace

// Which methods a control route takes.
enum TControlMethods : std::uint8_t { cmAny, cmGet, cmPost, cmChanging };

// Compares with lower-case names, so the method must already be in lower case when it gets here. A
// cmChanging route takes both "post" and "put", while "get" on it is refused.
static bool TakesMethod(TControlMethods methods, const QString& method) {
  switch (methods) {
    case cmAny:
      return true;
    case cmGet:
      return method == QLatin1String("get");
    case cmPost:
      return method == QLatin1String("post");
    case cmChanging:
      return method == QLatin1String("post") || method == QLatin1String("put");
  }
  return false;
}

// Everything one connection knows about its request and its answer. It lives on the stack of the
// connection's thread, so filling it needs no lock; handlers write the answer fields and
// HandleControlConnection turns them into a status.
struct TPrintServerControl::TControlRequest {
  explicit TControlRequest(int handle) : sock(handle) {}
  TTcpConnection sock;
  THttpRequest http;
  QString uri;          // decoded, without the query
  QString fullUri;      // the decoded path and the query as sent
  QByteArray received;  // the body of a route that reads one
  // What the route answers.
  QString body;
  // Empty stands for text/plain, which SendControlAnswer fills in.
  QString contentType;
  // An error that is not empty wins over any body the handler has set.
  QString error;
  int errorStatus = 400;  // the status of an error answer
};

// One row of the control port: methods, path or path prefix, whether it takes a body, and the
// handler, which says whether to answer. Every route needs the control token; a route that
// changes the server (cmChanging) answers other methods with 405, other routes give those no
// answer.
struct TPrintServerControl::TControlRoute {
  TControlMethods methods;
  const char* path;
  bool prefix;
  bool readsBody;
  // Runs with the service's control lock held. Returning false ends the connection without an
  // answer; a failure that the client should see goes into request.error with true returned.
  bool (TPrintServerControl::*handler)(TControlRequest& request);
};

// The first row that fits both path and method is used, so "/config" can stand here twice, once
// for each method. Paths without the prefix flag must match whole: "/triggers" does not catch
// "/triggers/start/0". A prefix row ends in a slash, and the trigger index follows it.
const TPrintServerControl::TControlRoute TPrintServerControl::kControlRoutes[] = {
    {cmAny, "/test", false, false, &TPrintServerControl::ControlTest},
    {cmChanging, "/config/reload", false, false, &TPrintServerControl::ControlReload},
    {cmGet, "/config", false, false, &TPrintServerControl::ControlGetConfig},
    {cmPost, "/config", false, true, &TPrintServerControl::ControlPostConfig},
    {cmAny, "/triggers", false, false, &TPrintServerControl::ControlTriggers},
    {cmChanging, "/triggers/start/", true, false, &TPrintServerControl::ControlTriggerStart},
    {cmChanging, "/triggers/stop/", true, false, &TPrintServerControl::ControlTriggerStop},
    {cmChanging, "/triggers/clearStat/", true, false,
     &TPrintServerControl::ControlTriggerClearStat},
    {cmAny, "/log", false, false, &TPrintServerControl::ControlLog},
    {cmChanging, "/log/clear", false, false, &TPrintServerControl::ControlLogClear},
    {cmChanging, "/log/vacuum", false, false, &TPrintServerControl::ControlLogVacuum},
};

QString TPrintServerControl::ControlTokenFileName() {
  return IncludeTrailingDelimiter(Folders().Data) + QStringLiteral("printserver_control.token");
}

// Turns 32 random bytes into 64 hexadecimal characters. The member is set before the file is
// written and cleared again when writing fails, so a token in memory means that the file was
// written.
QString TPrintServerControl::WriteControlToken() {
  QByteArray bytes(32, Qt::Uninitialized);
  QRandomGenerator::system()->generate(bytes.begin(), bytes.end());
  token_ = QString::fromLatin1(bytes.toHex());
  TSafeFileOptions options;
  options.mode = 0640;
  options.noFollow = true;
  const QString error = WriteFileSafely(ControlTokenFileName(), token_.toLatin1(), options);
  if (!error.isEmpty()) token_.clear();
  return error;
}

// An empty token means that this object wrote no file, so whatever lies at that path is left
// alone.
void TPrintServerControl::RemoveControlToken() {
  if (!token_.isEmpty()) QFile::remove(ControlTokenFileName());
  token_.clear();
}

QString TPrintServerControl::Listen(quint16 port, int& errorCode) {
  return listener_.Listen(QStringLiteral("127.0.0.1"), port, errorCode);
}

int TPrintServerControl::Next(int waitMs, int wakeFd) { return listener_.Next(waitMs, wakeFd); }

// The port closes first so that no new connection can join while the running ones are waited for.
// The wait has no overall limit; it only logs after each 10 seconds. The caller must not hold the
// service's control lock here: a connection waiting for that lock could never end, and neither
// would this loop.
void TPrintServerControl::Close() {
  listener_.Close();
  // The control connections use the triggers and the log database; each ends within its
  // deadlines.
  while (!connections_.WaitUntilIdle(10000))
    AddToLog(
        QStringLiteral("Waiting for %1 control connections to end...").arg(connections_.Count()));
}

// The slot is taken on the calling thread, before the new thread exists, so Close counts a
// connection whose thread has not yet begun to run. It moves into the thread's function and is
// given back when that ends. The thread is detached and uses this object, so the slot count is the
// only thing Close can wait on.
void TPrintServerControl::StartControlConnection(int handle) {
  auto slot = std::make_unique<THttpConnectionLimit::TSlot>(connections_);
  std::thread([this, handle, slot = std::move(slot)] { HandleControlConnection(handle); }).detach();
}

// Takes one request through its stages: request line, headers, origin, token, route, body,
// handler, answer. A request that fails an early stage never reaches the control lock. Exceptions
// from routing, body reading or the handler become an error answer; those from the other stages
// are only logged, as this function is the outermost one on its thread besides the lambda.
void TPrintServerControl::HandleControlConnection(int handle) {
  TControlRequest request(handle);
  THttpRequest& http = request.http;
  try {
    THttpRequestReader reader(request.sock, kControlLimits);
    if (!reader.ReadRequestLine(http)) return;
    http.method = http.method.trimmed();
    // The path is decoded here, the query's values once by the route that reads them.
    const qsizetype question = http.target.indexOf(u'?');
    // The query keeps its question mark: "/log?msgType=1" gives the path "/log" and the query
    // "?msgType=1". Splitting comes before decoding, so an escaped question mark (%3F) stays part
    // of the path.
    const QString query = question < 0 ? QString() : http.target.mid(question);
    request.uri = QString::fromUtf8(QByteArray::fromPercentEncoding(
        (question < 0 ? http.target : http.target.left(question)).toLatin1()));
    if (http.method.isEmpty() || (request.uri.isEmpty() && query.isEmpty())) return;
    // The reader's text for a bad request decides whether the client gets a 400; without one the
    // error is logged and the connection just ends.
    if (QString error; !reader.ReadHeaders(http, error)) {
      AddToLog(ControlLogPrefix() + error, lmtError);
      if (!reader.BadRequestText().isEmpty())
        SendControlAnswer(request, 400, reader.BadRequestText(), {});
      return;
    }
    request.fullUri = request.uri + query;
    // Trimmed for the route comparison only; fullUri has already been put together from the
    // untrimmed path.
    request.uri = request.uri.trimmed();

    // A web page must not reconfigure the server, and every request proves it may read the
    // token file.
    if (!request.sock.PeerIsLoopback() || MayComeFromAPage(http)) {
      SendControlAnswer(request, 403, QStringLiteral("Requests from web pages are refused."), {});
      return;
    }
    // The token is read here without a lock by many threads, so it may only be written before the
    // first connection is started and cleared after Close has returned.
    if (!SameToken(http.HeaderValue(kControlTokenHeader).toLatin1(), token_.toLatin1())) {
      SendControlAnswer(request, 401,
                        QStringLiteral("The control token is missing or wrong (header %1).")
                            .arg(QLatin1String(kControlTokenHeader)),
                        {});
      return;
    }
    bool answer = false;
    // What is thrown in here is answered with the exception's text and errorStatus, which is 400
    // unless a handler has changed it.
    try {
      const TControlRoute* route = FindControlRoute(request);
      // A body is read before the lock: a client that sends it slowly holds up nobody.
      if (route && route->readsBody && !ReadControlBody(request)) return;
      if (route && request.error.isEmpty()) {
        // Lets one handler run at a time and keeps it apart from the main loop. The lock ends with
        // this block, before the answer is sent, so a client that reads slowly does not hold it.
        // Handlers take the program-wide critical section inside it; taking the two in the
        // opposite order elsewhere could deadlock.
        const std::lock_guard<std::mutex> hold(service_.controlLock_);
        if (!AppSettings()) throw TException(QStringLiteral("The print server has not started."));
        answer = (this->*route->handler)(request);
      } else {
        // Two cases end here. With no route nothing more is sent, as FindControlRoute has already
        // given a 405 where one is due. With a route, its body was too large and that error is
        // answered without running the handler.
        answer = route != nullptr;
      }
    } catch (...) {
      request.error = CurrentExceptionMessage();
      answer = true;
    }
    // A socket error only drops the answer; what the handler has changed stays changed.
    if (!answer || request.sock.Error() != 0) return;
    if (!request.error.isEmpty())
      SendControlAnswer(request, request.errorStatus, request.error, request.contentType);
    else
      SendControlAnswer(request, request.body.isEmpty() ? 204 : 200, request.body,
                        request.contentType);
  } catch (...) {
    AddToLog(ControlLogPrefix() + QStringLiteral("URI: ") + request.uri +
                 QStringLiteral("::error=") + CurrentExceptionMessage(),
             lmtError);
  }
}

const TPrintServerControl::TControlRoute* TPrintServerControl::FindControlRoute(
    TControlRequest& request) {
  const QString& uri = request.uri;
  const QString& method = request.http.method;
  const TControlRoute* found = nullptr;
  bool changing = false;
  // Looks at the whole table, since a path can have several rows and the refusal depends on all of
  // them. GET "/config/reload" fits a changing row by path only and gets 405; PUT "/config" fits
  // two rows by path, neither of them changing, and gets no answer.
  for (const TControlRoute& route : kControlRoutes) {
    const QString path = QString::fromLatin1(route.path);
    if (route.prefix ? !uri.startsWith(path) : uri != path) continue;
    changing = changing || route.methods == cmChanging;
    if (!found && TakesMethod(route.methods, method)) found = &route;
  }
  if (!found && changing) {
    SendControlAnswer(request, 405, QStringLiteral("This request changes the server: use POST."),
                      {});
  }
  return found;
}

// True means that the request goes on, even with request.error set; false means that the
// connection is broken and nothing can be answered. A missing or zero length is no failure here:
// the body stays empty and the handler decides.
bool TPrintServerControl::ReadControlBody(TControlRequest& request) {
  if (request.http.contentLength < 1) return true;
  switch (THttpRequestReader(request.sock, kControlLimits)
              .ReadBody(request.http.contentLength, kMaxConfigSize, request.received)) {
    // The limit is 16 * 1024 * 1024 = 16777216 bytes. Returning true lets the error go out as an
    // ordinary 400 answer.
    case THttpBodyRead::TooLarge:
      request.error =
          QStringLiteral("The configuration is larger than %1 bytes.").arg(kMaxConfigSize);
      return true;
    case THttpBodyRead::Failed:
      AddToLog(ControlLogPrefix() + QStringLiteral("URI: ") + request.uri +
                   QStringLiteral("::sockError:") + request.sock.ErrorText(),
               lmtError);
      return false;
    case THttpBodyRead::Read:
      break;
  }
  return true;
}

// The trigger still belongs to the configuration's list, and the critical section is released on
// return. The pointer is therefore meant for the running route, under the control lock, and must
// not be kept after it or used across a reload.
TPrintServerTrigger* TPrintServerControl::TriggerOfIndex(const QString& text,
                                                         QString& error) const {
  bool ok = false;
  const int index = text.toInt(&ok);
  if (!ok) {
    error = QStringLiteral("Trigger index is not integer value: \"%1\"").arg(text);
    return nullptr;
  }
  if (!AppSettings()) return nullptr;
  const TProgramLock lock(ProgramCriticalSection());
  const auto& triggers = service_.params_.Triggers;
  const int count = static_cast<int>(triggers.size());
  // With 3 triggers the indexes 0 to 2 pass, while -1 and 3 are errors; with an empty list every
  // index is an error.
  if (index < 0 || index > count - 1) {
    error = QStringLiteral("Trigger index is out of range: Index=%1, Trigger count=%2")
                .arg(index)
                .arg(count);
    return nullptr;
  }
  return triggers[static_cast<std::size_t>(index)].get();
}

// Must come before the step that changes the running service, because callers take false as the
// sign to stop with nothing done. The status is 500 here, as the request itself was in order.
bool TPrintServerControl::SaveConfigFirst(const TPrintServerParams& params,
                                          TControlRequest& request) {
  service_.lastCheckConfigFile_ = QDateTime::currentMSecsSinceEpoch();
  const QString failed = params.SaveToFile();
  if (!failed.isEmpty()) {
    request.error =
        QStringLiteral("The configuration could not be saved, nothing was changed: ") + failed;
    request.errorStatus = 500;
    AddToLog(ControlLogPrefix() + QStringLiteral("URI: ") + request.uri +
                 QStringLiteral("::error=") + request.error,
             lmtError);
    return false;
  }
  const QFileInfo file(TPrintServerParams::GetFileName());
  // Taken from the file after the write, so it is the time the watch will find there. If the file
  // cannot be seen, the earlier time stays.
  if (file.exists()) service_.oldConfigFileTime_ = file.lastModified().toMSecsSinceEpoch();
  return true;
}

// Leaves the body empty, which is answered with 204: the client learns that the server runs and
// that its token is accepted.
bool TPrintServerControl::ControlTest(TControlRequest&) { return true; }

bool TPrintServerControl::ControlReload(TControlRequest& request) {
  AddToLog(ControlLogPrefix() + QStringLiteral("URI: ") + request.uri);
  // The empty text makes the service read its file instead of a text from the request. The noted
  // file time is updated even when this fails, and only forward: with 5000 noted and a file time
  // of 4000 it stays 5000.
  request.error = service_.ReloadConfig(QString());
  // The file just read is the one the watch would read again.
  service_.oldConfigFileTime_ =
      std::max(service_.oldConfigFileTime_,
               QFileInfo(TPrintServerParams::GetFileName()).lastModified().toMSecsSinceEpoch());
  return true;
}

bool TPrintServerControl::ControlGetConfig(TControlRequest& request) {
  const TProgramLock lock(ProgramCriticalSection());
  request.body = service_.params_.ToJSON(true);
  request.contentType = QStringLiteral("json");
  return true;
}

// Tries the text on a separate candidate first, then saves that candidate and has the service load
// the same text. If this last load reports an error, the file already holds the new configuration,
// and the client gets the error text with status 400.
bool TPrintServerControl::ControlPostConfig(TControlRequest& request) {
  const QString& uri = request.uri;
  QString& error = request.error;
  AddToLog(ControlLogPrefix() + QStringLiteral("URI: ") + uri + QStringLiteral("::method: ") +
           request.http.method);
  if (request.http.contentLength < 1) {
    error = QStringLiteral("Empty data received.");
    return true;
  }
  const QString text = QString::fromUtf8(request.received);
  // A configuration that does not read, whose triggers cannot run or that cannot be saved
  // changes nothing: neither the running configuration nor the file.
  TPrintServerParams candidate;
  {
    // Held only while the description is copied, so parsing and validating the candidate do not
    // block other users of the critical section.
    const TProgramLock lock(ProgramCriticalSection());
    candidate.ConfigDescription =
        service_.params_.ConfigDescription;  // kept when the text has none
  }
  error = candidate.Load(QString(), text);
  // Validate reports by throwing, so each failure is turned into text that names the trigger. The
  // check at the top ends the loop at the first error and also skips it altogether when Load has
  // failed.
  for (const auto& trigger : candidate.Triggers) {
    if (!error.isEmpty()) break;
    try {
      trigger->Validate();
    } catch (...) {
      error = QStringLiteral("Trigger \"%1\": %2").arg(trigger->Name, CurrentExceptionMessage());
    }
  }
  if (!error.isEmpty()) {
    AddToLog(QStringLiteral("Error reading Print Server config: ") + error, lmtError);
    return true;
  }
  // The file first: a configuration that runs but is not saved would be gone at the next start.
  if (SaveConfigFirst(candidate, request)) error = service_.ReloadConfig(text);
  return true;
}

bool TPrintServerControl::ControlTriggers(TControlRequest& request) {
  request.body = TriggersToJSON();
  request.contentType = QStringLiteral("json");
  return true;
}

// Takes the index from behind the last slash: "/triggers/stop/2" gives "2". A path that ends in
// the slash gives an empty text, which is refused as not an integer.
TPrintServerTrigger* TPrintServerControl::IndexedTrigger(TControlRequest& request) {
  AddToLog(ControlLogPrefix() + QStringLiteral("URI: ") + request.uri);
  request.contentType = QStringLiteral("json");
  return TriggerOfIndex(request.uri.mid(request.uri.lastIndexOf(u'/') + 1), request.error);
}

bool TPrintServerControl::ControlTriggerStart(TControlRequest& request) {
  TPrintServerTrigger* trigger = IndexedTrigger(request);
  // Without a trigger the reason is already in the request, and a failed save has set its own
  // error, so returning true is enough to have either answered.
  if (!trigger || !SaveConfigFirst(service_.params_, request)) return true;
  service_.StartTriggers(trigger);
  // A trigger that could not start says why, instead of a success.
  if (!service_.IsTriggerWorking(*trigger)) {
    // Protects the trigger's name and error text while they are copied into the answer.
    const TProgramLock lock(ProgramCriticalSection());
    request.error = trigger->ConfigurationError.isEmpty()
                        ? QStringLiteral("The trigger \"%1\" did not start.").arg(trigger->Name)
                        : trigger->ConfigurationError;
  }
  return true;
}

bool TPrintServerControl::ControlTriggerStop(TControlRequest& request) {
  TPrintServerTrigger* trigger = IndexedTrigger(request);
  if (!trigger || !SaveConfigFirst(service_.params_, request)) return true;
  service_.StopTriggers(trigger);
  return true;
}

// Saves no configuration first, unlike start and stop; the text that ClearStatistics returns
// becomes the answer's error, and an empty one gives 204.
bool TPrintServerControl::ControlTriggerClearStat(TControlRequest& request) {
  TPrintServerTrigger* trigger = IndexedTrigger(request);
  if (trigger) request.error = trigger->ClearStatistics();
  return true;
}

bool TPrintServerControl::ControlLog(TControlRequest& request) {
  if (!service_.logDb_) return true;
  // The query arrives still encoded because its values must be decoded exactly once: 50%2526
  // stands for 50%26, and a second decoding would make it 50&. The member can be shared by all
  // connections because routes run one at a time under the control lock.
  logDbReadParams_ = ParseLogQuery(request.fullUri);
  // A failed read is logged but not put into request.error, so the client still gets status 200
  // with the "{}" that ReadLogDb leaves.
  if (const QString failed = service_.logDb_->ReadLogDb(logDbReadParams_, true, request.body);
      !failed.isEmpty())
    AddToLog(QStringLiteral("Error reading the log DB: ") + failed, lmtError);
  request.contentType = QStringLiteral("json");
  return true;
}

bool TPrintServerControl::ControlLogClear(TControlRequest& request) {
  // A negative number of days deletes every row. Without a log database nothing is done and the
  // answer is 204, as after a successful clear.
  if (service_.logDb_) request.error = service_.logDb_->ClearLogDb(-1);
  return true;
}

bool TPrintServerControl::ControlLogVacuum(TControlRequest& request) {
  if (service_.logDb_) request.error = service_.logDb_->VacuumLogDb();
  return true;
}

QString TPrintServerControl::SendControlAnswer(TControlRequest& request, int status,
                                               const QString& body, const QString& contentType) {
  // HTTP allows no content in a 204 answer. For other statuses the length must be counted after
  // the conversion, in bytes: one "é" is a single character in the QString but two bytes in UTF-8.
  const QByteArray content = status == 204 ? QByteArray() : body.toUtf8();
  THttpAnswerHead answer;
  answer.status = status;
  answer.contentType = contentType.isEmpty() ? QStringLiteral("text/plain") : contentType;
  answer.contentLength = content.size();
  answer.connectionClose = request.http.close;
  answer.server = QStringLiteral("Kestrelpad Print Server - API server");
  if (!WriteHttpAnswer(request.sock, request.http.protocol, answer, content))
    return QStringLiteral("Sock error: %1").arg(request.sock.Error());
  return {};
}

// Gives {"triggers": []} when there are no settings. The list is put into the root only after the
// loop, so an exception on one trigger yields an empty object rather than a shortened list.
QString TPrintServerControl::TriggersToJSON() const {
  Json root = Json::object();
  try {
    const TAppSettings* settings = AppSettings();
    // Held over the whole loop, so that the list and the counters of its triggers are read as one
    // state.
    const TProgramLock lock(ProgramCriticalSection());
    Json triggers = Json::array();
    if (settings) {
      for (const auto& trigger : service_.params_.Triggers) {
        Json item = Json::object();
        item["name"] = JSONText(trigger->Name);
        item["enabled"] = trigger->Enabled;
        item["type"] = JSONText(TPrintServerTrigger::TypeToStr(trigger->TriggerType, false));
        item["eventCount"] = trigger->EventCount;
        item["errorCount"] = trigger->ErrorCount;
        // A time of 0 stands for no event yet and is shown as an empty text instead of a date.
        item["lastEventDateTime"] =
            JSONText(trigger->LastEventDateTime == 0
                         ? QString()
                         : FormatDateTimeText(false, false, true, trigger->LastEventDateTime));
        // Called here inside the critical section but in ControlTriggerStart outside it, so it has
        // to work both ways.
        item["working"] = service_.IsTriggerWorking(*trigger);
        item["configurationError"] = JSONText(trigger->ConfigurationError);
        // The fields from here on depend on the trigger's class: a port for the API server, a data
        // source and path for the file and data change kinds. Another kind gets just the common
        // fields, so a reader must not expect these keys in every item.
        if (const auto* api = dynamic_cast<const TPrintServerTrigger_APIServer*>(trigger.get())) {
          item["port"] = api->Port;
        } else if (const auto* file =
                       dynamic_cast<const TPrintServerTrigger_File*>(trigger.get())) {
          item["printDataSource"] = JSONText(TriggerPrintDataSourceToStr(file->PrintDataSource));
          item["path"] = JSONText(file->Path);
        } else if (const auto* data =
                       dynamic_cast<const TPrintServerTrigger_DataChange*>(trigger.get())) {
          item["printDataSource"] = JSONText(TriggerPrintDataSourceToStr(data->PrintDataSource));
          item["path"] = JSONText(data->Path);
        }
        triggers.push_back(std::move(item));
      }
    }
    root["triggers"] = std::move(triggers);
  } catch (...) {
    // The document stays what it was built to; the answer is still given.
  }
  return JSONIndentedText(root);
}

}  // namespace kp
