/*
 * Decides from the peer address and the header lines whether a request was made by a program on
 * this machine. IsLocalProgram joins the single checks: a loopback peer, a loopback Host, no proxy
 * line and no sign of a web page. Apart from these stand the comparison of tokens and the
 * functions that blank out API keys in text meant for a log.
 */
#include "printserver/http/HttpSecurity.h"

#include "foundation/TcpSocket.h"
#include "printserver/http/HttpRequestReader.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <QRegularExpression>
#include <QStringList>

namespace kp {

namespace {

bool IsPortText(const QString& port) {
  // Five digits at most, so toInt cannot overflow before the range is checked.
  if (port.isEmpty() || port.size() > 5) return false;
  for (const QChar c : port)
    if (c < u'0' || c > u'9') return false;
  return port.toInt() <= 65535;
}

}  // namespace

bool IsLoopbackAddress(const QString& address) {
  const QByteArray text = address.toLatin1();
  in_addr v4{};
  if (::inet_pton(AF_INET, text.constData(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
  in6_addr v6{};
  if (::inet_pton(AF_INET6, text.constData(), &v6) != 1) return false;
  return IN6_IS_ADDR_LOOPBACK(&v6) || (IN6_IS_ADDR_V4MAPPED(&v6) && v6.s6_addr[12] == 127);
}

bool IsLoopbackHost(const QString& host) {
  QString name = host;
  QString port;
  bool hasPort = false;
  if (host.startsWith(u'[')) {
    // Brackets hold an IPv6 address.
    const qsizetype close = host.indexOf(u']');
    if (close < 0) return false;
    // "[::1]:8080" gives the name "::1" and the rest ":8080".
    name = host.mid(1, close - 1);
    const QString rest = host.mid(close + 1);
    if (!rest.isEmpty()) {
      if (!rest.startsWith(u':')) return false;
      hasPort = true;
      port = rest.mid(1);
    }
    if (!name.contains(u':')) return false;
  } else if (const qsizetype colon = host.indexOf(u':'); colon >= 0) {
    // An IPv6 address without brackets fails here: "::1" splits at its first colon and leaves
    // ":1", which is no port.
    hasPort = true;
    port = host.mid(colon + 1);
    name = host.left(colon);
  }
  if (hasPort && !IsPortText(port)) return false;
  return name.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0 ||
         IsLoopbackAddress(name);
}

bool ComesFromAnotherSite(const THttpRequest& request) {
  // The line's presence is enough; its value is not compared with the Host.
  if (!request.HeaderValues("Origin").isEmpty()) return true;
  for (const QString& site : request.HeaderValues("Sec-Fetch-Site"))
    if (site.compare(QLatin1String("none"), Qt::CaseInsensitive) != 0 &&
        site.compare(QLatin1String("same-origin"), Qt::CaseInsensitive) != 0)
      return true;
  // A page of this server is "http://" and the Host it was loaded from.
  const QString own = QStringLiteral("http://") + request.HeaderValue("Host").toLower();
  for (const QString& referer : request.HeaderValues("Referer")) {
    if (referer.isEmpty()) continue;
    const QString lower = referer.toLower();
    if (!lower.startsWith(own)) return true;
    const QChar next = lower.size() > own.size() ? lower[own.size()] : QChar(u'/');
    if (next != u'/' && next != u'?' && next != u'#') return true;
  }
  return false;
}

bool MayComeFromAPage(const THttpRequest& request) {
  // Each Host line has to pass, so a second one cannot hide behind a loopback name.
  for (const QString& host : request.HeaderValues("Host"))
    if (!IsLoopbackHost(host)) return true;
  return ComesFromAnotherSite(request);
}

bool IsForwarded(const THttpRequest& request) {
  return !request.HeaderValues("X-Forwarded-For").isEmpty() ||
         !request.HeaderValues("Forwarded").isEmpty();
}

bool IsLocalProgram(bool peerIsLoopback, const THttpRequest& request) {
  // The Host check is needed here because MayComeFromAPage lets a request without a Host line
  // through.
  return peerIsLoopback && !request.HeaderValues("Host").isEmpty() && !IsForwarded(request) &&
         !MayComeFromAPage(request);
}

bool IsLocalProgram(const TTcpConnection* sock, const THttpRequest& request) {
  return !sock || IsLocalProgram(sock->PeerIsLoopback(), request);
}

bool SameToken(const QByteArray& a, const QByteArray& b) {
  // Two empty texts do not match, so a key that is not set is matched by nothing.
  if (a.size() != b.size() || a.isEmpty()) return false;
  unsigned char diff = 0;
  // Differences are gathered and the loop runs to the end, instead of stopping at the first one.
  for (qsizetype i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
  return diff == 0;
}

QString LoggableHeader(const QString& line) {
  // api-key is not the key header, but it is what a client meant as one.
  const QString lower = line.toLower();
  if (!lower.startsWith(QLatin1String("api_key")) && !lower.startsWith(QLatin1String("api-key")))
    return line;
  const qsizetype colon = line.indexOf(u':');
  // "api_key: abc" becomes "api_key: ***".
  return (colon < 0 ? line : line.left(colon + 1)) + QStringLiteral(" ***");
}

QString LoggableTarget(const QString& target) {
  // The value ends at the next "&": "/x?api_key=abc&a=1" becomes "/x?api_key=***&a=1".
  static const QRegularExpression key(QStringLiteral("([?&]api[_-]?key=)[^&]*"),
                                      QRegularExpression::CaseInsensitiveOption);
  QString text = target;
  return text.replace(key, QStringLiteral("\\1***"));
}

}  // namespace kp
