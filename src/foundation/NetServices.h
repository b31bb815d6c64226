// The network services of the program: the upload of a support archive to the maker's web
// service, the internet check against the maker's site, and the address and connection test of
// the print server on this computer.
#pragma once

#include "foundation/NetParams.h"
#include "foundation/ProxyParams.h"
#include "foundation/Result.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace kp {

// <WebServiceAddress>/<path>; empty, with `error` set, when no address is configured.
QString WebServiceUrl(const TNetParams& net, const QString& path, QString& error);
// The answer of the maker's web service: the body as UTF-8 text, trimmed, in lines.
QStringList ServiceAnswerLines(const QByteArray& body);

// The display name of the print server's service, as the connection test names it.
inline constexpr char kPrintServerServiceDisplayName[] = "Kestrelpad26 - Print Server";

// Sends the archive as the multipart part "file" to <WebServiceAddress>/upload.php, with the
// installation's identification in "arr" and the interface language in "uilang". Only https
// addresses are used, with the server's certificate checked. An answer "OK" + line gives Val
// = that line; another first line gives ErrS = the second line; a shorter answer is a success
// with an empty Val.
TResult UploadSupportArchive(const QString& archiveFileName, const TNetParams& net,
                             const TProxyParams* proxy, const QString& languageCode);

// The identification values the support upload sends: a digest of the machine's identity made
// for this program (not the identity itself), and the identifier of the program's drive as 8
// hexadecimal digits. Empty when it cannot be obtained.
QString SupportInstallationId();
QString SupportMachineId();

// GETs <SiteAddress>/forCheckingInternetFromKestrelpad and logs the check. Error text, empty
// when the site answered.
QString CheckInternetConnection(const TNetParams& net, const TProxyParams* proxy, int readTimeoutMs,
                                int connectTimeoutMs);

// "http://127.0.0.1:" and the print server's control port.
QString GetLocalAPIServerURL(quint32 printServerPort);

// GETs <local address>/test: 204 is success; another answer gives its status line; no answer
// (or a failed request) gives cMsg485 naming the service. Error text.
// controlToken, when given, goes with the request as the server's control token.
QString TestPrintServerConnection(quint32 printServerPort, const QString& controlToken = {});

}  // namespace kp
