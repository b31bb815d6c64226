// The listening side of the program's HTTP servers: one step of an accept loop, which under a
// connection cap takes a new connection only while there is room, and closes at once one of a
// peer that holds its share of the cap already. A write to a connection whose peer takes
// nothing of it for the send time-out fails.
#pragma once

#include "foundation/TcpSocket.h"

#include <QString>

namespace kp {

class THttpConnectionLimit;

// How long one write of an answer waits for the peer to take some of it.
inline constexpr int kHttpSendTimeoutMs = 10000;

class THttpListener {
 public:
  // A full house leaves new connections in the accept queue until one ends; none: no cap.
  explicit THttpListener(THttpConnectionLimit* limit = nullptr,
                         int sendTimeoutMs = kHttpSendTimeoutMs)
      : limit_(limit), sendTimeoutMs_(sendTimeoutMs) {}

  // As TTcpListener::Listen.
  QString Listen(const QString& address, quint16 port, int& errorCode) {
    return listener_.Listen(address, port, errorCode);
  }
  // The handle of the next connection, or -1 when none came within waitMs (each of the wait for
  // room and the wait for a connection takes at most that long) or it was refused. A readable
  // wakeFd ends the wait. peer, when given, gets the address that the connection's slot counts:
  // the peer's, empty for the loopback.
  int Next(int waitMs, int wakeFd = -1, QString* peer = nullptr);
  quint16 Port() const { return listener_.Port(); }
  void Close() { listener_.Close(); }

 private:
  THttpConnectionLimit* limit_;
  int sendTimeoutMs_;
  TTcpListener listener_;
};

}  // namespace kp
