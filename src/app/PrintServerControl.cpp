// The print server's control interface on 127.0.0.1: one request per connection, served on the
// service thread between the steps of the main loop.
#include "app/PrintServerService.h"

#include "foundation/Conversions.h"
#include "foundation/Exceptions.h"
#include "foundation/JsonHelpers.h"
#include "foundation/LogSaver.h"
#include "foundation/ProgramCriticalSection.h"
#include "foundation/SafeFile.h"
#include "model/printserver/PrintServerParams.h"
#include "model/printserver/PrintServerTriggerKinds.h"
#include "model/settings/AppSettings.h"
#include "model/settings/DataLocations.h"
#include "model/settings/JsonFile.h"

#include <QDateTime>
#include <QFileInfo>
#include <QLocale>
#include <QRandomGenerator>

#include <cerrno>

namespace kp {

namespace {

constexpr int kControlVersion = 1;
// Passed to each single read, not to the request as a whole. Raising it lengthens the time one
// silent client can hold the service thread.
constexpr int kReadTimeoutMs = 10000;
constexpr int kMaxHeaderLines = 100;
// A configuration larger than this is refused unread.
constexpr qint64 kMaxConfigSize = 16 * 1024 * 1024;

QString ControlLogPrefix() {
  return QStringLiteral("PrintServerAPI::version:") + QString::number(kControlVersion) +
         QStringLiteral("::");
}

// "Fri, 18 Dec 2026 10:15:00 +0100": RFC 822 with English names and the local offset.
QByteArray HttpDate(const QDateTime& now) {
  // Whole minutes, with the sign taken off before the split into hours and minutes. An offset of
  // -12600 seconds gives -210, so magnitude 210 becomes 3 and 30 and the zone reads "-0330".
  const int offset = now.offsetFromUtc() / 60;
  const int magnitude = offset < 0 ? -offset : offset;
  const QString zone = QString(QChar(offset < 0 ? u'-' : u'+')) +
                       QStringLiteral("%1%2")
                           .arg(magnitude / 60, 2, 10, QChar(u'0'))
                           .arg(magnitude % 60, 2, 10, QChar(u'0'));
  return (QLocale::c().toString(now, QStringLiteral("ddd, d MMM yyyy hh:mm:ss ")) + zone)
      .toLatin1();
}

// Equal texts in a time that does not depend on where they differ.
bool SameToken(const QByteArray& a, const QByteArray& b) {
  // An empty token never matches, not even another empty one. WriteControlToken relies on this:
  // when it clears controlToken_ after a failed write, every request is refused.
  if (a.size() != b.size() || a.isEmpty()) return false;
  unsigned char diff = 0;
  for (qsizetype i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
  return diff == 0;
}

// Routes that change what the service does: only by POST or PUT.
bool IsChangingRoute(const QString& uri) {
  // "/config" is absent because its GET only reads; ProcessControlRequest sorts out the methods of
  // that path itself. A new route that changes something has to be added here, or a GET will reach
  // it.
  return uri == QLatin1String("/config/reload") || uri == QLatin1String("/log/clear") ||
         uri == QLatin1String("/log/vacuum") || uri.startsWith(QLatin1String("/triggers/start/")) ||
         uri.startsWith(QLatin1String("/triggers/stop/")) ||
         uri.startsWith(QLatin1String("/triggers/clearStat/"));
}

}  // namespace

// One parsed request together with its connection. The routes get the socket with it because a
// posted configuration is read from it only after the checks have passed.
struct TPrintServerService::TControlRequest {
  explicit TControlRequest(int handle) : sock(handle) {}
  TTcpConnection sock;
  QString method;   // lower case
  QString uri;      // decoded, without the query
  QString fullUri;  // decoded, with the query
  // As sent, and repeated in the status line of the answer; empty when the request line has no
  // third word.
  QString protocol;
  bool close = false;
  // Stays -1 when no usable length was sent, which the configuration upload treats like an empty
  // body.
  qint64 contentLength = -1;
  // Empty when the header was not sent, and so refused by SameToken.
  QByteArray token;
  bool hasOrigin = false;
};

QString TPrintServerService::ControlTokenFileName() {
  return IncludeTrailingDelimiter(Folders().Data) + QStringLiteral("printserver_control.token");
}

// Makes a new token and stores it for the clients that may read the file. Returns the error text,
// empty on success. The 32 random bytes become 64 lower-case hex digits.
QString TPrintServerService::WriteControlToken() {
  QByteArray bytes(32, Qt::Uninitialized);
  QRandomGenerator::system()->generate(bytes.begin(), bytes.end());
  controlToken_ = QString::fromLatin1(bytes.toHex());
  TSafeFileOptions options;
  // The owner may read and write, the group may only read, and others get nothing. Wider rights
  // would let more accounts control the server.
  options.mode = 0640;
  options.noFollow = true;
  const QString error = WriteFileSafely(ControlTokenFileName(), controlToken_.toLatin1(), options);
  // A token that no client can read from the file must not stay in force; with it cleared,
  // SameToken refuses every request.
  if (!error.isEmpty()) controlToken_.clear();
  return error;
}

// Reads the request line and headers, makes the checks that hold for every route, then lets
// ProcessControlRequest do the work and turns its outcome into a status. A request that cannot be
// parsed ends without an answer. The request owns the socket, so each return also ends its use.
void TPrintServerService::HandleControlConnection(int handle) {
  TControlRequest request(handle);
  TTcpConnection& sock = request.sock;
  try {
    QByteArray line;
    if (!sock.ReadLine(line, kReadTimeoutMs) || line.isEmpty()) return;
    // "GET /log?a=1 HTTP/1.1" gives three words. Two are enough, since the protocol may be
    // missing; fewer end the request.
    const QStringList words =
        QString::fromLatin1(line).split(u' ', Qt::SkipEmptyParts, Qt::CaseSensitive);
    if (words.size() < 2) return;
    request.method = words[0].trimmed().toLower();
    request.uri = QString::fromUtf8(QByteArray::fromPercentEncoding(words[1].toLatin1()));
    if (request.method.isEmpty() || request.uri.isEmpty()) return;
    request.protocol = words.value(2);

    // Without a protocol no headers are read, so there is no token either and the request ends
    // with 401 below.
    if (request.protocol.isEmpty()) {
      request.close = true;
    } else {
      if (!request.protocol.startsWith(QLatin1String("HTTP/"))) {
        AddToLog(ControlLogPrefix() + QStringLiteral("checkProtocol::error=not HTTP protocol (") +
                     request.protocol + u')',
                 lmtError);
        return;
      }
      if (!request.protocol.startsWith(QLatin1String("HTTP/1.1"))) request.close = true;
      int count = 0;
      for (;;) {
        if (!sock.ReadLine(line, kReadTimeoutMs)) {
          AddToLog(
              ControlLogPrefix() + QStringLiteral("readHeaders::error=Socket error #%1, desc=%2")
                                       .arg(sock.Error())
                                       .arg(sock.ErrorText()),
              lmtError);
          return;
        }
        if (line.isEmpty()) break;
        // The count is raised before the comparison, so 100 header lines pass and the 101st ends
        // the request. The empty line that closes the headers is not counted.
        if (++count > kMaxHeaderLines) {
          AddToLog(ControlLogPrefix() +
                       QStringLiteral("readHeaders::error=Too many headers (%1)").arg(count),
                   lmtError);
          return;
        }
        // Header names are compared in upper case because clients may write them in any case.
        // Values are taken from the line as received.
        const QByteArray upper = line.toUpper();
        if (upper.startsWith("CONTENT-LENGTH:")) {
          const qsizetype blank = line.indexOf(' ');
          bool ok = false;
          const qint64 length = blank < 0 ? -1 : line.mid(blank + 1).trimmed().toLongLong(&ok);
          request.contentLength = ok ? length : -1;
        } else if (upper.startsWith("CONNECTION: CLOSE")) {
          request.close = true;
        } else if (upper.startsWith("ORIGIN:")) {
          request.hasOrigin = true;
        } else if (upper.startsWith(QByteArray(QByteArray(kControlTokenHeader) + ':').toUpper())) {
          // Cut from the original line, since the upper-cased copy would turn the hex letters a to
          // f into capitals and the token would no longer match.
          request.token = line.mid(line.indexOf(':') + 1).trimmed();
        }
      }
    }
    // The full form is kept for the log route, which reads its query from it. The routes compare
    // the short form, so "/log?a=1" is matched as "/log".
    request.fullUri = request.uri;
    if (const qsizetype q = request.uri.indexOf(u'?'); q >= 0)
      request.uri = request.uri.left(q).trimmed();

    // A web page must not reconfigure the server, and every request proves it may read the
    // token file.
    if (request.hasOrigin) {
      SendControlAnswer(request, 403, QStringLiteral("Requests from web pages are refused."), {});
      return;
    }
    // Checked before any route runs and before a body is read, so a refused request changes
    // nothing.
    if (!SameToken(request.token, controlToken_.toLatin1())) {
      SendControlAnswer(request, 401,
                        QStringLiteral("The control token is missing or wrong (header %1).")
                            .arg(QLatin1String(kControlTokenHeader)),
                        {});
      return;
    }
    // The method was put in lower case when it was parsed, so "POST" and "post" both pass.
    if (IsChangingRoute(request.uri) && request.method != QLatin1String("post") &&
        request.method != QLatin1String("put")) {
      SendControlAnswer(request, 405, QStringLiteral("This request changes the server: use POST."),
                        {});
      return;
    }

    QString body;
    QString contentType;
    QString error;
    bool answer = false;
    // An exception from a route becomes the text of a 400 answer. The outer handler can only log,
    // as it also covers failures while reading the request or sending.
    try {
      answer = ProcessControlRequest(request, body, contentType, error);
    } catch (...) {
      error = CurrentExceptionMessage();
      answer = true;
    }
    // False from the route means that nothing is sent. The same goes for a socket that already has
    // an error.
    if (!answer || sock.Error() != 0) return;
    // An error wins over a body that was already built. Without one, an empty body gives 204, as
    // for "/test", and other text gives 200.
    if (!error.isEmpty())
      SendControlAnswer(request, 400, error, contentType);
    else
      SendControlAnswer(request, body.isEmpty() ? 204 : 200, body, contentType);
  } catch (...) {
    AddToLog(ControlLogPrefix() + QStringLiteral("URI: ") + request.uri +
                 QStringLiteral("::error=") + CurrentExceptionMessage(),
             lmtError);
  }
}

// Turns the last part of a path into a trigger, counted from 0. Returns null with the reason in
// error when the text is no number or out of range. Null without a reason means there are no
// settings, which ProcessControlRequest has ruled out before it calls.
TPrintServerTrigger* TPrintServerService::TriggerOfIndex(const QString& text,
                                                         QString& error) const {
  bool ok = false;
  const int index = text.toInt(&ok);
  if (!ok) {
    error = QStringLiteral("Trigger index is not integer value: \"%1\"").arg(text);
    return nullptr;
  }
  const TAppSettings* settings = AppSettings();
  if (!settings) return nullptr;
  const TProgramLock lock(ProgramCriticalSection());
  const auto& triggers = settings->PrintServerParams.Triggers;
  const int count = static_cast<int>(triggers.size());
  // With three triggers 0 to 2 are valid; 3 and -1 are refused. An empty list refuses every index,
  // as count - 1 is then -1.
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
  if (TAppSettings* settings = AppSettings()) settings->PrintServerParams.SaveToFile();
  const QFileInfo file(TPrintServerParams::GetFileName());
  // Read after the save, so that the stored time is that of the file just written. Taken earlier,
  // it would be the old one and the program's own save would look like a change from outside.
  if (file.exists()) oldConfigFileTime_ = file.lastModified().toMSecsSinceEpoch();
}

// Runs the route. True means an answer is due, made from error if it is set and from body
// otherwise; false means the connection ends without one. It may throw, and the caller then
// answers with the exception's text.
bool TPrintServerService::ProcessControlRequest(TControlRequest& request, QString& body,
                                                QString& contentType, QString& error) {
  const QString& uri = request.uri;
  const QString& method = request.method;
  const QString json = QStringLiteral("json");
  TAppSettings* settings = AppSettings();
  if (!settings) throw TException(QStringLiteral("The print server has not started."));

  if (uri == QLatin1String("/test")) return true;

  if (uri == QLatin1String("/config/reload")) {
    AddToLog(ControlLogPrefix() + QStringLiteral("URI: ") + uri);
    // The file time below is taken over even when the reload reports an error, and only if it is
    // later than the stored one.
    error = ReloadConfig(QString());
    // The file just read is the one the watch would read again.
    oldConfigFileTime_ =
        std::max(oldConfigFileTime_,
                 QFileInfo(TPrintServerParams::GetFileName()).lastModified().toMSecsSinceEpoch());
    return true;
  }

  if (uri == QLatin1String("/config")) {
    if (method == QLatin1String("get")) {
      // The lock is held while the text is built, so that code taking the same lock cannot change
      // the parameters halfway.
      const TProgramLock lock(ProgramCriticalSection());
      body = settings->PrintServerParams.ToJSON(true);
      contentType = json;
      return true;
    }
    if (method != QLatin1String("post")) return false;
    AddToLog(ControlLogPrefix() + QStringLiteral("URI: ") + uri + QStringLiteral("::method: ") +
             method);
    // Covers a missing or unreadable length (-1) as well as a stated 0.
    if (request.contentLength < 1) {
      error = QStringLiteral("Empty data received.");
      return true;
    }
    // Exactly 16777216 bytes are still accepted. The check comes before the read, so a larger body
    // is never taken into memory.
    if (request.contentLength > kMaxConfigSize) {
      error = QStringLiteral("The configuration is larger than %1 bytes.").arg(kMaxConfigSize);
      return true;
    }
    QByteArray bytes;
    if (!request.sock.ReadBytes(bytes, request.contentLength, kReadTimeoutMs)) {
      error = QStringLiteral("sockError:") + request.sock.ErrorText();
      AddToLog(ControlLogPrefix() + QStringLiteral("URI: ") + uri + QStringLiteral("::sockError:") +
                   request.sock.ErrorText(),
               lmtError);
      // The client gets no answer after a failed read, so the log is where the reason is found.
      // The running configuration has not been touched yet.
      return false;
    }
    const QString text = QString::fromUtf8(bytes);
    // A configuration that does not read or whose triggers cannot run changes nothing: neither
    // the running configuration nor the file.
    TPrintServerParams candidate;
    error = candidate.Load(QString(), text);
    // Stops at the first error, and a failed load skips the checks altogether. The message names
    // the trigger because the text may hold many.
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
    // The candidate served only for checking; the text itself is loaded again into the service.
    // The file is saved only after that succeeds, so an error here leaves the old file in place.
    error = ReloadConfig(text);
    if (error.isEmpty()) SaveChangedConfig();
    return true;
  }

  if (uri == QLatin1String("/triggers")) {
    body = TriggersToJSON();
    contentType = json;
    return true;
  }

  const bool start = uri.startsWith(QLatin1String("/triggers/start/"));
  const bool stop = uri.startsWith(QLatin1String("/triggers/stop/"));
  const bool clearStat = uri.startsWith(QLatin1String("/triggers/clearStat/"));
  if (start || stop || clearStat) {
    AddToLog(ControlLogPrefix() + QStringLiteral("URI: ") + uri);
    contentType = json;
    // For "/triggers/start/2" the text after the last slash is "2". A path that ends in the slash
    // gives an empty text, which is refused as no integer.
    TPrintServerTrigger* trigger = TriggerOfIndex(uri.mid(uri.lastIndexOf(u'/') + 1), error);
    if (!trigger) return true;
    // Returns before SaveChangedConfig, so clearing the statistics does not write the
    // configuration file.
    if (clearStat) {
      error = trigger->ClearStatistics();
      return true;
    }
    if (start) {
      StartTriggers(trigger);
      // A trigger that could not start says why, instead of a success.
      if (!IsTriggerWorking(*trigger)) {
        const TProgramLock lock(ProgramCriticalSection());
        error = trigger->ConfigurationError.isEmpty()
                    ? QStringLiteral("The trigger \"%1\" did not start.").arg(trigger->Name)
                    : trigger->ConfigurationError;
      }
    } else {
      StopTriggers(trigger);
    }
    // Also reached after a start that failed; its error is still answered with 400.
    SaveChangedConfig();
    return true;
  }

  if (uri == QLatin1String("/log")) {
    if (!logDb_) return true;
    // Needs the full form, because the query has been cut from uri.
    logDbReadParams_ = ParseLogQuery(request.fullUri);
    if (const QString failed = logDb_->ReadLogDb(logDbReadParams_, true, body); !failed.isEmpty())
      AddToLog(QStringLiteral("Error reading the log DB: ") + failed, lmtError);
    contentType = json;
    return true;
  }
  if (uri == QLatin1String("/log/clear")) {
    // Without a log database there is nothing to clear, and the request counts as done with 204.
    if (logDb_) error = logDb_->ClearLogDb(-1);
    return true;
  }
  if (uri == QLatin1String("/log/vacuum")) {
    if (logDb_) error = logDb_->VacuumLogDb();
    return true;
  }
  return false;
}

QString TPrintServerService::SendControlAnswer(TControlRequest& request, int status,
                                               const QString& body, const QString& contentType) {
  // A 204 answer carries no content. The text is converted first because Content-length counts
  // bytes, not characters: "é" is one character but two bytes in UTF-8.
  const QByteArray content = status == 204 ? QByteArray() : body.toUtf8();
  QByteArray head = request.protocol.toLatin1() + ' ' + QByteArray::number(status) + "\r\n";
  if (!request.protocol.isEmpty()) {
    head += "Content-type: " +
            (contentType.isEmpty() ? QByteArray("text/plain") : contentType.toLatin1()) + "\r\n";
    head += "Content-length: " + QByteArray::number(content.size()) + "\r\n";
    if (request.close) head += "Connection: close\r\n";
    head += "Date: " + HttpDate(QDateTime::currentDateTime()) + "\r\n";
    head += "Server: Kestrelpad Print Server - API server\r\n\r\n";
  }
  // The content is not tried once the head has failed, and the error text is returned to the
  // caller.
  if (!request.sock.Write(head) || (!content.isEmpty() && !request.sock.Write(content)))
    return QStringLiteral("Sock error: %1").arg(request.sock.Error());
  return {};
}

// Describes the triggers and their state for "/triggers". The lock is held over the whole list, so
// the counters and errors of one answer belong together.
QString TPrintServerService::TriggersToJSON() const {
  Json root = Json::object();
  try {
    const TAppSettings* settings = AppSettings();
    const TProgramLock lock(ProgramCriticalSection());
    Json triggers = Json::array();
    if (settings) {
      for (const auto& trigger : settings->PrintServerParams.Triggers) {
        Json item = Json::object();
        item["name"] = JSONText(trigger->Name);
        item["enabled"] = trigger->Enabled;
        item["type"] = JSONText(TPrintServerTrigger::TypeToStr(trigger->TriggerType, false));
        item["eventCount"] = trigger->EventCount;
        item["errorCount"] = trigger->ErrorCount;
        // A time of 0 means that no event has come yet and is given as an empty text.
        item["lastEventDateTime"] =
            JSONText(trigger->LastEventDateTime == 0
                         ? QString()
                         : FormatDateTimeText(false, false, true, trigger->LastEventDateTime));
        item["working"] = IsTriggerWorking(*trigger);
        item["configurationError"] = JSONText(trigger->ConfigurationError);
        // The class of the trigger decides which further fields it gets; one of another class has
        // only the common fields above.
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
    // The list joins the document only when it is complete. An exception at the second of three
    // triggers therefore gives an empty object without "triggers", not a list that looks complete
    // with one entry.
    root["triggers"] = std::move(triggers);
  } catch (...) {
    // The document stays what it was built to; the answer is still given.
  }
  return JSONIndentedText(root);
}

// Has to be called at least once in the set minute, or that day's clearing does not happen. With
// 3:30 set, a call at 3:30:05 clears, one at 3:30:40 finds the flag set and does nothing, and one
// at 3:31 resets it for the next day.
void TPrintServerService::ClearLogDbDaily() {
  const QTime now = QTime::currentTime();
  if (now.hour() != clearAtHour_ || now.minute() != clearAtMinute_) {
    logDbWasCleared_ = false;
    return;
  }
  if (logDbWasCleared_ || !logDb_) return;
  const TAppSettings* settings = AppSettings();
  // Without settings the value 7 stands in for the configured one.
  logDb_->ClearLogDb(settings ? static_cast<int>(settings->ClearLogDbEntriesOlderThan) : 7);
  logDbWasCleared_ = true;
}

}  // namespace kp
