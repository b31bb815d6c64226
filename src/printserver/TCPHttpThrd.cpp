/*
 * Serves one accepted API connection on its own detached thread, from the request line to the
 * answer. Execute reads the line and the headers, strips the version prefix and hands the rest to
 * ProcessHttpRequest, whose error text goes back as a 400 if nothing was answered yet. SendAnswer,
 * SendAPIPage and SendFile share the flag answered_, so the first one to write wins and later
 * calls do nothing. They also reuse Headers, which holds the request's lines until an answer
 * clears it. The constructor and destructor keep the shared owner's ConnectionCount under its
 * lock.
 */
#include "printserver/TCPHttpThrd.h"

#include "foundation/CodePages.h"
#include "foundation/Exceptions.h"
#include "foundation/FileUtils.h"
#include "model/ModelContext.h"
#include "model/requests/APIParams.h"
#include "model/settings/AppSettings.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include <thread>

namespace kp {

namespace {

constexpr int kReadTimeoutMs = 10000;
constexpr int kMaxHeaderLines = 100;

const char* const kServerLine = "Server: Kestrelpad API server";

// A header line as it may be logged: an API key line loses its value.
QString LoggableHeader(const QString& line) {
  // api-key is not the key header, but it is what a client meant as one.
  const QString lower = line.toLower();
  if (!lower.startsWith(QLatin1String("api_key")) && !lower.startsWith(QLatin1String("api-key")))
    return line;
  const qsizetype colon = line.indexOf(u':');
  return (colon < 0 ? line : line.left(colon + 1)) + QStringLiteral(" ***");
}

// The value of a header line: the text after its first blank, trimmed; the whole line when it
// holds no blank.
QString HeaderValue(const QString& line) {
  const qsizetype blank = line.indexOf(u' ');
  return blank < 0 ? line : line.mid(blank + 1).trimmed();
}

// A target as it may be logged: the value of an api_key query parameter is hidden.
QString LoggableTarget(const QString& target) {
  // Matches api_key, api-key and apikey in any case. Group 1 puts the separator and the name back,
  // so "/labels?api_key=abc&copies=2" is logged as "/labels?api_key=***&copies=2".
  static const QRegularExpression key(QStringLiteral("([?&]api[_-]?key=)[^&]*"),
                                      QRegularExpression::CaseInsensitiveOption);
  QString text = target;
  return text.replace(key, QStringLiteral("\\1***"));
}

struct TAnswerKind {
  int status;
  const char* contentType;  // nullptr: the caller's, unchanged
  int logLevel;             // -1: no line
};

// The type is compared without regard to case. emptyAnswer matters for OK alone: an empty OK
// becomes 204, No Content, and its text is not logged.
TAnswerKind AnswerKindOf(const QString& type, bool emptyAnswer) {
  const QString t = type.toUpper();
  if (t == QLatin1String("ERROR")) return {400, "text/plain", lmtError};
  if (t == QLatin1String("API_KEY_AUTH_ERROR")) return {401, "text/plain", lmtError};
  if (t == QLatin1String("API_KEY_ACCESS_DENIED_ERROR")) return {403, "text/plain", lmtError};
  if (t == QLatin1String("OK"))
    return emptyAnswer ? TAnswerKind{204, "text/plain", -1}
                       : TAnswerKind{200, "text/plain", lmtInfo};
  // Other types, the empty one included, are a 200 whose content type the caller must supply, as a
  // JSON answer does.
  return {200, nullptr, lmtInfo};
}

}  // namespace

// The names are fixed English ones because the header must not follow the user's locale. The time
// must be valid: Qt gives an invalid date the weekday and month 0, which would index before the
// tables.
QString HttpDateText(const QDateTime& time) {
  static const char* const days[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
  static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                       "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const QDate date = time.date();
  // Seconds become minutes, and the sign is split off so that the divisions below work on a
  // positive number: -12600 s is -210 min, size 210, written as -0330.
  const int offset = time.offsetFromUtc() / 60;
  const int size = offset < 0 ? -offset : offset;
  return QStringLiteral("%1, %2 %3 %4 %5 %6%7%8")
      .arg(QLatin1String(days[date.dayOfWeek() - 1]))
      .arg(date.day())
      .arg(QLatin1String(months[date.month() - 1]))
      .arg(date.year(), 4, 10, QLatin1Char('0'))
      .arg(time.time().toString(QStringLiteral("hh:mm:ss")))
      .arg(offset < 0 ? QStringLiteral("-") : QStringLiteral("+"))
      .arg(size / 60, 2, 10, QLatin1Char('0'))
      .arg(size % 60, 2, 10, QLatin1Char('0'));
}

// The count goes up last: if the socket object or the copy of the trigger throws, no destructor
// runs, and a count raised earlier would never fall again.
TTCPHttpThrd::TTCPHttpThrd(int hsock, std::shared_ptr<TAPIServerShared> owner,
                           const TPrintServerTrigger_APIServer& trigger)
    : Owner(std::move(owner)),
      Sock(std::make_unique<TTcpConnection>(hsock)),
      TriggerConfig(std::make_unique<TPrintServerTrigger_APIServer>()) {
  TriggerConfig->Assign(trigger);
  const std::lock_guard<std::mutex> hold(Owner->connectionsLock);
  ++Owner->ConnectionCount;
}

TTCPHttpThrd::~TTCPHttpThrd() {
  // The socket goes before the count falls, so a thread that waits on connectionEnded and sees 0
  // knows that the sockets are gone too. The lock is released before the members are destroyed,
  // while Owner still holds the mutex.
  Sock.reset();
  const std::lock_guard<std::mutex> hold(Owner->connectionsLock);
  --Owner->ConnectionCount;
  Owner->connectionEnded.notify_all();
}

// The thread owns the connection through the lambda's unique_ptr. Being detached it cannot be
// joined; ConnectionCount and connectionEnded tell the owner when it has ended.
void TTCPHttpThrd::Start(std::unique_ptr<TTCPHttpThrd> connection) {
  std::thread([connection = std::move(connection)]() mutable {
    try {
      connection->Execute();
    } catch (...) {
      // An exception that left the thread function would call std::terminate and end the whole
      // program.
      AddToLog(QStringLiteral("API connection ended with error: ") + CurrentExceptionMessage(),
               lmtError);
    }
    connection.reset();
  }).detach();
}

QString TTCPHttpThrd::Prefix() const { return QStringLiteral("API::version:%1").arg(version); }

void TTCPHttpThrd::LogStep(const QString& text, TLogMsgType level) const {
  if (TriggerConfig->LogRequests) SaveLog(Prefix() + text, level);
}

bool TTCPHttpThrd::SaveLog(const QString& Txt, TLogMsgType MsgType) const {
  TriggerConfig->Log(Txt, MsgType);
  return true;
}

QString TTCPHttpThrd::SocketErrorText() const {
  return QStringLiteral("Socket error #%1, desc=%2").arg(Sock->Error()).arg(Sock->ErrorText());
}

void TTCPHttpThrd::Execute() {
  QString target;
  try {
    QByteArray line;
    if (!Sock->ReadLine(line, kReadTimeoutMs) || line.isEmpty()) return;
    const QStringList words =
        CodePageToUnicode(line, kAnsiCodePage).split(u' ', Qt::SkipEmptyParts);
    if (words.size() < 2) return;
    method = words[0].toLower();
    target = words[1];
    try {
      target = TAPIParams::URLDecode(target);
    } catch (...) {
      SaveLog(QStringLiteral("API::version:0::URI: ") + LoggableTarget(words[1]) +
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
    // Both prefixes are 7 characters long: "/api/v1/labels?copies=2" leaves "/labels?copies=2",
    // the form in which the route table names its paths.
    target.remove(0, 7);
    LogStep(QStringLiteral("::URI: ") + LoggableTarget(target));
    protocol = words.size() > 2 ? words[2] : QString();
    Headers.clear();
    close = false;
    qint64 contentLength = -1;
    // A request line of two words names no protocol and is taken to have no headers; waiting for
    // header lines here could run into the timeout.
    if (protocol.isEmpty()) {
      close = true;
    } else {
      if (!protocol.startsWith(QLatin1String("HTTP/"))) {
        SaveLog(Prefix() + QStringLiteral("::checkProtocol::error=not HTTP protocol (") + protocol +
                    u')',
                lmtError);
        return;
      }
      if (!protocol.startsWith(QLatin1String("HTTP/1.1"))) close = true;
      QStringList read;
      for (int count = 1;; ++count) {
        LogStep(QStringLiteral("::readHeaders::#%1").arg(count));
        if (!Sock->ReadLine(line, kReadTimeoutMs)) {
          SaveLog(Prefix() + QStringLiteral("::readHeaders::error=") + SocketErrorText(), lmtError);
          return;
        }
        const QString header = CodePageToUnicode(line, kAnsiCodePage);
        LogStep(QStringLiteral("::readHeaders::header=") + LoggableHeader(header));
        if (header.isEmpty()) break;
        if (count > kMaxHeaderLines) {
          SaveLog(Prefix() +
                      QStringLiteral("::readHeaders::error=Too many headers (%1), headers=")
                          .arg(count) +
                      read.join(u','),
                  lmtError);
          return;
        }
        read << LoggableHeader(header);
        Headers << header;
        const QString lower = header.toLower();
        if (lower.startsWith(QLatin1String("content-type"))) {
          const QString value = HeaderValue(header);
          const qsizetype semicolon = value.indexOf(u';');
          ContentType = semicolon < 0 ? value.toLower() : value.left(semicolon).trimmed();
        } else if (lower.startsWith(QLatin1String("host"))) {
          host_ = HeaderValue(header).section(u':', 0, 0);
        } else if (lower.startsWith(QLatin1String("api_key"))) {
          apiKey = HeaderValue(header);
          // Set apart from the value, since an empty apiKey alone could not tell a missing header
          // from one without a value.
          hasApiKey = true;
        } else if (lower.startsWith(QLatin1String("origin:"))) {
          hasOrigin = true;
        }
        const QString upper = header.toUpper();
        if (upper.startsWith(QLatin1String("CONTENT-LENGTH:"))) {
          const qsizetype blank = header.indexOf(u' ');
          bool ok = false;
          // -1 stands for an unknown length: no such header, no blank in the line, not a number,
          // or a negative one. "Content-Length: 42" gives 42.
          contentLength = blank < 0 ? -1 : header.mid(blank + 1).toLongLong(&ok);
          if (!ok || contentLength < 0) contentLength = -1;
        } else if (upper.startsWith(QLatin1String("CONNECTION: CLOSE"))) {
          close = true;
        }
      }
    }
    TAPIParams params;
    params.APIVersion = version;
    params.FromURLQuery(target);
    // SendAnswer converts the body with this encoding, so it has to be set before the request is
    // processed; error answers use it as well.
    Encoding = params.Encoding;
    uri = target.section(u'?', 0, 0).trimmed();
    LogStep(QStringLiteral("::processHttpRequest::begin"));
    QString result;
    try {
      result =
          ProcessHttpRequest(method, uri, params, host_, kReadTimeoutMs, contentLength, QString());
    } catch (...) {
      result = CurrentExceptionMessage();
    }
    if (!result.isEmpty())
      LogStep(QStringLiteral("::processHttpRequest::error=") + result, lmtError);
    else
      LogStep(QStringLiteral("::processHttpRequest::done"));
    // Nothing is sent over a socket that has already failed. If the handler answered before it
    // failed, SendAnswer drops this text.
    if (Sock->Error() == 0 && !result.isEmpty()) SendAnswer(result, QStringLiteral("ERROR"));
  } catch (...) {
    SaveLog(Prefix() + QStringLiteral("::URI: ") + LoggableTarget(target) +
                QStringLiteral("::error=") + CurrentExceptionMessage(),
            lmtError);
  }
}

// Appends only; the callers clear Headers first. The lines go out with error answers too, because
// a browser hides an answer without them from a script of another origin. api_key is not a
// standard header, so a preflight has to see it listed.
void TTCPHttpThrd::AddCORSHeaders() {
  Headers << QStringLiteral("Access-Control-Allow-Origin: *")
          << QStringLiteral("Access-Control-Allow-Methods: GET, POST, PUT, DELETE, OPTIONS")
          << QStringLiteral(
                 "Access-Control-Allow-Headers: Content-Type, Authorization, api_key, "
                 "api-key");
}

// Headers must end with an empty string: it becomes the blank line that separates head and body.
// The protocol is the client's own word, so an HTTP/1.0 request is answered as HTTP/1.0.
bool TTCPHttpThrd::WriteHead(int status) {
  QByteArray head = protocol.toLatin1() + ' ' + QByteArray::number(status) + "\r\n";
  for (const QString& line : Headers) head += UnicodeToCodePage(line, kAnsiCodePage) + "\r\n";
  return Sock->Write(head);
}

QString TTCPHttpThrd::SendAnswer(const QString& Answer, const QString& AnswerType,
                                 const QString& ContentType) {
  if (answered_ || !Sock) return {};
  // Set before the first byte is written: after a failed write, the error text that Execute gets
  // back must not start a second answer.
  answered_ = true;
  // Converted first because Content-length counts bytes, not characters: "é" is one character but
  // two bytes in UTF-8.
  const QByteArray body = UnicodeToCodePage(Answer, Encoding);
  const TAnswerKind kind = AnswerKindOf(AnswerType, Answer.isEmpty());
  Headers.clear();
  AddCORSHeaders();
  if (kind.logLevel >= 0)
    LogStep(QStringLiteral("::answer: ") + Answer, static_cast<TLogMsgType>(kind.logLevel));
  const QString type = ContentType.isEmpty() && kind.contentType
                           ? QString::fromLatin1(kind.contentType)
                           : ContentType;
  Headers << QStringLiteral("Content-type: ") + type;
  if (protocol.isEmpty()) {
    Headers.clear();
  } else {
    Headers << QStringLiteral("Content-length: %1").arg(body.size());
    if (close) Headers << QStringLiteral("Connection: close");
    Headers << QStringLiteral("Date: ") + HttpDateText(QDateTime::currentDateTime())
            << QString::fromLatin1(kServerLine) << QString();
  }
  if (!WriteHead(kind.status)) return QStringLiteral("Sock error: %1").arg(Sock->Error());
  if (!body.isEmpty() && !Sock->Write(body))
    return QStringLiteral("Sock error: %1").arg(Sock->Error());
  LogStep(QStringLiteral("::answerCode: %1").arg(kind.status));
  Sock->ShutdownWrite();
  return {};
}

QString TTCPHttpThrd::SendAPIPage() {
  if (answered_ || !Sock) return {};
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
  // Thrown while answered_ is still false, so Execute can turn the message into a 400 answer;
  // SendFile opens its file early for the same reason.
  if (path.isEmpty() || !file.open(QIODevice::ReadOnly))
    throw TException(QStringLiteral("The API description page api.html cannot be opened: ") +
                     (path.isEmpty() ? QStringLiteral("it is not in the resources folder.")
                                     : file.errorString()));
  // Read whole, so that the announced length is that of the bytes sent; they go out as stored,
  // without the Encoding conversion.
  const QByteArray page = file.readAll();
  answered_ = true;
  Headers.clear();
  AddCORSHeaders();
  Headers << QStringLiteral("Content-type: text/html");
  Headers << QStringLiteral("Content-length: %1").arg(page.size())
          << QStringLiteral("Date: ") + HttpDateText(QDateTime::currentDateTime())
          << QString::fromLatin1(kServerLine) << QString();
  if (!WriteHead(200) || !Sock->Write(page))
    return QStringLiteral("Sock error: %1").arg(Sock->Error());
  Sock->ShutdownWrite();
  return {};
}

QString TTCPHttpThrd::SendFile(const QString& fileName) {
  if (answered_ || !Sock) return {};
  QFile file(fileName);
  if (!file.open(QIODevice::ReadOnly))
    throw TException(
        QStringLiteral("The file \"%1\" cannot be opened: %2").arg(fileName, file.errorString()));
  const QString extension = QFileInfo(fileName).suffix().toLower();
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
  Headers.clear();
  AddCORSHeaders();
  Headers << QStringLiteral("Content-Type: ") + type
          << QStringLiteral("Content-Length: %1").arg(file.size())
          << QStringLiteral("Date: ") + HttpDateText(QDateTime::currentDateTime())
          << QString::fromLatin1(kServerLine) << QString();
  if (!WriteHead(200)) return QStringLiteral("Sock error: %1").arg(Sock->Error());
  // Exactly the announced size: a file that grows meanwhile is cut there.
  qint64 left = file.size();
  while (left > 0) {
    // At most 1 MiB is held at a time: a file of 2.5 MiB goes out as 1, 1 and 0.5 MiB.
    const QByteArray chunk = file.read(qMin<qint64>(left, 1 << 20));
    // Nothing more can be read although left is above 0; without the break the loop would never
    // end.
    if (chunk.isEmpty()) break;
    if (!Sock->Write(chunk)) return QStringLiteral("Sock error: %1").arg(Sock->Error());
    left -= chunk.size();
  }
  Sock->ShutdownWrite();
  return {};
}

}  // namespace kp
