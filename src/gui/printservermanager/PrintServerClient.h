// The print server manager's client of the control API on 127.0.0.1: every request carries the
// control token, read from the server's token file or, for a server whose file this user may
// not read, the token the user entered, kept protected by the machine key.
#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <mutex>

namespace kp {

// What the Log page asks the server for.
struct TServerLogFilter {
  QString TriggerName;          // empty: all triggers
  std::uint8_t Priorities = 7;  // bits: 1 information, 2 warning, 4 error
  QString BeginText;            // ISO 8601 with the local offset
  QString EndText;
  QString Description;  // sent trimmed, and only when not empty
};

class TPrintServerClient {
 public:
  // The control port of the main configuration; the token file of the data folder.
  TPrintServerClient(quint32 port, QString tokenFileName, QString enteredTokenFileName,
                     QString machineKeyFileName);

  QString BaseUrl() const;
  // The token file's text when it is readable, else the entered one; empty when neither.
  QString Token() const;
  // Whether the token comes from the server's token file.
  bool TokenFromServerFile() const;
  // Keeps the token the user entered (protected by the machine key) and uses it from now on;
  // an empty token forgets it. Error text.
  QString SetEnteredToken(const QString& token);

  // One request: with a body a POST of JSON, else a GET; the answer text, or the error text
  // when the transport failed or the status is not the expected one. Safe on any thread.
  QString SendServiceRequest(const QString& path, const QByteArray& body, int expectedStatus,
                             const QString& query, QString& answer) const;
  // A command that changes the server (start, stop, clearStat, log clear and vacuum): POSTed
  // without a body, as the server takes such requests only by POST; expects 204. Error text.
  QString SendServiceCommand(const QString& path) const;
  // GET /test with the token: empty when the server answered 204. tokenRefused tells a 401.
  QString CheckConnection(bool& tokenRefused) const;

  // The /log query: triggerName (only for one trigger), msgType, beginDate, endDate and descr
  // (trimmed, only when not empty), each value percent-encoded.
  static QString LogQuery(const TServerLogFilter& filter);

  int ConnectTimeoutMs = 10000;

 private:
  QString ReadEnteredToken() const;

  quint32 port_;
  QString tokenFileName_;
  QString enteredTokenFileName_;
  QString machineKeyFileName_;
  mutable std::mutex enteredTokenLock_;  // guards enteredToken_
  QString enteredToken_;
};

}  // namespace kp
