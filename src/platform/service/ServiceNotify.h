// The service's reports to systemd (readiness, stopping, status): one datagram to the socket
// that $NOTIFY_SOCKET names, as a unit of Type=notify expects.
#pragma once

#include <QByteArray>

namespace kp {

// Sends the state text ("READY=1", "STOPPING=1", "STATUS=..."). False when no service manager
// listens ($NOTIFY_SOCKET unset or not a path or "@" abstract name) or the datagram was not
// taken; never blocks and never throws.
bool NotifyServiceManager(const QByteArray& state);

}  // namespace kp
