// The security rules that the REST API and the control port share: a request without a key is
// taken only from a program on this machine (a loopback peer that names this machine by a
// loopback Host and shows no sign of a page of another site), tokens are compared in constant
// time, and keys never reach a log.
#pragma once

#include <QByteArray>
#include <QString>

namespace kp {

class TTcpConnection;
struct THttpRequest;

// An address of this machine's loopback: 127.0.0.0/8, ::1, or an IPv4-mapped 127 address.
bool IsLoopbackAddress(const QString& address);
// A Host value that names this machine by loopback: localhost, a 127.0.0.0/8 address or [::1],
// each with or without a port.
bool IsLoopbackHost(const QString& host);
// The request shows that a page of another site sent it: an Origin header, a Referer of another
// origin than the Host, or a Sec-Fetch-Site other than none or same-origin.
bool ComesFromAnotherSite(const THttpRequest& request);
// A request that a web page in a browser may have sent: a Host line that does not name this
// machine by loopback (a page that reached the port through a name of its own, DNS rebinding),
// or a sign of another site. A request without a Host line is no browser's.
bool MayComeFromAPage(const THttpRequest& request);
// A request that a proxy passed on for a client of its own (X-Forwarded-For or Forwarded): a
// proxy on this machine is a loopback peer for every client it serves.
bool IsForwarded(const THttpRequest& request);
// A program on this machine and not a web page: the peer is the loopback, the request names this
// machine by loopback in its Host, no proxy passed it on, and it may not come from a page.
bool IsLocalProgram(bool peerIsLoopback, const THttpRequest& request);
// As above for the connection's peer. Without a connection (a request made in the process) it
// is.
bool IsLocalProgram(const TTcpConnection* sock, const THttpRequest& request);
// Equal non-empty texts, in a time that does not depend on where they differ.
bool SameToken(const QByteArray& a, const QByteArray& b);
// A header line as it may be logged: an API key line loses its value.
QString LoggableHeader(const QString& line);
// A target as it may be logged: the value of an api_key query parameter is hidden.
QString LoggableTarget(const QString& target);

}  // namespace kp
