// Blocking TCP sockets for the program's own servers: a listening socket that waits a bounded
// time for each connection, and a connection that reads lines and bytes with a time-out per wait.
#pragma once

#include <QByteArray>
#include <QString>

namespace kp {

// The socket error number of an address that is in use, as the servers' callers know it.
inline constexpr int kSocketAddressInUse = 10048;

class TTcpListener {
 public:
  TTcpListener() = default;
  ~TTcpListener() { Close(); }
  TTcpListener(const TTcpListener&) = delete;
  TTcpListener& operator=(const TTcpListener&) = delete;

  // Binds and listens ("0.0.0.0" for every interface); port 0 takes a free port. Error text,
  // empty on success, with the socket error in errorCode (kSocketAddressInUse for EADDRINUSE).
  QString Listen(const QString& address, quint16 port, int& errorCode);
  // The handle of the next connection, or -1 when none came within timeoutMs or on an error.
  // A readable wakeFd ends the wait early, also with -1.
  int Accept(int timeoutMs, int wakeFd = -1);
  quint16 Port() const;
  void Close();

 private:
  int fd_ = -1;
};

class TTcpConnection {
 public:
  // Takes over the handle of an accepted connection.
  explicit TTcpConnection(int fd);
  // Closes the connection; answers written are delivered first.
  ~TTcpConnection();
  TTcpConnection(const TTcpConnection&) = delete;
  TTcpConnection& operator=(const TTcpConnection&) = delete;

  // One line up to LF, without its CR LF. False on a socket error, a closed connection, a wait
  // of more than timeoutMs, or a line longer than maxLength bytes (Error() tells which).
  bool ReadLine(QByteArray& line, int timeoutMs, int maxLength = 65536);
  // Exactly count bytes, each wait limited to timeoutMs.
  bool ReadBytes(QByteArray& bytes, qint64 count, int timeoutMs);
  bool Write(const QByteArray& bytes);
  // Ends the sending side, so the peer reads the end of the answer at once.
  void ShutdownWrite();

  // The errno of the last failure; ETIMEDOUT for a wait that ran out, 0 for none.
  int Error() const { return error_; }
  QString ErrorText() const;
  QString PeerAddress() const { return peerAddress_; }
  // The peer is this machine's loopback (127.0.0.0/8, ::1 or an IPv4-mapped 127 address).
  bool PeerIsLoopback() const { return peerIsLoopback_; }

 private:
  bool WaitReadable(int timeoutMs);
  // Reads what has arrived into buffer_; false at the end of the stream or on an error.
  bool Fill(int timeoutMs);

  int fd_ = -1;
  int error_ = 0;
  QByteArray buffer_;  // bytes read and not taken yet
  qsizetype taken_ = 0;
  QString peerAddress_;
  bool peerIsLoopback_ = false;
  bool shutDown_ = false;
};

}  // namespace kp
