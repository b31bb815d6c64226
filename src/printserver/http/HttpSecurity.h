// The security rules that the REST API and the control port share: a request from a web page
// (it carries an Origin header) is no local program, a request without a key is taken only from
// this machine, tokens are compared in constant time, and keys never reach a log.
#pragma once

#include <QByteArray>
#include <QString>

namespace kp {

class TTcpConnection;
struct THttpRequest;

// A program on this machine and not a web page in a browser: the peer is the loopback and the
// request has no Origin header. Without a connection (a request made in the process) it is.
bool IsLocalProgram(const TTcpConnection* sock, const THttpRequest& request);
// Equal non-empty texts, in a time that does not depend on where they differ.
bool SameToken(const QByteArray& a, const QByteArray& b);
// A header line as it may be logged: an API key line loses its value.
QString LoggableHeader(const QString& line);
// A target as it may be logged: the value of an api_key query parameter is hidden.
QString LoggableTarget(const QString& target);

}  // namespace kp
