#include "printserver/http/HttpSecurity.h"

#include "foundation/TcpSocket.h"
#include "printserver/http/HttpRequestReader.h"

#include <QRegularExpression>

namespace kp {

bool IsLocalProgram(const TTcpConnection* sock, const THttpRequest& request) {
  return !sock || (sock->PeerIsLoopback() && !request.hasOrigin);
}

bool SameToken(const QByteArray& a, const QByteArray& b) {
  if (a.size() != b.size() || a.isEmpty()) return false;
  unsigned char diff = 0;
  for (qsizetype i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
  return diff == 0;
}

QString LoggableHeader(const QString& line) {
  // api-key is not the key header, but it is what a client meant as one.
  const QString lower = line.toLower();
  if (!lower.startsWith(QLatin1String("api_key")) && !lower.startsWith(QLatin1String("api-key")))
    return line;
  const qsizetype colon = line.indexOf(u':');
  return (colon < 0 ? line : line.left(colon + 1)) + QStringLiteral(" ***");
}

QString LoggableTarget(const QString& target) {
  static const QRegularExpression key(QStringLiteral("([?&]api[_-]?key=)[^&]*"),
                                      QRegularExpression::CaseInsensitiveOption);
  QString text = target;
  return text.replace(key, QStringLiteral("\\1***"));
}

}  // namespace kp
