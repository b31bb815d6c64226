/*
 * Builds the head of an HTTP answer and sends it with the body. WriteHttpAnswer takes the head
 * from HttpAnswerHeadText, which stamps it with the current local time through HttpDateText.
 */
#include "printserver/http/HttpAnswerHead.h"

#include "foundation/TcpSocket.h"

namespace kp {

// Gives for example "Mon, 5 Feb 2024 09:07:03 +0200". The names come from fixed tables, so the
// locale has no influence. The time must be valid, since day and month serve as table indexes.
QString HttpDateText(const QDateTime& time) {
  static const char* const days[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
  static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                       "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const QDate date = time.date();
  const int offset = time.offsetFromUtc() / 60;
  // The sign is split off so that hours and minutes are both positive: -12600 seconds are -210
  // minutes, written as "-0330".
  const int size = offset < 0 ? -offset : offset;
  return QStringLiteral("%1, %2 %3 %4 %5 %6%7%8")
      .arg(QLatin1String(days[date.dayOfWeek() - 1]))
      .arg(date.day())
      .arg(QLatin1String(months[date.month() - 1]))
      .arg(date.year(), 4, 10, QLatin1Char('0'))
      .arg(time.time().toString(QStringLiteral("hh:mm:ss")))
      .arg(offset < 0 ? QStringLiteral("-") : QStringLiteral("+"))
      .arg(size / 60, 2, 10, QLatin1Char('0'))
      .arg(size % 60, 2, 10, QLatin1Char('0'));
}

QByteArray HttpAnswerHeadText(const QString& protocol, const THttpAnswerHead& answer) {
  QByteArray head = protocol.toLatin1() + ' ' + QByteArray::number(answer.status) + "\r\n";
  // Without a protocol the head is the status line alone, with no blank line after it, unless the
  // answer asks for headers.
  if (protocol.isEmpty() && !answer.headersWithoutProtocol) return head;
  if (answer.cors)
    head +=
        "Access-Control-Allow-Origin: *\r\n"
        "Access-Control-Allow-Methods: GET, POST, PUT, DELETE, OPTIONS\r\n"
        "Access-Control-Allow-Headers: Content-Type, Authorization, api_key, api-key\r\n";
  // HTTP ignores the letter case of header names, so the flag changes only their look.
  head += (answer.titleCaseNames ? "Content-Type: " : "Content-type: ") +
          answer.contentType.toLatin1() + "\r\n";
  // Taken from the answer, not measured from a body: the caller has to set it to match what is
  // sent.
  head += (answer.titleCaseNames ? "Content-Length: " : "Content-length: ") +
          QByteArray::number(answer.contentLength) + "\r\n";
  if (answer.connectionClose) head += "Connection: close\r\n";
  head += "Date: " + HttpDateText(QDateTime::currentDateTime()).toLatin1() + "\r\n";
  // Must stay last, as its second line break makes the blank line that ends the head.
  head += "Server: " + answer.server.toLatin1() + "\r\n\r\n";
  return head;
}

bool WriteHttpAnswer(TTcpConnection& sock, const QString& protocol, const THttpAnswerHead& answer,
                     const QByteArray& body) {
  // A small answer goes in one write: one system call and one segment to the peer.
  constexpr qsizetype kOneWrite = 64 * 1024;
  QByteArray head = HttpAnswerHeadText(protocol, answer);
  // Only the body counts: 65536 bytes are still joined to the head, 65537 go separately and are
  // not copied.
  if (body.size() <= kOneWrite) {
    head += body;
    return sock.Write(head);
  }
  // When writing the head fails, the body is not sent.
  return sock.Write(head) && sock.Write(body);
}

}  // namespace kp
