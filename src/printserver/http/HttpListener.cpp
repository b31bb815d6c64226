/*
 * Takes one connection per call: waits for room under the cap, accepts, works out the peer's
 * address, refuses a peer that is at its share and sets the send time-out. The caller owns the
 * returned handle and counts the connection under the address it gets in peer.
 */
#include "printserver/http/HttpListener.h"

#include "printserver/http/HttpConnectionLimit.h"
#include "printserver/http/HttpSecurity.h"

#include <arpa/inet.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

namespace kp {

namespace {

// The address of the connection's peer as text; empty when it has none.
QString PeerAddressOf(int fd) {
  sockaddr_storage a{};
  socklen_t length = sizeof a;
  if (::getpeername(fd, reinterpret_cast<sockaddr*>(&a), &length) != 0) return {};
  char text[INET6_ADDRSTRLEN] = {};
  const void* address =
      a.ss_family == AF_INET6
          ? static_cast<const void*>(&reinterpret_cast<sockaddr_in6*>(&a)->sin6_addr)
          : static_cast<const void*>(&reinterpret_cast<sockaddr_in*>(&a)->sin_addr);
  if (!::inet_ntop(a.ss_family, address, text, sizeof text)) return {};
  return QString::fromLatin1(text);
}

}  // namespace

int THttpListener::Next(int waitMs, int wakeFd, QString* peer) {
  if (limit_ && !limit_->WaitForRoom(waitMs)) return -1;
  const int handle = listener_.Accept(waitMs, wakeFd);
  if (handle < 0) return handle;
  QString address = PeerAddressOf(handle);
  // An empty address is how the limit knows the loopback, which has no share of its own.
  if (IsLoopbackAddress(address)) address.clear();
  if (limit_ && !limit_->PeerHasRoom(address)) {
    ::close(handle);
    return -1;
  }
  // Split into seconds and microseconds: 1500 ms becomes 1 s and 500000 us.
  const timeval sendTimeout{sendTimeoutMs_ / 1000, (sendTimeoutMs_ % 1000) * 1000};
  ::setsockopt(handle, SOL_SOCKET, SO_SNDTIMEO, &sendTimeout, sizeof sendTimeout);
  if (peer) *peer = address;
  return handle;
}

}  // namespace kp
