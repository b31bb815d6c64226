#include "printserver/api/TCPHttpThrd.h"

#include "foundation/CodePages.h"
#include "foundation/Exceptions.h"
#include "foundation/FileUtils.h"
#include "model/ModelContext.h"
#include "model/requests/APIParams.h"
#include "model/settings/AppSettings.h"
#include "printserver/http/HttpSecurity.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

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

TAnswerKind AnswerKindOf(const QString& type, bool emptyAnswer) {
  const QString t = type.toUpper();
  if (t == QLatin1String("ERROR")) return {400, "text/plain", lmtError};
  if (t == QLatin1String("API_KEY_AUTH_ERROR")) return {401, "text/plain", lmtError};
  if (t == QLatin1String("API_KEY_ACCESS_DENIED_ERROR")) return {403, "text/plain", lmtError};
  if (t == QLatin1String("OK"))
    return emptyAnswer ? TAnswerKind{204, "text/plain", -1}
                       : TAnswerKind{200, "text/plain", lmtInfo};
  return {200, nullptr, lmtInfo};
}

}  // namespace

TTCPHttpThrd::TTCPHttpThrd(int hsock, const QString& peer, std::shared_ptr<TAPIServerShared> owner,
                           const TPrintServerTrigger_APIServer& trigger)
    : Owner(std::move(owner)),
      TriggerConfig(std::make_unique<TPrintServerTrigger_APIServer>()),
      slot_(Owner->Connections, peer),
      sock_(std::make_unique<TTcpConnection>(hsock)) {
  TriggerConfig->Assign(trigger);
}

TTCPHttpThrd::~TTCPHttpThrd() = default;

void TTCPHttpThrd::Start(std::unique_ptr<TTCPHttpThrd> connection) {
  std::thread([connection = std::move(connection)]() mutable {
    try {
      connection->Execute();
    } catch (...) {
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

void TTCPHttpThrd::Execute() {
  QString target;
  try {
    THttpRequestReader reader(*sock_, kApiLimits);
    if (!reader.ReadRequestLine(request_)) return;
    const QString sent = CodePageToUnicode(request_.target.toLatin1(), kAnsiCodePage);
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
      if (!reader.BadRequestText().isEmpty())
        SendAnswer(reader.BadRequestText(), QStringLiteral("ERROR"));
      return;
    }
    const QString type = request_.HeaderValue("Content-Type");
    const qsizetype semicolon = type.indexOf(u';');
    ContentType = semicolon < 0 ? type.toLower() : type.left(semicolon).trimmed();
    host_ = request_.HeaderValue("Host").section(u':', 0, 0);
    apiKey = request_.HeaderValue("api_key");
    uri = target.trimmed();
    target += query;
    TAPIParams params;
    params.APIVersion = version;
    params.FromURLQuery(query);
    Encoding = params.Encoding;
    LogStep(QStringLiteral("::processHttpRequest::begin"));
    QString result;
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
    if (sock_->Error() == 0 && !result.isEmpty()) SendAnswer(result, QStringLiteral("ERROR"));
  } catch (...) {
    SaveLog(Prefix() + QStringLiteral("::URI: ") + LoggableTarget(target) +
                QStringLiteral("::error=") + CurrentExceptionMessage(),
            lmtError);
  }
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

QString TTCPHttpThrd::SendAnswer(const QString& Answer, const QString& AnswerType,
                                 const QString& ContentType) {
  if (answered_ || !sock_) return {};
  answered_ = true;
  const QByteArray body = UnicodeToCodePage(Answer, Encoding);
  const TAnswerKind kind = AnswerKindOf(AnswerType, Answer.isEmpty());
  if (kind.logLevel >= 0)
    LogStep(QStringLiteral("::answer: ") + Answer, static_cast<TLogMsgType>(kind.logLevel));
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

QString TTCPHttpThrd::SendFile(const QString& fileName) {
  if (answered_ || !sock_) return {};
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
  THttpAnswerHead answer = HeadOf(200, type, file.size());
  answer.titleCaseNames = true;
  answer.headersWithoutProtocol = true;
  if (!sock_->Write(HttpAnswerHeadText(request_.protocol, answer)))
    return QStringLiteral("Sock error: %1").arg(sock_->Error());
  // Exactly the announced size: a file that grows meanwhile is cut there.
  qint64 left = file.size();
  while (left > 0) {
    const QByteArray chunk = file.read(qMin<qint64>(left, 1 << 20));
    if (chunk.isEmpty()) break;
    if (!sock_->Write(chunk)) return QStringLiteral("Sock error: %1").arg(sock_->Error());
    left -= chunk.size();
  }
  sock_->ShutdownWrite();
  return {};
}

}  // namespace kp
