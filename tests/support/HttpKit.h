// The test HTTP kit: free ports on 127.0.0.1, raw exchanges with a server there or in a network
// namespace of the test (the request's bytes sent as they stand, so tests can send what no
// client library would), and a small HTTP server for tests (one thread, one request per
// connection, answers from a handler, every request kept). Its core needs no Qt (the benchmarks
// use it); the QByteArray forms are there for targets that build with Qt.
#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sched.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#ifdef QT_CORE_LIB
#include <QByteArray>
#endif

namespace kp::test {

// A TCP socket bound to the port on 127.0.0.1 (0: one the kernel picks, told in boundPort);
// -1 when it cannot be bound.
inline int BindLoopback(int port, int* boundPort = nullptr, bool reuseAddress = true) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  const int reuse = 1;
  if (reuseAddress) ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    return -1;
  }
  socklen_t length = sizeof address;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  if (boundPort) *boundPort = ntohs(address.sin_port);
  return fd;
}

// A port on 127.0.0.1 that was free a moment ago, taken below the kernel's ephemeral ports
// (32768 and up), so that the outgoing connections of tests running at the same time do not
// take it before the server under test listens on it. Each call gives another port.
inline std::uint16_t FreeLoopbackPort() {
  static std::atomic<unsigned> next{static_cast<unsigned>(::getpid()) * 7919u};
  for (int attempt = 0; attempt < 1000; ++attempt) {
    const auto port = static_cast<std::uint16_t>(20000 + next.fetch_add(1) % 12000);
    const int fd = BindLoopback(port, nullptr, false);
    if (fd >= 0) {
      ::close(fd);
      return port;
    }
  }
  int port = 0;
  const int fd = BindLoopback(0, &port);
  if (fd >= 0) ::close(fd);
  return static_cast<std::uint16_t>(port);
}

// A connection to the IPv4 address and port; -1 when it cannot be made. With a network
// namespace (its name under /run/netns, as `ip netns add` makes it) the socket is made in that
// namespace, on a thread that joins it, and stays in it.
inline int ConnectTo(const std::string& host, int port, const std::string& netns = {}) {
  const auto connect = [&host, port] {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    if (::inet_pton(AF_INET, host.c_str(), &address.sin_addr) == 1 &&
        ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0)
      return fd;
    ::close(fd);
    return -1;
  };
  if (netns.empty()) return connect();
  int fd = -1;
  std::thread([&] {
    const int ns = ::open(("/run/netns/" + netns).c_str(), O_RDONLY | O_CLOEXEC);
    if (ns < 0) return;
    if (::setns(ns, CLONE_NEWNET) == 0) fd = connect();
    ::close(ns);
  }).join();
  return fd;
}

// A connection to the port on 127.0.0.1; -1 when it cannot be made.
inline int ConnectLoopback(int port) { return ConnectTo("127.0.0.1", port); }

// Whether bytes (or the end) arrive on the connection within the time.
inline bool WaitReadable(int fd, int timeoutMs) {
  pollfd p{fd, POLLIN, 0};
  return ::poll(&p, 1, timeoutMs) > 0;
}

inline bool SendAll(int fd, const std::string& data) {
  std::size_t sent = 0;
  while (sent < data.size()) {
    const long n = ::send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) return false;
    sent += static_cast<std::size_t>(n);
  }
  return true;
}

// Everything the server wrote on the connection until it closed it or the time ran out, after
// the request was sent; the connection is closed. Empty when it wrote nothing.
inline std::string ExchangeOn(int fd, const std::string& request, int timeoutMs = 60000) {
  if (fd < 0) return {};
  std::string answer;
  SendAll(fd, request);
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        end - std::chrono::steady_clock::now());
    if (left.count() <= 0 || !WaitReadable(fd, static_cast<int>(left.count()))) break;
    char chunk[65536];
    const long n = ::recv(fd, chunk, sizeof chunk, 0);
    if (n <= 0) break;
    answer.append(chunk, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return answer;
}

// Everything the server on 127.0.0.1 wrote on one connection until it closed it or the time ran
// out; empty when it wrote nothing or no connection could be made.
inline std::string RawExchange(int port, const std::string& request, int timeoutMs = 60000) {
  return ExchangeOn(ConnectLoopback(port), request, timeoutMs);
}

// The status code of an answer's text; 0 without one.
inline int AnswerStatus(const std::string& answer) {
  const std::size_t space = answer.find(' ');
  if (space == std::string::npos || space > answer.find('\r')) return 0;
  return std::atoi(answer.c_str() + space + 1);
}

// GET of a path over plain HTTP/1.0: the whole answer as sent.
inline std::string RawHttpGet(int port, const std::string& path,
                              const std::vector<std::string>& headerLines = {}) {
  std::string request = "GET " + path + " HTTP/1.0\r\nHost: 127.0.0.1\r\n";
  for (const std::string& line : headerLines) request += line + "\r\n";
  return RawExchange(port, request + "\r\n");
}

#ifdef QT_CORE_LIB
inline QByteArray LoopbackExchange(quint16 port, const QByteArray& request, int timeoutMs = 60000) {
  return QByteArray::fromStdString(RawExchange(port, request.toStdString(), timeoutMs));
}

inline int LoopbackStatus(quint16 port, const QByteArray& request, int timeoutMs = 30000) {
  return AnswerStatus(RawExchange(port, request.toStdString(), timeoutMs));
}
#endif

struct HttpRequest {
  std::string method;
  std::string target;   // as sent: a path, or a whole URL when sent to a proxy
  std::string version;  // "HTTP/1.0", "HTTP/1.1"
  std::map<std::string, std::string> headers;  // names in lower case
  std::string body;
  bool tls = false;

  std::string Header(const std::string& name) const {
    const auto it = headers.find(name);
    return it == headers.end() ? std::string() : it->second;
  }
};

struct HttpReply {
  int status = 200;
  std::string reason = "OK";
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  long declaredLength = -1;  // a Content-Length other than the body's: a broken answer

  static HttpReply Text(std::string body, int status = 200, std::string reason = "OK") {
    HttpReply reply;
    reply.status = status;
    reply.reason = std::move(reason);
    reply.body = std::move(body);
    return reply;
  }
  static HttpReply Redirect(std::string location) {
    HttpReply reply = Text({}, 302, "Found");
    reply.headers.emplace_back("Location", std::move(location));
    return reply;
  }
};

// One accepted connection.
class HttpConnection {
 public:
  explicit HttpConnection(int fd) : fd_(fd) {}
  virtual ~HttpConnection() { ::close(fd_); }
  virtual long Read(char* buffer, std::size_t size) { return ::recv(fd_, buffer, size, 0); }
  virtual bool Write(const std::string& data) {
    std::size_t sent = 0;
    while (sent < data.size()) {
      const long n = ::send(fd_, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
      if (n <= 0) return false;
      sent += static_cast<std::size_t>(n);
    }
    return true;
  }
  virtual bool IsTls() const { return false; }

 protected:
  int fd_;
};

using HttpConnectionFactory = std::function<std::unique_ptr<HttpConnection>(int fd)>;
using HttpHandler = std::function<HttpReply(const HttpRequest&)>;

class LocalHttpServer {
 public:
  explicit LocalHttpServer(HttpHandler handler, HttpConnectionFactory factory = {})
      : handler_(std::move(handler)), factory_(std::move(factory)) {
    listener_ = BindLoopback(0, &port_);
    ::listen(listener_, 16);
    thread_ = std::thread([this] { Serve(); });
  }
  ~LocalHttpServer() {
    ::shutdown(listener_, SHUT_RDWR);
    ::close(listener_);
    thread_.join();
  }
  LocalHttpServer(const LocalHttpServer&) = delete;
  LocalHttpServer& operator=(const LocalHttpServer&) = delete;

  int Port() const { return port_; }
  std::string Url(const std::string& path = {}, const char* scheme = "http") const {
    return std::string(scheme) + "://127.0.0.1:" + std::to_string(port_) + path;
  }
  std::vector<HttpRequest> Requests() {
    std::lock_guard lock(requestsLock_);
    return requests_;
  }

 private:
  void Serve() {
    for (;;) {
      const int fd = ::accept(listener_, nullptr, nullptr);
      if (fd < 0) return;
      // A client that stops sending cannot hold the server for long.
      timeval timeout{5, 0};
      ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
      std::unique_ptr<HttpConnection> connection =
          factory_ ? factory_(fd) : std::make_unique<HttpConnection>(fd);
      if (connection) Handle(*connection);
    }
  }

  void Handle(HttpConnection& connection) {
    std::string data;
    char buffer[8192];
    std::size_t headEnd = std::string::npos;
    while ((headEnd = data.find("\r\n\r\n")) == std::string::npos) {
      const long n = connection.Read(buffer, sizeof buffer);
      if (n <= 0) return;
      data.append(buffer, static_cast<std::size_t>(n));
    }
    HttpRequest request;
    request.tls = connection.IsTls();
    const std::string head = data.substr(0, headEnd);
    const std::size_t firstLineEnd = std::min(head.find("\r\n"), head.size());
    const std::string firstLine = head.substr(0, firstLineEnd);
    request.method = firstLine.substr(0, firstLine.find(' '));
    request.target = firstLine.substr(request.method.size() + 1);
    const std::size_t targetEnd = request.target.find(' ');
    if (targetEnd != std::string::npos) request.version = request.target.substr(targetEnd + 1);
    request.target = request.target.substr(0, targetEnd);
    std::size_t at = firstLineEnd;
    while (at < head.size()) {
      const std::size_t next = std::min(head.find("\r\n", at + 2), head.size());
      const std::string line = head.substr(at + 2, next - at - 2);
      const std::size_t colon = line.find(':');
      if (colon != std::string::npos) {
        std::string name = line.substr(0, colon);
        std::transform(name.begin(), name.end(), name.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        std::string value = line.substr(colon + 1);
        value.erase(0, value.find_first_not_of(' '));
        request.headers[name] = value;
      }
      at = next;
    }
    if (request.Header("expect") == "100-continue")
      connection.Write("HTTP/1.1 100 Continue\r\n\r\n");
    const std::string lengthText = request.Header("content-length");
    const std::size_t bodyLength = lengthText.empty() ? 0 : std::stoul(lengthText);
    request.body = data.substr(headEnd + 4);
    while (request.body.size() < bodyLength) {
      const long n = connection.Read(buffer, sizeof buffer);
      if (n <= 0) break;
      request.body.append(buffer, static_cast<std::size_t>(n));
    }
    {
      std::lock_guard lock(requestsLock_);
      requests_.push_back(request);
    }
    const HttpReply reply = handler_(request);
    std::string text = "HTTP/1.1 " + std::to_string(reply.status) + ' ' + reply.reason + "\r\n";
    for (const auto& [name, value] : reply.headers) text += name + ": " + value + "\r\n";
    const long length =
        reply.declaredLength >= 0 ? reply.declaredLength : static_cast<long>(reply.body.size());
    if (reply.status != 204 && reply.status != 304)
      text += "Content-Length: " + std::to_string(length) + "\r\n";
    text += "Connection: close\r\n\r\n" + reply.body;
    connection.Write(text);
  }

  HttpHandler handler_;
  HttpConnectionFactory factory_;
  int listener_ = -1;
  int port_ = 0;
  std::mutex requestsLock_;  // guards requests_
  std::vector<HttpRequest> requests_;
  std::thread thread_;
};

// An answer read back from its text: status line, headers, body.
inline HttpReply ParseHttpAnswer(const std::string& answer) {
  HttpReply reply;
  const std::size_t headEnd = answer.find("\r\n\r\n");
  if (headEnd == std::string::npos) return HttpReply::Text({}, 502, "Bad Gateway");
  const std::string head = answer.substr(0, headEnd);
  const std::size_t firstSpace = head.find(' ');
  reply.status = std::stoi(head.substr(firstSpace + 1, 3));
  const std::size_t lineEnd = std::min(head.find("\r\n"), head.size());
  reply.reason =
      head.substr(std::min(firstSpace + 5, lineEnd), lineEnd - std::min(firstSpace + 5, lineEnd));
  std::size_t at = lineEnd;
  while (at < head.size()) {
    const std::size_t next = std::min(head.find("\r\n", at + 2), head.size());
    const std::string line = head.substr(at + 2, next - at - 2);
    const std::size_t colon = line.find(':');
    std::string name = line.substr(0, colon);
    if (colon != std::string::npos && name != "Content-Length" && name != "Connection")
      reply.headers.emplace_back(name, line.substr(colon + 2));
    at = next;
  }
  reply.body = answer.substr(headEnd + 4);
  return reply;
}

// A forwarding proxy: requests with a whole http URL as target are sent on to that server on
// 127.0.0.1 and its answer returned.
class LocalHttpProxy {
 public:
  LocalHttpProxy()
      : server_([](const HttpRequest& request) {
          const std::string prefix = "http://127.0.0.1:";
          if (request.target.rfind(prefix, 0) != 0) return HttpReply::Text({}, 400, "Bad Request");
          const std::string rest = request.target.substr(prefix.size());
          const std::size_t slash = rest.find('/');
          const int port = std::stoi(rest.substr(0, slash));
          const std::string path = slash == std::string::npos ? "/" : rest.substr(slash);
          return ParseHttpAnswer(RawHttpGet(port, path));
        }) {}

  int Port() const { return server_.Port(); }
  std::vector<HttpRequest> Requests() { return server_.Requests(); }

 private:
  LocalHttpServer server_;
};

}  // namespace kp::test
