// The print server's control interface on 127.0.0.1: one request per connection, served on the
// service thread between the steps of the main loop.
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
#include <QFileInfo>
#include <QRandomGenerator>

namespace kp {

namespace {

constexpr int kControlVersion = 1;
constexpr THttpLimits kControlLimits{};
// A configuration larger than this is refused unread.
constexpr qint64 kMaxConfigSize = 16 * 1024 * 1024;

QString ControlLogPrefix() {
  return QStringLiteral("PrintServerAPI::version:") + QString::number(kControlVersion) +
         QStringLiteral("::");
}

}  // namespace

// Which methods a control route takes.
enum TControlMethods : std::uint8_t { cmAny, cmGet, cmPost, cmChanging };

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

struct TPrintServerService::TControlRequest {
  explicit TControlRequest(int handle) : sock(handle) {}
  TTcpConnection sock;
  THttpRequest http;
  QString uri;      // decoded, without the query
  QString fullUri;  // decoded, with the query
  // What the route answers.
  QString body;
  QString contentType;
  QString error;
};

// One row of the control port: methods, path or path prefix, and the handler, which says
// whether to answer. Every route needs the control token; a route that changes the server
// (cmChanging) answers other methods with 405, other routes give those no answer.
struct TPrintServerService::TControlRoute {
  TControlMethods methods;
  const char* path;
  bool prefix;
  bool (TPrintServerService::*handler)(TControlRequest& request);
};

const TPrintServerService::TControlRoute TPrintServerService::kControlRoutes[] = {
    {cmAny, "/test", false, &TPrintServerService::ControlTest},
    {cmChanging, "/config/reload", false, &TPrintServerService::ControlReload},
    {cmGet, "/config", false, &TPrintServerService::ControlGetConfig},
    {cmPost, "/config", false, &TPrintServerService::ControlPostConfig},
    {cmAny, "/triggers", false, &TPrintServerService::ControlTriggers},
    {cmChanging, "/triggers/start/", true, &TPrintServerService::ControlTriggerStart},
    {cmChanging, "/triggers/stop/", true, &TPrintServerService::ControlTriggerStop},
    {cmChanging, "/triggers/clearStat/", true, &TPrintServerService::ControlTriggerClearStat},
    {cmAny, "/log", false, &TPrintServerService::ControlLog},
    {cmChanging, "/log/clear", false, &TPrintServerService::ControlLogClear},
    {cmChanging, "/log/vacuum", false, &TPrintServerService::ControlLogVacuum},
};

QString TPrintServerService::ControlTokenFileName() {
  return IncludeTrailingDelimiter(Folders().Data) + QStringLiteral("printserver_control.token");
}

QString TPrintServerService::WriteControlToken() {
  QByteArray bytes(32, Qt::Uninitialized);
  QRandomGenerator::system()->generate(bytes.begin(), bytes.end());
  controlToken_ = QString::fromLatin1(bytes.toHex());
  TSafeFileOptions options;
  options.mode = 0640;
  options.noFollow = true;
  const QString error = WriteFileSafely(ControlTokenFileName(), controlToken_.toLatin1(), options);
  if (!error.isEmpty()) controlToken_.clear();
  return error;
}

void TPrintServerService::HandleControlConnection(int handle) {
  TControlRequest request(handle);
  THttpRequest& http = request.http;
  try {
    THttpRequestReader reader(request.sock, kControlLimits);
    if (!reader.ReadRequestLine(http)) return;
    http.method = http.method.trimmed();
    request.uri = QString::fromUtf8(QByteArray::fromPercentEncoding(http.target.toLatin1()));
    if (http.method.isEmpty() || request.uri.isEmpty()) return;
    if (QString error; !reader.ReadHeaders(http, error)) {
      AddToLog(ControlLogPrefix() + error, lmtError);
      return;
    }
    request.fullUri = request.uri;
    if (const qsizetype q = request.uri.indexOf(u'?'); q >= 0)
      request.uri = request.uri.left(q).trimmed();

    // A web page must not reconfigure the server, and every request proves it may read the
    // token file.
    if (!IsLocalProgram(&request.sock, http)) {
      SendControlAnswer(request, 403, QStringLiteral("Requests from web pages are refused."), {});
      return;
    }
    if (!SameToken(http.HeaderValue(kControlTokenHeader).toLatin1(), controlToken_.toLatin1())) {
      SendControlAnswer(request, 401,
                        QStringLiteral("The control token is missing or wrong (header %1).")
                            .arg(QLatin1String(kControlTokenHeader)),
                        {});
      return;
    }
    bool answer = false;
    try {
      answer = ProcessControlRequest(request);
    } catch (...) {
      request.error = CurrentExceptionMessage();
      answer = true;
    }
    if (!answer || request.sock.Error() != 0) return;
    if (!request.error.isEmpty())
      SendControlAnswer(request, 400, request.error, request.contentType);
    else
      SendControlAnswer(request, request.body.isEmpty() ? 204 : 200, request.body,
                        request.contentType);
  } catch (...) {
    AddToLog(ControlLogPrefix() + QStringLiteral("URI: ") + request.uri +
                 QStringLiteral("::error=") + CurrentExceptionMessage(),
             lmtError);
  }
}

bool TPrintServerService::ProcessControlRequest(TControlRequest& request) {
  const QString& uri = request.uri;
  const QString& method = request.http.method;
  const TControlRoute* found = nullptr;
  bool changing = false;
  for (const TControlRoute& route : kControlRoutes) {
    const QString path = QString::fromLatin1(route.path);
    if (route.prefix ? !uri.startsWith(path) : uri != path) continue;
    changing = changing || route.methods == cmChanging;
    if (!found && TakesMethod(route.methods, method)) found = &route;
  }
  if (!found && changing) {
    request.error = QStringLiteral("This request changes the server: use POST.");
    SendControlAnswer(request, 405, request.error, {});
    return false;
  }
  if (!AppSettings()) throw TException(QStringLiteral("The print server has not started."));
  return found && (this->*found->handler)(request);
}

TPrintServerTrigger* TPrintServerService::TriggerOfIndex(const QString& text,
                                                         QString& error) const {
  bool ok = false;
  const int index = text.toInt(&ok);
  if (!ok) {
    error = QStringLiteral("Trigger index is not integer value: \"%1\"").arg(text);
    return nullptr;
  }
  if (!AppSettings()) return nullptr;
  const TProgramLock lock(ProgramCriticalSection());
  const auto& triggers = params_.Triggers;
  const int count = static_cast<int>(triggers.size());
  if (index < 0 || index > count - 1) {
    error = QStringLiteral("Trigger index is out of range: Index=%1, Trigger count=%2")
                .arg(index)
                .arg(count);
    return nullptr;
  }
  return triggers[static_cast<std::size_t>(index)].get();
}

void TPrintServerService::SaveChangedConfig() {
  lastCheckConfigFile_ = QDateTime::currentMSecsSinceEpoch();
  if (AppSettings()) params_.SaveToFile();
  const QFileInfo file(TPrintServerParams::GetFileName());
  if (file.exists()) oldConfigFileTime_ = file.lastModified().toMSecsSinceEpoch();
}

bool TPrintServerService::ControlTest(TControlRequest&) { return true; }

bool TPrintServerService::ControlReload(TControlRequest& request) {
  AddToLog(ControlLogPrefix() + QStringLiteral("URI: ") + request.uri);
  request.error = ReloadConfig(QString());
  // The file just read is the one the watch would read again.
  oldConfigFileTime_ =
      std::max(oldConfigFileTime_,
               QFileInfo(TPrintServerParams::GetFileName()).lastModified().toMSecsSinceEpoch());
  return true;
}

bool TPrintServerService::ControlGetConfig(TControlRequest& request) {
  const TProgramLock lock(ProgramCriticalSection());
  request.body = params_.ToJSON(true);
  request.contentType = QStringLiteral("json");
  return true;
}

bool TPrintServerService::ControlPostConfig(TControlRequest& request) {
  const QString& uri = request.uri;
  QString& error = request.error;
  AddToLog(ControlLogPrefix() + QStringLiteral("URI: ") + uri + QStringLiteral("::method: ") +
           request.http.method);
  if (request.http.contentLength < 1) {
    error = QStringLiteral("Empty data received.");
    return true;
  }
  QByteArray bytes;
  switch (THttpRequestReader(request.sock, kControlLimits)
              .ReadBody(request.http.contentLength, kMaxConfigSize, bytes)) {
    case THttpBodyRead::TooLarge:
      error = QStringLiteral("The configuration is larger than %1 bytes.").arg(kMaxConfigSize);
      return true;
    case THttpBodyRead::Failed:
      error = QStringLiteral("sockError:") + request.sock.ErrorText();
      AddToLog(ControlLogPrefix() + QStringLiteral("URI: ") + uri + QStringLiteral("::sockError:") +
                   request.sock.ErrorText(),
               lmtError);
      return false;
    case THttpBodyRead::Read:
      break;
  }
  const QString text = QString::fromUtf8(bytes);
  // A configuration that does not read or whose triggers cannot run changes nothing: neither
  // the running configuration nor the file.
  TPrintServerParams candidate;
  error = candidate.Load(QString(), text);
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
  error = ReloadConfig(text);
  if (error.isEmpty()) SaveChangedConfig();
  return true;
}

bool TPrintServerService::ControlTriggers(TControlRequest& request) {
  request.body = TriggersToJSON();
  request.contentType = QStringLiteral("json");
  return true;
}

TPrintServerTrigger* TPrintServerService::IndexedTrigger(TControlRequest& request) {
  AddToLog(ControlLogPrefix() + QStringLiteral("URI: ") + request.uri);
  request.contentType = QStringLiteral("json");
  return TriggerOfIndex(request.uri.mid(request.uri.lastIndexOf(u'/') + 1), request.error);
}

bool TPrintServerService::ControlTriggerStart(TControlRequest& request) {
  TPrintServerTrigger* trigger = IndexedTrigger(request);
  if (!trigger) return true;
  StartTriggers(trigger);
  // A trigger that could not start says why, instead of a success.
  if (!IsTriggerWorking(*trigger)) {
    const TProgramLock lock(ProgramCriticalSection());
    request.error = trigger->ConfigurationError.isEmpty()
                        ? QStringLiteral("The trigger \"%1\" did not start.").arg(trigger->Name)
                        : trigger->ConfigurationError;
  }
  SaveChangedConfig();
  return true;
}

bool TPrintServerService::ControlTriggerStop(TControlRequest& request) {
  TPrintServerTrigger* trigger = IndexedTrigger(request);
  if (!trigger) return true;
  StopTriggers(trigger);
  SaveChangedConfig();
  return true;
}

bool TPrintServerService::ControlTriggerClearStat(TControlRequest& request) {
  TPrintServerTrigger* trigger = IndexedTrigger(request);
  if (trigger) request.error = trigger->ClearStatistics();
  return true;
}

bool TPrintServerService::ControlLog(TControlRequest& request) {
  if (!logDb_) return true;
  logDbReadParams_ = ParseLogQuery(request.fullUri);
  if (const QString failed = logDb_->ReadLogDb(logDbReadParams_, true, request.body);
      !failed.isEmpty())
    AddToLog(QStringLiteral("Error reading the log DB: ") + failed, lmtError);
  request.contentType = QStringLiteral("json");
  return true;
}

bool TPrintServerService::ControlLogClear(TControlRequest& request) {
  if (logDb_) request.error = logDb_->ClearLogDb(-1);
  return true;
}

bool TPrintServerService::ControlLogVacuum(TControlRequest& request) {
  if (logDb_) request.error = logDb_->VacuumLogDb();
  return true;
}

QString TPrintServerService::SendControlAnswer(TControlRequest& request, int status,
                                               const QString& body, const QString& contentType) {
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

QString TPrintServerService::TriggersToJSON() const {
  Json root = Json::object();
  try {
    const TAppSettings* settings = AppSettings();
    const TProgramLock lock(ProgramCriticalSection());
    Json triggers = Json::array();
    if (settings) {
      for (const auto& trigger : params_.Triggers) {
        Json item = Json::object();
        item["name"] = JSONText(trigger->Name);
        item["enabled"] = trigger->Enabled;
        item["type"] = JSONText(TPrintServerTrigger::TypeToStr(trigger->TriggerType, false));
        item["eventCount"] = trigger->EventCount;
        item["errorCount"] = trigger->ErrorCount;
        item["lastEventDateTime"] =
            JSONText(trigger->LastEventDateTime == 0
                         ? QString()
                         : FormatDateTimeText(false, false, true, trigger->LastEventDateTime));
        item["working"] = IsTriggerWorking(*trigger);
        item["configurationError"] = JSONText(trigger->ConfigurationError);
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

void TPrintServerService::ClearLogDbDaily() {
  const QTime now = QTime::currentTime();
  if (now.hour() != clearAtHour_ || now.minute() != clearAtMinute_) {
    logDbWasCleared_ = false;
    return;
  }
  if (logDbWasCleared_ || !logDb_) return;
  const TAppSettings* settings = AppSettings();
  logDb_->ClearLogDb(settings ? static_cast<int>(settings->ClearLogDbEntriesOlderThan) : 7);
  logDbWasCleared_ = true;
}

}  // namespace kp
