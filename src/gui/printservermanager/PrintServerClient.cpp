/*
 * Builds, sends and checks HTTP requests to the print server's local control API. Each request
 * asks for the token afresh, so a token file rewritten by the server, or a token just entered by
 * the user, takes effect with the next request. Failures come back as error texts, with an empty
 * text for success. The file names and the port keep their values after construction, so only the
 * entered token needs the lock.
 */
#include "gui/printservermanager/PrintServerClient.h"

#include "foundation/HttpClient.h"
#include "foundation/LangConst.h"
#include "foundation/NetServices.h"
#include "foundation/SafeFile.h"
#include "model/settings/LogPriorities.h"
#include "model/settings/MachineDataProtection.h"
#include "printserver/service/PrintServerControl.h"

#include <QFile>
#include <QStringList>
#include <QUrl>

namespace kp {

namespace {

// A missing or unreadable file gives the same empty text as an empty one, which makes Token fall
// back to the entered token. At most 256 bytes are read, and the trimming drops a line end that
// would otherwise get into the request header.
QString ReadTokenFile(const QString& fileName) {
  QFile file(fileName);
  if (!file.open(QIODevice::ReadOnly)) return {};
  return QString::fromLatin1(file.read(256)).trimmed();
}

// The plus sign of a local offset must not reach the URL as it is, since a query may read it as a
// space: "+02:00" becomes "%2B02%3A00".
QString Encoded(const QString& value) {
  return QString::fromLatin1(QUrl::toPercentEncoding(value));
}

}  // namespace

TPrintServerClient::TPrintServerClient(quint32 port, QString tokenFileName,
                                       QString enteredTokenFileName, QString machineKeyFileName)
    : port_(port),
      tokenFileName_(std::move(tokenFileName)),
      enteredTokenFileName_(std::move(enteredTokenFileName)),
      machineKeyFileName_(std::move(machineKeyFileName)) {
  enteredToken_ = ReadEnteredToken();
}

QString TPrintServerClient::BaseUrl() const { return GetLocalAPIServerURL(port_); }

// A stored token that cannot be unprotected with this machine's key counts as no token, and its
// error is not reported.
QString TPrintServerClient::ReadEnteredToken() const {
  QFile file(enteredTokenFileName_);
  if (enteredTokenFileName_.isEmpty() || !file.open(QIODevice::ReadOnly)) return {};
  QString plain;
  const QString error = TMachineDataProtection(machineKeyFileName_)
                            .Unprotect(QString::fromLatin1(file.readAll()).trimmed(), plain);
  return error.isEmpty() ? plain : QString();
}

QString TPrintServerClient::Token() const {
  const QString fromFile = ReadTokenFile(tokenFileName_);
  if (!fromFile.isEmpty()) return fromFile;
  const std::lock_guard<std::mutex> hold(enteredTokenLock_);
  return enteredToken_;
}

bool TPrintServerClient::TokenFromServerFile() const {
  return !ReadTokenFile(tokenFileName_).isEmpty();
}

QString TPrintServerClient::SetEnteredToken(const QString& token) {
  const QString trimmed = token.trimmed();
  QString error;
  // A blank token removes the stored file, and a file that does not exist is no error.
  if (trimmed.isEmpty()) {
    if (QFile::exists(enteredTokenFileName_) && !QFile::remove(enteredTokenFileName_))
      error = QStringLiteral("Cannot delete the file %1.").arg(enteredTokenFileName_);
  } else {
    QString stored;
    error = TMachineDataProtection(machineKeyFileName_).Protect(trimmed, stored);
    if (error.isEmpty()) {
      TSafeFileOptions options;
      // Mode 0600 leaves the file readable and writable by its owner only.
      options.mode = 0600;
      options.noFollow = true;
      error = WriteFileSafely(enteredTokenFileName_, stored.toLatin1(), options);
    }
  }
  // The lock is taken only now, so the file work above never holds up a request that is reading
  // the token. The new token is used even when storing it failed; the error text then concerns
  // only the stored copy.
  const std::lock_guard<std::mutex> hold(enteredTokenLock_);
  enteredToken_ = trimmed;
  return error;
}

QString TPrintServerClient::SendServiceRequest(const QString& path, const QByteArray& body,
                                               int expectedStatus, const QString& query,
                                               QString& answer) const {
  answer.clear();
  // The query's values arrive percent-encoded already; the rest of the URL is plain ASCII.
  QString url = BaseUrl() + path;
  if (!query.isEmpty()) url += u'?' + query;
  // Each call has its own client and reply, so requests from several threads share no transport
  // state.
  THttpClient client;
  client.ConnectTimeoutMs = ConnectTimeoutMs;
  client.ReadTimeoutMs = 60;
  client.MaxRedirects = 15;
  client.Headers << QStringLiteral("%1: %2").arg(QLatin1String(kControlTokenHeader), Token());
  THttpAnswer reply;
  // Null and empty differ here: QByteArray() sends a GET, while QByteArray("") sends a POST with
  // no content.
  const bool post = !body.isNull();
  QString error =
      client.Send(post ? QStringLiteral("POST") : QStringLiteral("GET"), url, body,
                  post ? QByteArray("application/json; charset=utf-8") : QByteArray(), reply);
  if (!error.isEmpty()) return error;
  // Even another success status is an error here. A status text "Not Found" with the body "no
  // trigger" gives "Not Found: no trigger".
  if (reply.Status != expectedStatus) {
    const QString text = QString::fromUtf8(reply.Body).trimmed();
    if (reply.Status == 401)
      return QStringLiteral("The print server refused the control token.") +
             (text.isEmpty() ? QString() : u' ' + text);
    return text.isEmpty() ? reply.StatusText : reply.StatusText + QStringLiteral(": ") + text;
  }
  answer = QString::fromUtf8(reply.Body);
  return {};
}

QString TPrintServerClient::SendServiceCommand(const QString& path) const {
  QString answer;
  // The empty but non-null body is what makes this a POST; a default QByteArray would turn the
  // command into a GET.
  return SendServiceRequest(path, QByteArray(""), 204, QString(), answer);
}

QString TPrintServerClient::CheckConnection(bool& tokenRefused) const {
  tokenRefused = false;
  THttpClient client;
  client.ConnectTimeoutMs = ConnectTimeoutMs;
  client.ReadTimeoutMs = 30;
  client.Headers << QStringLiteral("%1: %2").arg(QLatin1String(kControlTokenHeader), Token());
  THttpAnswer reply;
  const QString error =
      client.Send(QStringLiteral("GET"), BaseUrl() + QStringLiteral("/test"), {}, {}, reply);
  // Every transport failure gives the same translated message with the service's display name, and
  // the transport's own error text is dropped.
  if (!error.isEmpty() || reply.Status == 0)
    return GetLangConst(QStringLiteral("cMsg485"))
        .replace(QLatin1String("%s"), QString::fromLatin1(kPrintServerServiceDisplayName));
  if (reply.Status == 401) {
    tokenRefused = true;
    return QStringLiteral("The print server refused the control token.");
  }
  return reply.Status == 204 ? QString() : reply.StatusText;
}

// Without a trigger and with the description " paper ", the query holds msgType, beginDate and
// endDate in this order and ends with "&descr=paper".
QString TPrintServerClient::LogQuery(const TServerLogFilter& filter) {
  QStringList pairs;
  if (!filter.TriggerName.isEmpty())
    pairs << QStringLiteral("triggerName=") + Encoded(filter.TriggerName);
  pairs << QStringLiteral("msgType=") + Encoded(LogPrioritiesToStr(filter.Priorities));
  pairs << QStringLiteral("beginDate=") + Encoded(filter.BeginText);
  pairs << QStringLiteral("endDate=") + Encoded(filter.EndText);
  if (const QString descr = filter.Description.trimmed(); !descr.isEmpty())
    pairs << QStringLiteral("descr=") + Encoded(descr);
  return pairs.join(u'&');
}

}  // namespace kp
