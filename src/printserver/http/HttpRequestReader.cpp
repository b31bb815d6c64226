#include "printserver/http/HttpRequestReader.h"

#include "foundation/CodePages.h"
#include "foundation/TcpSocket.h"

namespace kp {

QString THttpRequest::HeaderValue(const char* name) const {
  const QString prefix = QString::fromLatin1(name) + u':';
  for (auto line = headers.crbegin(); line != headers.crend(); ++line)
    if (line->startsWith(prefix, Qt::CaseInsensitive)) return line->mid(prefix.size()).trimmed();
  return {};
}

bool THttpRequestReader::ReadRequestLine(THttpRequest& request) {
  QByteArray line;
  if (!sock_.ReadLine(line, limits_.readTimeoutMs) || line.isEmpty()) return false;
  const QList<QByteArray> words = line.split(' ');
  QStringList parts;
  for (const QByteArray& word : words)
    if (!word.isEmpty()) parts << QString::fromLatin1(word);
  if (parts.size() < 2) return false;
  request.method = parts[0].toLower();
  request.target = parts[1];
  request.protocol = parts.value(2);
  return true;
}

bool THttpRequestReader::ReadHeaders(
    THttpRequest& request, QString& error,
    const std::function<void(const QString& step, const QString* line)>& trace) {
  request.headers.clear();
  request.close = false;
  request.contentLength = -1;
  request.hasOrigin = false;
  tooManyHeaders_ = false;
  if (request.protocol.isEmpty()) {
    request.close = true;
    return true;
  }
  if (!request.protocol.startsWith(QLatin1String("HTTP/"))) {
    error = QStringLiteral("checkProtocol::error=not HTTP protocol (") + request.protocol + u')';
    return false;
  }
  if (!request.protocol.startsWith(QLatin1String("HTTP/1.1"))) request.close = true;
  QByteArray line;
  for (int count = 1;; ++count) {
    if (trace) trace(QStringLiteral("readHeaders::#%1").arg(count), nullptr);
    if (!sock_.ReadLine(line, limits_.readTimeoutMs)) {
      error = QStringLiteral("readHeaders::error=") + SocketErrorText();
      return false;
    }
    const QString header = CodePageToUnicode(line, kAnsiCodePage);
    if (trace) trace(QStringLiteral("readHeaders::header="), &header);
    if (header.isEmpty()) return true;
    if (count > limits_.maxHeaderLines) {
      tooManyHeaders_ = true;
      error = QStringLiteral("readHeaders::error=Too many headers (%1)").arg(count);
      return false;
    }
    request.headers << header;
    const QString upper = header.toUpper();
    if (upper.startsWith(QLatin1String("CONTENT-LENGTH:"))) {
      const qsizetype blank = header.indexOf(u' ');
      bool ok = false;
      const qint64 length = blank < 0 ? -1 : header.mid(blank + 1).trimmed().toLongLong(&ok);
      request.contentLength = ok && length >= 0 ? length : -1;
    } else if (upper.startsWith(QLatin1String("CONNECTION: CLOSE"))) {
      request.close = true;
    } else if (upper.startsWith(QLatin1String("ORIGIN:"))) {
      request.hasOrigin = true;
    }
  }
}

THttpBodyRead THttpRequestReader::ReadBody(qint64 length, qint64 maxSize, QByteArray& bytes) {
  bytes.clear();
  if (length <= 0) return THttpBodyRead::Read;
  if (length > maxSize) return THttpBodyRead::TooLarge;
  return sock_.ReadBytes(bytes, length, limits_.readTimeoutMs) ? THttpBodyRead::Read
                                                               : THttpBodyRead::Failed;
}

QString THttpRequestReader::SocketErrorText() const {
  return QStringLiteral("Socket error #%1, desc=%2").arg(sock_.Error()).arg(sock_.ErrorText());
}

}  // namespace kp
