// A file that a trigger reads as its request or data: opened without blocking (a FIFO or a
// device cannot hold the trigger's thread), a regular file only, and read whole up to a size
// limit. In a watched folder a symbolic link is followed only to a name in the same folder.
#pragma once

#include <QByteArray>
#include <QString>

namespace kp {

class TTriggerFile {
 public:
  // How a symbolic link at the path is taken.
  enum TLinks {
    tlFollow,        // as the system follows it (a path the configuration names)
    tlStayInFolder,  // only a link whose target is a name in the link's own folder
  };

  TTriggerFile() = default;
  ~TTriggerFile() { Close(); }
  TTriggerFile(const TTriggerFile&) = delete;
  TTriggerFile& operator=(const TTriggerFile&) = delete;

  // Opens the file read-only or read-write; the reason when it cannot be opened or is no regular
  // file, empty on success.
  QString Open(const QString& path, bool readWrite, TLinks links);
  void Close();
  bool IsOpen() const { return fd_ >= 0; }
  int Fd() const { return fd_; }
  // The size when it was opened.
  qint64 Size() const { return size_; }

  // The whole content from the start, when it holds at most limitBytes (also when it grows
  // while it is read); the reason otherwise, empty on success.
  QString ReadAll(qint64 limitBytes, QByteArray& bytes) const;

  // "The file holds N bytes, more than the limit of L bytes."
  static QString TooLargeText(qint64 size, qint64 limitBytes);
  // The path a file of a watched folder is read from: the path itself when it is no symbolic
  // link, the target's path when it is a link to a name of the same folder, else empty.
  static QString PathInFolder(const QString& path);

 private:
  int fd_ = -1;
  qint64 size_ = 0;
};

}  // namespace kp
