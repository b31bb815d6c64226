/*
 * Talks to three HTTP endpoints: the web service that takes support archives, the web site used as
 * an internet check, and the print server on this computer. Apart from the archive's result
 * record, outcomes travel as error texts in which empty means success. The upload builds its
 * address first, then the identification, then the client with its proxy, and stops at the first
 * step that leaves an error. The two routines that take the configured addresses also turn
 * exceptions into such texts.
 */
#include "foundation/NetServices.h"

#include "foundation/Crypto.h"
#include "foundation/Exceptions.h"
#include "foundation/FileUtils.h"
#include "foundation/HttpClient.h"
#include "foundation/LangConst.h"
#include "foundation/LogSaver.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace kp {

namespace {

// Joins the fields of the upload's identification; the web service splits at it.
const QString kUploadFieldSeparator = QStringLiteral("|#~#|");

bool IsHttpsAddress(const QString& address) {
  return address.startsWith(QLatin1String("https://"), Qt::CaseInsensitive);
}

}  // namespace

// The error is cleared on success, so a caller may pass a used string and test it afterwards.
// Slashes at the end of the base are dropped before one is added: a base ending in "//" and
// "upload.php" are joined by a single '/'.
QString WebServiceUrl(const TNetParams& net, const QString& path, QString& error) {
  QString base = net.WebServiceAddress.trimmed();
  while (base.endsWith(u'/')) base.chop(1);
  if (base.isEmpty()) {
    error = QStringLiteral("The address of the web service is not set.");
    return {};
  }
  error.clear();
  return base + u'/' + path;
}

QStringList ServiceAnswerLines(const QByteArray& body) {
  const QString text = QString::fromUtf8(body).trimmed();
  if (text.isEmpty()) return {};
  // The pair stands first in the pattern so that "\r\n" counts as one break; otherwise "OK\r\nabc"
  // would give an empty second line, and the upload reads its result from that line.
  static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
  return text.split(lineBreak);
}

QString SupportInstallationId() {
  QFile file(QStringLiteral("/etc/machine-id"));
  if (!file.open(QIODevice::ReadOnly)) return {};
  const QByteArray identity = file.readAll().trimmed();
  if (identity.isEmpty()) return {};
  // The machine's identity is not to be shown to others: only a digest bound to this program.
  const QByteArray digest =
      QCryptographicHash::hash(QByteArray(identity + "/Kestrelpad"), QCryptographicHash::Sha256);
  // The digest has 64 hexadecimal digits; the first 32, that is 128 bits, are kept.
  return QString::fromLatin1(digest.toHex().toUpper().left(32));
}

QString SupportMachineId() {
  // The program file's drive, also before the application object exists.
  const QString program = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
  const qint64 serial = GetDriveSerialNumber(QFileInfo(program).absolutePath());
  if (serial <= 0) return {};
  // Only the low 32 bits are kept, so the text has exactly 8 digits: a serial of 0x1000000AB gives
  // "000000AB".
  return QStringLiteral("%1").arg(static_cast<quint32>(serial), 8, 16, QLatin1Char('0')).toUpper();
}

TResult UploadSupportArchive(const QString& archiveFileName, const TNetParams& net,
                             const TProxyParams* proxy, const QString& languageCode) {
  TResult result;
  try {
    // The error goes straight into ErrS, which is what IsOk tests on the next line.
    const QString url = WebServiceUrl(net, QStringLiteral("upload.php"), result.ErrS);
    if (!result.IsOk()) return result;
    // Any other scheme ends here, before the identification is gathered or a client is made.
    if (!IsHttpsAddress(url)) {
      result.ErrS = QStringLiteral(
          "The support archive is sent only over https: the address of the web service is no "
          "https address.");
      return result;
    }
    const QString installationId = SupportInstallationId();
    // The order of the fields matters, as they carry no names. An identifier that could not be
    // obtained stays in the list as an empty field, so those after it keep their positions.
    const QString identification =
        QStringList{installationId, MD5Hex(installationId).left(8),
                    QFileInfo(archiveFileName).fileName(), SupportMachineId()}
            .join(kUploadFieldSeparator);

    THttpClient client;
    client.HttpsOnly = true;
    client.MaxRedirects = 15;
    result.ErrS = ApplyProxySettings(client, proxy);
    if (!result.IsOk()) return result;
    THttpAnswer answer;
    // The identification must be URL-encoded: its separator contains '#', which would otherwise
    // end the query and cut off the rest.
    result.ErrS = client.PostFile(url + QStringLiteral("?arr=") + URLEncodeText(identification) +
                                      QStringLiteral("&uilang=") + URLEncodeText(languageCode),
                                  QStringLiteral("file"), archiveFileName, answer);
    if (!result.IsOk()) return result;
    const QStringList lines = ServiceAnswerLines(answer.Body);
    // "OK" followed by "T-17" gives Val "T-17", while "FAIL" followed by "Too large" gives ErrS
    // "Too large". With fewer than two lines neither is set, whatever the line says.
    if (lines.size() > 1) {
      if (lines[0].trimmed() == QLatin1String("OK"))
        result.Val = lines[1].trimmed();
      else
        result.ErrS = lines[1].trimmed();
    }
  } catch (...) {
    result.ErrS = CurrentExceptionMessage();
  }
  return result;
}

QString CheckInternetConnection(const TNetParams& net, const TProxyParams* proxy, int readTimeoutMs,
                                int connectTimeoutMs) {
  AddToLog(QStringLiteral("Checking Internet connection... "), lmtInfo);
  QString error;
  try {
    QString site = net.SiteAddress.trimmed();
    while (site.endsWith(u'/')) site.chop(1);
    if (site.isEmpty()) {
      error = QStringLiteral("The address of the web site is not set.");
    } else {
      // The content of the answer is not looked at; only the error text of the download decides.
      QByteArray answer;
      error = DownloadToStream(answer, site + QStringLiteral("/forCheckingInternetFromKestrelpad"),
                               proxy, readTimeoutMs, connectTimeoutMs, false, net.UserAgent);
    }
  } catch (...) {
    error = CurrentExceptionMessage();
  }
  // Every path above ends here, so each opening log line gets its closing one, also after an
  // exception.
  if (error.isEmpty())
    AddToLog(QStringLiteral("Internet connection check completed: OK"), lmtInfo);
  else
    AddToLog(QStringLiteral("Internet connection check completed: Error=") + error, lmtError);
  return error;
}

QString GetLocalAPIServerURL(quint32 printServerPort) {
  return QStringLiteral("http://127.0.0.1:") + QString::number(printServerPort);
}

QString TestPrintServerConnection(quint32 printServerPort, const QString& controlToken) {
  THttpClient client;
  client.ConnectTimeoutMs = 10000;
  client.MaxRedirects = 15;
  if (!controlToken.isEmpty()) client.Headers << QStringLiteral("X-Control-Token: ") + controlToken;
  THttpAnswer answer;
  const QString error = client.Send(
      QStringLiteral("GET"), GetLocalAPIServerURL(printServerPort) + u"/test", {}, {}, answer);
  // A request that failed and a status outside 200 to 299, such as 404, give the same message
  // naming the service.
  if (!error.isEmpty() || answer.Status < 200 || answer.Status >= 300) {
    const QString name = QString::fromLatin1(kPrintServerServiceDisplayName);
    return GetLangConst(QStringLiteral("cMsg485")).replace(QLatin1String("%s"), name);
  }
  // Only 204 counts as the expected answer; another status in the 200 range, such as 200 itself,
  // hands its status text back as the error text.
  return answer.Status == 204 ? QString() : answer.StatusText;
}

}  // namespace kp
