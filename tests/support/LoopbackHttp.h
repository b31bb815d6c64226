// Raw HTTP exchanges with a server of the program on 127.0.0.1: the request's bytes are sent as
// they stand, so tests can send what no client library would.
#pragma once

#include "foundation/TcpSocket.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QByteArray>
#include <QList>

#include <atomic>
#include <chrono>

namespace kp::test {

// Everything the server wrote on one connection until it closed it or the time ran out; empty
// when it wrote nothing.
inline QByteArray LoopbackExchange(quint16 port, const QByteArray& request, int timeoutMs = 60000) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return {};
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  QByteArray answer;
  if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) {
    ::send(fd, request.constData(), request.size(), MSG_NOSIGNAL);
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          end - std::chrono::steady_clock::now());
      pollfd p{fd, POLLIN, 0};
      if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) <= 0) break;
      char chunk[65536];
      const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
      if (n <= 0) break;
      answer.append(chunk, n);
    }
  }
  ::close(fd);
  return answer;
}

// The status code of the answer; 0 without one.
inline int LoopbackStatus(quint16 port, const QByteArray& request, int timeoutMs = 30000) {
  const QByteArray answer = LoopbackExchange(port, request, timeoutMs);
  return answer.left(answer.indexOf('\r')).split(' ').value(1).toInt();
}

// A port on 127.0.0.1 that was free a moment ago, taken below the kernel's ephemeral ports
// (32768 and up), so that the outgoing connections of tests running at the same time do not
// take it before the server under test listens on it. Each call gives another port.
inline quint16 FreeLoopbackPort() {
  static std::atomic<unsigned> next{static_cast<unsigned>(::getpid()) * 7919u};
  for (int attempt = 0; attempt < 1000; ++attempt) {
    const auto port = static_cast<quint16>(20000 + next.fetch_add(1) % 12000);
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) break;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool free = ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    ::close(fd);
    if (free) return port;
  }
  TTcpListener listener;
  int code = 0;
  listener.Listen(QStringLiteral("127.0.0.1"), 0, code);
  return listener.Port();
}

}  // namespace kp::test
