/*
 * Opens listening sockets on an IPv4 or IPv6 address and reads and writes accepted connections
 * with blocking calls, using poll to limit the waits for input. A handle from Accept belongs to
 * the caller until it is given to a TTcpConnection, whose destructor closes it. ReadLine and
 * ReadBytes take from one buffer through a shared offset, so lines and counted bytes can be read
 * in turn even when they arrived together. The listener reports a failed Listen through its result
 * and errorCode, while a connection keeps its last failure in error_.
 */
#include "foundation/TcpSocket.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace kp {

namespace {

int SocketError(int code) { return code == EADDRINUSE ? kSocketAddressInUse : code; }

// Callers' number 10048 is no errno value, so it is turned back into EADDRINUSE before strerror
// sees it.
QString ErrorDescription(int code) {
  if (code == kSocketAddressInUse) code = EADDRINUSE;
  return QString::fromLocal8Bit(std::strerror(code));
}

// True means that poll reported something, which can also be a hang-up or an error; the recv or
// accept that follows then tells what happened. An interrupting signal starts the wait again with
// the full timeoutMs.
bool WaitFor(int fd, short events, int timeoutMs) {
  pollfd p{fd, events, 0};
  for (;;) {
    const int n = ::poll(&p, 1, timeoutMs);
    if (n < 0 && errno == EINTR) continue;
    return n > 0;
  }
}

}  // namespace

QString TTcpListener::Listen(const QString& address, quint16 port, int& errorCode) {
  Close();
  errorCode = 0;
  // A colon occurs only in IPv6 literals, so it selects the family. Host names are not resolved:
  // inet_pton refuses "localhost" and the result is EINVAL.
  const bool v6 = address.contains(u':');
  fd_ = ::socket(v6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  // The code arrives as a copy made before Close runs, because closing the descriptor may change
  // errno.
  auto fail = [&](int code) {
    errorCode = SocketError(code);
    Close();
    return ErrorDescription(errorCode);
  };
  if (fd_ < 0) return fail(errno);
  const int on = 1;
  ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  // Connections inherit it: closing waits up to 5 seconds for the answer to go out.
  const linger lingering{1, 5};
  ::setsockopt(fd_, SOL_SOCKET, SO_LINGER, &lingering, sizeof lingering);
  const QByteArray host = address.toLatin1();
  int bound = -1;
  if (v6) {
    sockaddr_in6 a{};
    a.sin6_family = AF_INET6;
    a.sin6_port = htons(port);
    if (::inet_pton(AF_INET6, host.constData(), &a.sin6_addr) != 1) return fail(EINVAL);
    bound = ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
  } else {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    if (::inet_pton(AF_INET, host.constData(), &a.sin_addr) != 1) return fail(EINVAL);
    bound = ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
  }
  if (bound != 0) return fail(errno);
  if (::listen(fd_, SOMAXCONN) != 0) return fail(errno);
  return {};
}

int TTcpListener::Accept(int timeoutMs, int wakeFd) {
  if (fd_ < 0) return -1;
  if (wakeFd < 0) {
    if (!WaitFor(fd_, POLLIN, timeoutMs)) return -1;
  } else {
    pollfd p[2] = {{fd_, POLLIN, 0}, {wakeFd, POLLIN, 0}};
    int ready = 0;
    while ((ready = ::poll(p, 2, timeoutMs)) < 0 && errno == EINTR) {
    }
    // Only the listening entry is examined, so a connection wins when both descriptors are ready.
    // Nothing is read from wakeFd; it stays readable until its owner drains it.
    if (ready <= 0 || (p[0].revents & POLLIN) == 0) return -1;
  }
  // The accepted socket does not inherit close-on-exec from the listener, so the flag is given
  // again to keep the handle out of started programs.
  return ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
}

// Asks the kernel instead of remembering Listen's argument, so that a port chosen for 0 is
// reported with its real number; 0 when not listening.
quint16 TTcpListener::Port() const {
  sockaddr_storage a{};
  socklen_t length = sizeof a;
  if (fd_ < 0 || ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &length) != 0) return 0;
  if (a.ss_family == AF_INET6) return ntohs(reinterpret_cast<sockaddr_in6*>(&a)->sin6_port);
  return ntohs(reinterpret_cast<sockaddr_in*>(&a)->sin_port);
}

void TTcpListener::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

// If the peer cannot be determined, the address stays empty and the peer does not count as
// loopback, but the handle is still owned.
TTcpConnection::TTcpConnection(int fd) : fd_(fd) {
  sockaddr_storage a{};
  socklen_t length = sizeof a;
  if (fd_ < 0 || ::getpeername(fd_, reinterpret_cast<sockaddr*>(&a), &length) != 0) return;
  char text[INET6_ADDRSTRLEN] = {};
  if (a.ss_family == AF_INET) {
    const auto* v4 = reinterpret_cast<const sockaddr_in*>(&a);
    ::inet_ntop(AF_INET, &v4->sin_addr, text, sizeof text);
    peerIsLoopback_ = (ntohl(v4->sin_addr.s_addr) >> 24) == 127;
  } else if (a.ss_family == AF_INET6) {
    const auto* v6 = reinterpret_cast<const sockaddr_in6*>(&a);
    ::inet_ntop(AF_INET6, &v6->sin6_addr, text, sizeof text);
    const unsigned char* b = v6->sin6_addr.s6_addr;
    peerIsLoopback_ = IN6_IS_ADDR_LOOPBACK(&v6->sin6_addr) ||
                      (IN6_IS_ADDR_V4MAPPED(&v6->sin6_addr) && b[12] == 127);
  }
  peerAddress_ = QString::fromLatin1(text);
}

TTcpConnection::~TTcpConnection() {
  if (fd_ < 0) return;
  ShutdownWrite();
  // What the peer still sends is read away for a moment: closing with unread bytes would reset
  // the connection and could take the answer with it.
  char scrap[16384];
  // The limits keep a talkative peer from holding up the destructor: at most 16 reads of 16 KiB,
  // each after a wait of up to 100 ms.
  for (int round = 0; round < 16 && WaitFor(fd_, POLLIN, 100); ++round)
    if (::recv(fd_, scrap, sizeof scrap, 0) <= 0) break;
  ::close(fd_);
}

bool TTcpConnection::WaitReadable(int timeoutMs) {
  if (WaitFor(fd_, POLLIN, timeoutMs)) return true;
  error_ = ETIMEDOUT;
  return false;
}

// Drops the taken bytes first, which moves the rest to the front and resets taken_; positions in
// buffer_ that a caller kept are invalid afterwards.
bool TTcpConnection::Fill(int timeoutMs) {
  if (taken_ > 0) {
    buffer_.remove(0, taken_);
    taken_ = 0;
  }
  if (!WaitReadable(timeoutMs)) return false;
  char chunk[16384];
  for (;;) {
    const ssize_t n = ::recv(fd_, chunk, sizeof chunk, 0);
    if (n > 0) {
      buffer_.append(chunk, n);
      return true;
    }
    if (n < 0 && errno == EINTR) continue;
    // An orderly end sets no errno, so it is reported as ECONNRESET.
    error_ = n == 0 ? ECONNRESET : errno;
    return false;
  }
}

bool TTcpConnection::ReadLine(QByteArray& line, int timeoutMs, int maxLength) {
  qsizetype searched = taken_;
  for (;;) {
    const qsizetype end = buffer_.indexOf('\n', searched);
    if (end >= 0) {
      qsizetype stop = end;
      // With "GET\r\n" at offset 0, end is 4 and stop becomes 3: the line is "GET" and taken_
      // moves to 5.
      if (stop > taken_ && buffer_.at(stop - 1) == '\r') --stop;
      line = buffer_.mid(taken_, stop - taken_);
      taken_ = end + 1;
      return true;
    }
    // Keeps a stream without LF from growing the buffer without bound.
    if (buffer_.size() - taken_ > maxLength) {
      error_ = EMSGSIZE;
      return false;
    }
    const qsizetype pending = buffer_.size() - taken_;
    if (!Fill(timeoutMs)) return false;
    // The pending bytes were already searched, so the next search begins at the first new byte.
    searched = taken_ + pending;
  }
}

bool TTcpConnection::ReadBytes(QByteArray& bytes, qint64 count, int timeoutMs) {
  bytes.clear();
  bytes.reserve(count);
  for (;;) {
    const qsizetype available = buffer_.size() - taken_;
    const qint64 missing = count - bytes.size();
    // A count of 0 is met here at once, without waiting for the peer.
    if (available >= missing) {
      bytes.append(buffer_.constData() + taken_, missing);
      taken_ += missing;
      return true;
    }
    bytes.append(buffer_.constData() + taken_, available);
    buffer_.clear();
    taken_ = 0;
    if (!Fill(timeoutMs)) return false;
  }
}

// Repeats send until everything is accepted by the kernel, since one call may take only a part.
// MSG_NOSIGNAL makes a closed peer an EPIPE error instead of a signal that would end the process.
bool TTcpConnection::Write(const QByteArray& bytes) {
  qsizetype sent = 0;
  while (sent < bytes.size()) {
    const ssize_t n = ::send(fd_, bytes.constData() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      error_ = n < 0 ? errno : EPIPE;
      return false;
    }
    sent += n;
  }
  return true;
}

void TTcpConnection::ShutdownWrite() {
  // The flag lets the destructor call this again after an explicit call.
  if (fd_ < 0 || shutDown_) return;
  shutDown_ = true;
  ::shutdown(fd_, SHUT_WR);
}

QString TTcpConnection::ErrorText() const { return ErrorDescription(error_); }

}  // namespace kp
