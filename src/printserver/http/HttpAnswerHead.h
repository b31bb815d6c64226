// The answer of the program's HTTP servers: the status line without a reason phrase, the header
// lines in the order the servers' clients know (CORS where the REST API sends them, the content,
// Connection, Date and Server lines) and the body.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

namespace kp {

class TTcpConnection;

struct THttpAnswerHead {
  int status = 200;
  QString contentType;
  qint64 contentLength = 0;
  bool cors = false;  // the REST API's Access-Control lines first
  bool connectionClose = false;
  bool titleCaseNames = false;  // "Content-Type" and "Content-Length" instead of "Content-type"
  // Header lines even for a request without a protocol word (which otherwise gets only the
  // status line and the body).
  bool headersWithoutProtocol = false;
  QString server;  // the Server line's text
};

// The status line and the header block, ending with the blank line.
QByteArray HttpAnswerHeadText(const QString& protocol, const THttpAnswerHead& answer);
// Writes the head and the body; false on a socket error.
bool WriteHttpAnswer(TTcpConnection& sock, const QString& protocol, const THttpAnswerHead& answer,
                     const QByteArray& body);

// The Date header's form: "Thu, 7 Jan 2027 09:05:01 +0100", local time.
QString HttpDateText(const QDateTime& time);

}  // namespace kp
