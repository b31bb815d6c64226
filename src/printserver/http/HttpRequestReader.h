// Reads the one request of a connection of the program's HTTP servers (the REST API and the
// print server's control port): the request line, the header lines and the body, within the
// limits that both servers keep.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>

namespace kp {

class TTcpConnection;

// The limits of one request.
struct THttpLimits {
  int readTimeoutMs = 10000;  // each wait for bytes
  int maxHeaderLines = 100;   // more are refused
};

// One request as read. Header lines are kept as sent (decoded with the ANSI code page); the
// lines both servers read are taken out already.
struct THttpRequest {
  QString method;    // lower case
  QString target;    // as sent, not decoded
  QString protocol;  // "HTTP/1.1"; empty for a bare request line, which has no header lines
  QStringList headers;
  bool close = false;         // HTTP/1.0, a bare request line or "Connection: close"
  qint64 contentLength = -1;  // -1 without a valid Content-Length
  bool hasOrigin = false;     // an Origin header: the request comes from a web page

  // The value of the last header line whose name (case ignored) is given (a later line wins):
  // the text after its colon, trimmed; empty when there is none.
  QString HeaderValue(const char* name) const;
};

// What became of a body read.
enum class THttpBodyRead { Read, TooLarge, Failed };

class THttpRequestReader {
 public:
  THttpRequestReader(TTcpConnection& sock, const THttpLimits& limits)
      : sock_(sock), limits_(limits) {}

  // The request line; false (nothing to report) when no line came or it has fewer than two
  // words.
  bool ReadRequestLine(THttpRequest& request);
  // The header lines up to the blank one (none without a protocol word). False with the reason
  // in error ("checkProtocol::error=...", "readHeaders::error=..."). trace, when given, hears
  // "readHeaders::#N" before each line and the line after it.
  bool ReadHeaders(THttpRequest& request, QString& error,
                   const std::function<void(const QString& step, const QString* line)>& trace = {});
  // The last ReadHeaders failed on a header line past the limit.
  bool TooManyHeaders() const { return tooManyHeaders_; }
  // The body of length bytes (none for 0 or less), refused unread when it is larger than
  // maxSize.
  THttpBodyRead ReadBody(qint64 length, qint64 maxSize, QByteArray& bytes);

  // "Socket error #N, desc=TEXT" of the last failure.
  QString SocketErrorText() const;

 private:
  TTcpConnection& sock_;
  THttpLimits limits_;
  bool tooManyHeaders_ = false;
};

}  // namespace kp
