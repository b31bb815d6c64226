/*
 * Parses one HTTP request from a connection in three steps that must run in order:
 * ReadRequestLine, ReadHeaders, ReadBody. The first sets the deadline that ReadHeadLine then
 * checks for every byte of the head, while the body has its own time-out. ReadHeaders fills the
 * request's headers, close flag and content length, and the length passed to ReadBody decides how
 * many bytes are taken. A failure leaves its cause in error_ or in the socket, from where
 * SocketErrorText words it.
 */
#include "printserver/http/HttpRequestReader.h"

#include "foundation/CodePages.h"
#include "foundation/TcpSocket.h"
#include "printserver/http/HttpText.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>

namespace kp {

namespace {

// A character of a header name (a token: letters, digits and "!#$%&'*+-.^_`|~").
bool IsNameChar(QChar c) {
  const char16_t u = c.unicode();
  return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') ||
         QStringView(u"!#$%&'*+-.^_`|~").contains(c);
}

// The length of the line's name when it is a name directly followed by a colon; -1 otherwise
// (no colon, an empty name, a blank before the colon, a line that starts with a blank).
qsizetype NameLength(const QString& line) {
  const qsizetype colon = line.indexOf(u':');
  // Covers both a missing colon (-1) and an empty name (0).
  if (colon <= 0) return -1;
  for (qsizetype i = 0; i < colon; ++i)
    if (!IsNameChar(line[i])) return -1;
  return colon;
}

// A length of decimal digits only; -1 for anything else.
qint64 LengthOf(const QString& value) {
  // Eighteen digits stay below the largest qint64, which has nineteen, so the sum below cannot
  // overflow. A sign or an inner blank fails the digit check.
  if (value.isEmpty() || value.size() > 18) return -1;
  qint64 length = 0;
  for (const QChar c : value) {
    if (c < u'0' || c > u'9') return -1;
    length = length * 10 + (c.unicode() - u'0');
  }
  return length;
}

}  // namespace

QString THttpRequest::HeaderValue(const char* name) const {
  const QStringList values = HeaderValues(name);
  return values.isEmpty() ? QString() : values.last();
}

QStringList THttpRequest::HeaderValues(const char* name) const {
  const QLatin1String wanted(name);
  QStringList values;
  for (const QString& line : headers) {
    const qsizetype colon = line.indexOf(u':');
    if (colon > 0 && QStringView(line).left(colon).compare(wanted, Qt::CaseInsensitive) == 0)
      values << line.mid(colon + 1).trimmed();
  }
  return values;
}

bool THttpRequestReader::ReadHeadLine(QByteArray& line) {
  line.clear();
  QByteArray byte;
  // A byte at a time from the connection's buffer, so that every wait ends at the deadline.
  for (;;) {
    // The wait shrinks with every byte, so a client that sends one byte now and then still runs
    // out of time.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                          deadline_ - std::chrono::steady_clock::now())
                          .count();
    if (left <= 0) {
      error_ = ETIMEDOUT;
      return false;
    }
    // Cleared before each read, so that when the socket fails SocketErrorText takes the socket's
    // own error and not an older one from here.
    error_ = 0;
    if (!sock_.ReadBytes(byte, 1, static_cast<int>(std::min<long long>(left, INT_MAX))))
      return false;
    if (byte[0] == '\n') break;
    // Checked before the byte is added, so the line holds at most maxLineLength bytes; a CR before
    // the LF counts as one of them.
    if (line.size() >= limits_.maxLineLength) {
      error_ = EMSGSIZE;
      return false;
    }
    line += byte[0];
  }
  // A line ended by a bare LF is taken as well; just one CR is removed.
  if (line.endsWith('\r')) line.chop(1);
  return true;
}

bool THttpRequestReader::ReadRequestLine(THttpRequest& request) {
  deadline_ = std::chrono::steady_clock::now() + std::chrono::milliseconds(limits_.headDeadlineMs);
  QByteArray line;
  if (!ReadHeadLine(line) || line.isEmpty()) return false;
  const QList<QByteArray> words = line.split(' ');
  QStringList parts;
  // Runs of blanks count as one: "GET  /a HTTP/1.1" still gives three words. Words after the third
  // are ignored.
  for (const QByteArray& word : words)
    if (!word.isEmpty()) parts << QString::fromLatin1(word);
  if (parts.size() < 2) return false;
  request.method = parts[0].toLower();
  request.target = parts[1];
  // Empty when the line has two words, which ReadHeaders takes as a request without headers.
  request.protocol = parts.value(2);
  return true;
}

bool THttpRequestReader::ReadHeaders(
    THttpRequest& request, QString& error,
    const std::function<void(const QString& step, const QString* line)>& trace) {
  request.headers.clear();
  request.close = false;
  request.contentLength = -1;
  tooManyHeaders_ = false;
  badRequest_.clear();
  // Nothing is read here: such a client sends no header lines, and waiting for a blank line would
  // last until the deadline.
  if (request.protocol.isEmpty()) {
    request.close = true;
    return true;
  }
  // The answer's status line repeats the protocol word: only the two versions served are taken.
  if (request.protocol != QLatin1String("HTTP/1.1") &&
      request.protocol != QLatin1String("HTTP/1.0")) {
    error = QStringLiteral("checkProtocol::error=not HTTP protocol (") + request.protocol + u')';
    return false;
  }
  // HTTP/1.0 closes in any case; the Connection lines below can set the flag but not clear it.
  request.close = request.protocol == QLatin1String("HTTP/1.0");
  QByteArray line;
  for (int count = 1;; ++count) {
    if (trace) trace(QStringLiteral("readHeaders::#%1").arg(count), nullptr);
    if (!ReadHeadLine(line)) {
      error = QStringLiteral("readHeaders::error=") + SocketErrorText();
      return false;
    }
    const QString header = HttpBytesToText(line, kAnsiCodePage);
    if (trace) trace(QStringLiteral("readHeaders::header="), &header);
    if (header.isEmpty()) break;
    // The blank line has left the loop by now, so with a limit of 100 a hundred header lines pass
    // and the 101st is refused.
    if (count > limits_.maxHeaderLines) {
      tooManyHeaders_ = true;
      error = QStringLiteral("readHeaders::error=Too many headers (%1)").arg(count);
      return false;
    }
    request.headers << header;
    if (NameLength(header) < 0) {
      badRequest_ =
          QStringLiteral("Bad header line %1: a header line is a name, a colon and its value.")
              .arg(count);
      error = QStringLiteral("readHeaders::error=") + badRequest_;
      return false;
    }
  }
  for (const QString& value : request.HeaderValues("Content-Length")) {
    const qint64 length = LengthOf(value);
    // Repeated lines must agree, since otherwise the end of the body would be uncertain: "5" and
    // "5" give 5, "5" and "6" are refused.
    if (length < 0 || (request.contentLength >= 0 && length != request.contentLength)) {
      badRequest_ = QStringLiteral("Bad Content-Length: one number of bytes is expected.");
      error = QStringLiteral("readHeaders::error=") + badRequest_;
      return false;
    }
    request.contentLength = length;
  }
  // The value is a list: "keep-alive, Close" sets the flag.
  for (const QString& value : request.HeaderValues("Connection"))
    for (const QString& option : value.split(u','))
      if (option.trimmed().compare(QLatin1String("close"), Qt::CaseInsensitive) == 0)
        request.close = true;
  return true;
}

THttpBodyRead THttpRequestReader::ReadBody(qint64 length, qint64 maxSize, QByteArray& bytes) {
  bytes.clear();
  error_ = 0;
  // Also covers the -1 of a request without a Content-Length.
  if (length <= 0) return THttpBodyRead::Read;
  if (length > maxSize) return THttpBodyRead::TooLarge;
  return sock_.ReadBytes(bytes, length, limits_.readTimeoutMs) ? THttpBodyRead::Read
                                                               : THttpBodyRead::Failed;
}

QString THttpRequestReader::SocketErrorText() const {
  // An error found here, such as the passed deadline, goes before the socket's, which knows
  // nothing of it.
  const int code = error_ != 0 ? error_ : sock_.Error();
  const QString text =
      error_ != 0 ? QString::fromLocal8Bit(std::strerror(error_)) : sock_.ErrorText();
  return QStringLiteral("Socket error #%1, desc=%2").arg(code).arg(text);
}

}  // namespace kp
