// HTTP requests as the REST API and the control port read them: the request line, the header
// lines and the body by its Content-Length, from a connection that holds the input and then
// ends; then the rules that look at what was read. What a read request must be is checked too.
#include "FuzzSupport.h"

#include "foundation/TcpSocket.h"
#include "printserver/http/HttpRequestReader.h"
#include "printserver/http/HttpSecurity.h"

#include <sys/socket.h>
#include <unistd.h>

namespace {

// The whole input in the connection's buffer, and the writing end closed.
int ConnectionHolding(const std::uint8_t* data, std::size_t size) {
  int fds[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) return -1;
  std::size_t sent = 0;
  while (sent < size) {
    const ssize_t n = ::send(fds[1], data + sent, size - sent, MSG_NOSIGNAL);
    if (n <= 0) break;
    sent += static_cast<std::size_t>(n);
  }
  ::close(fds[1]);
  return fds[0];
}

void Check(bool holds) {
  if (!holds) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  kp::fuzz::InitFuzzing(false);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // More than a socket pair buffers without a reader.
  if (size > 64 * 1024) return 0;
  const int fd = ConnectionHolding(data, size);
  if (fd < 0) return 0;
  kp::TTcpConnection sock(fd);
  kp::THttpLimits limits;
  limits.readTimeoutMs = 200;
  limits.headDeadlineMs = 1000;
  kp::THttpRequestReader reader(sock, limits);
  kp::THttpRequest request;
  if (!reader.ReadRequestLine(request)) return 0;
  Check(!request.method.isEmpty() && !request.target.isEmpty());
  QString error;
  if (!reader.ReadHeaders(request, error)) {
    Check(!error.isEmpty());
    return 0;
  }
  // Only the two versions are answered; every line is a name and its colon.
  Check(request.protocol.isEmpty() || request.protocol == QLatin1String("HTTP/1.0") ||
        request.protocol == QLatin1String("HTTP/1.1"));
  Check(request.protocol.isEmpty() || !request.protocol.contains(u'\r'));
  for (const QString& line : request.headers) Check(line.indexOf(u':') > 0);
  Check(request.contentLength >= -1);
  QByteArray body;
  const kp::THttpBodyRead read = reader.ReadBody(request.contentLength, 1 << 20, body);
  if (read == kp::THttpBodyRead::Read && request.contentLength > 0)
    Check(body.size() == request.contentLength);
  if (read != kp::THttpBodyRead::Read) Check(body.isEmpty() || read == kp::THttpBodyRead::Failed);
  const bool local = kp::IsLocalProgram(true, request);
  Check(!local || !kp::MayComeFromAPage(request));
  Check(!kp::IsLocalProgram(false, request));
  kp::LoggableHeader(request.HeaderValue("api_key"));
  kp::LoggableTarget(request.target);
  return 0;
}
