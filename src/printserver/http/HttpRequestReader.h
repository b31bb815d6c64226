// Reads the one request of a connection of the program's HTTP servers (the REST API and the
// print server's control port): the request line, the header lines and the body, within the
// limits that both servers keep.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>

namespace kp {

class TTcpConnection;

// The limits of one request.
struct THttpLimits {
  int readTimeoutMs = 10000;  // each wait for bytes of the body
  // The request line and the header lines together: a client that sends them slowly cannot
  // hold a connection longer than this.
  int headDeadlineMs = 10000;
  int maxHeaderLines = 100;   // more are refused
  int maxLineLength = 65536;  // bytes of one line
};

// One request as read. Header lines are kept as sent (decoded with the ANSI code page); each is
// a name, a colon and the value, the name matched without regard to case.
struct THttpRequest {
  QString method;    // lower case
  QString target;    // as sent, not decoded
  QString protocol;  // "HTTP/1.0" or "HTTP/1.1"; empty for a bare request line (no headers)
  QStringList headers;
  bool close = false;         // HTTP/1.0, a bare request line or "Connection: close"
  qint64 contentLength = -1;  // -1 without a Content-Length

  // The value of the last header line of exactly that name (letter case ignored): the text after
  // its colon, trimmed; empty when there is none.
  QString HeaderValue(const char* name) const;
  // The values of every line of that name, in the order sent.
  QStringList HeaderValues(const char* name) const;
};

// What became of a body read.
enum class THttpBodyRead { Read, TooLarge, Failed };

class THttpRequestReader {
 public:
  THttpRequestReader(TTcpConnection& sock, const THttpLimits& limits)
      : sock_(sock), limits_(limits) {}

  // The request line, which starts the deadline of the head; false (nothing to report) when no
  // line came or it has fewer than two words.
  bool ReadRequestLine(THttpRequest& request);
  // The header lines up to the blank one (none without a protocol word), within the head's
  // deadline. False with the reason in error ("checkProtocol::error=...",
  // "readHeaders::error=..."). trace, when given, hears "readHeaders::#N" before each line and
  // the line after it.
  bool ReadHeaders(THttpRequest& request, QString& error,
                   const std::function<void(const QString& step, const QString* line)>& trace = {});
  // The last ReadHeaders failed on a header line past the limit.
  bool TooManyHeaders() const { return tooManyHeaders_; }
  // The last ReadHeaders failed on a request that is answered 400 with this text (a header line
  // that is not a name and a colon, a Content-Length that is no length); empty otherwise.
  const QString& BadRequestText() const { return badRequest_; }
  // The body of length bytes (none for 0 or less), refused unread when it is larger than
  // maxSize.
  THttpBodyRead ReadBody(qint64 length, qint64 maxSize, QByteArray& bytes);

  // "Socket error #N, desc=TEXT" of the last failure.
  QString SocketErrorText() const;

 private:
  // One line of the head up to LF, without its CR LF, before the deadline.
  bool ReadHeadLine(QByteArray& line);

  TTcpConnection& sock_;
  THttpLimits limits_;
  std::chrono::steady_clock::time_point deadline_ = std::chrono::steady_clock::time_point::max();
  int error_ = 0;  // the errno of the last failure of a head line; 0: the socket's
  bool tooManyHeaders_ = false;
  QString badRequest_;
};

}  // namespace kp
