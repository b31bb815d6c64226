/*
 * Opens a trigger's file as a descriptor and reads it whole within a byte limit. Open closes what
 * was held, obtains a descriptor by one of two ways of treating links, and accepts it only when it
 * belongs to a regular file. The object then shares fd_ and size_ among its methods, so Open has
 * to succeed before ReadAll can return content. Errors are returned as text, with empty meaning
 * success. PathInFolder applies the same link rule as the folder-bound open, but answers with a
 * path and leaves nothing open.
 */
#include "printserver/triggers/TriggerFile.h"

#include "foundation/SystemUtils.h"

#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

namespace kp {

namespace {

constexpr qint64 kReadBlockSize = 1024 * 1024;
// O_NONBLOCK lets the open of a FIFO for reading return at once instead of waiting for a writer,
// O_NOCTTY keeps a terminal from becoming the controlling one, and O_CLOEXEC keeps the descriptor
// out of programs started later.
constexpr int kOpenFlags = O_CLOEXEC | O_NOCTTY | O_NONBLOCK;

// The target of the link at the name in the folder, when it is a plain name of that folder
// ("x" or "./x"); empty for any other target.
QByteArray TargetInSameFolder(int folder, const QByteArray& name) {
  std::vector<char> target(4096);
  const ssize_t n = ::readlinkat(folder, name.constData(), target.data(), target.size());
  // readlinkat adds no terminating zero and cuts a long target silently, so a result that fills
  // the buffer counts as possibly cut and is refused.
  if (n <= 0 || size_t(n) >= target.size()) return {};
  QByteArray text(target.data(), qsizetype(n));
  if (text.startsWith("./")) text.remove(0, 2);
  // A slash that is still there means another folder: "./x" has become "x" and passes, while
  // "./sub/x" has become "sub/x" and is refused.
  if (text.isEmpty() || text.contains('/') || text == "." || text == "..") return {};
  return text;
}

// Opens the name in its folder without following a link out of it: a link to a name of the
// same folder is opened as that name, itself not followed further.
int OpenInFolder(const QString& path, int access, QString& reason) {
  const QFileInfo info(path);
  // The name and the link's target are both opened relative to this descriptor, so both lookups
  // happen in the same folder even if its path is renamed in between.
  const int folder = ::open(QFile::encodeName(info.absolutePath()).constData(),
                            O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder < 0) {
    reason = GetLastErrorText();
    return -1;
  }
  const QByteArray name = QFile::encodeName(info.fileName());
  int fd = ::openat(folder, name.constData(), access | kOpenFlags | O_NOFOLLOW);
  // With O_NOFOLLOW a link as the last component fails with ELOOP. errno has to be tested before
  // any other call can change it.
  if (fd < 0 && errno == ELOOP) {
    const QByteArray target = TargetInSameFolder(folder, name);
    if (target.isEmpty())
      reason = QStringLiteral("The file is a symbolic link that leads out of its folder.");
    else
      fd = ::openat(folder, target.constData(), access | kOpenFlags | O_NOFOLLOW);
    // An empty reason here means that the second openat was tried, so errno is from that call.
    if (fd < 0 && reason.isEmpty())
      reason = errno == ELOOP ? QStringLiteral("The file is a symbolic link to another link.")
                              : GetLastErrorText();
  } else if (fd < 0) {
    reason = GetLastErrorText();
  }
  ::close(folder);
  return fd;
}

}  // namespace

QString TTriggerFile::Open(const QString& path, bool readWrite, TLinks links) {
  // Closing first means that a failed open leaves the object closed with size 0, not holding the
  // previous file.
  Close();
  const int access = readWrite ? O_RDWR : O_RDONLY;
  QString reason;
  int fd = -1;
  if (links == tlStayInFolder) {
    fd = OpenInFolder(path, access, reason);
  } else {
    fd = ::open(QFile::encodeName(path).constData(), access | kOpenFlags);
    if (fd < 0) reason = GetLastErrorText();
  }
  if (fd < 0) return reason;
  struct stat info {};
  // The check is made on the descriptor, so it holds for the very file that was opened, whatever
  // the path names afterwards.
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    return QStringLiteral("The path does not name a file.");
  }
  fd_ = fd;
  size_ = qint64(info.st_size);
  return {};
}

void TTriggerFile::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  size_ = 0;
}

QString TTriggerFile::ReadAll(qint64 limitBytes, QByteArray& bytes) const {
  bytes.clear();
  if (fd_ < 0) return QStringLiteral("The file is not open.");
  if (size_ > limitBytes) return TooLargeText(size_, limitBytes);
  // Reading moves the descriptor's position, so each call goes back to the start.
  if (::lseek(fd_, 0, SEEK_SET) < 0) return GetLastErrorText();
  for (;;) {
    const qsizetype start = bytes.size();
    // One byte past the limit shows a file that grew beyond it.
    const qint64 room = std::min(kReadBlockSize, limitBytes + 1 - start);
    // With a limit of 10 the first room is 11. A file of 10 bytes fills 10, leaves room for 1 and
    // then reads 0, which is success; a file of 11 bytes leaves no room and is refused.
    if (room <= 0) {
      struct stat info {};
      const qint64 size = ::fstat(fd_, &info) == 0 ? qint64(info.st_size) : qint64(start);
      bytes.clear();
      return TooLargeText(std::max(size, qint64(start)), limitBytes);
    }
    bytes.resize(start + room);
    const ssize_t n = ::read(fd_, bytes.data() + start, size_t(room));
    if (n < 0 && errno == EINTR) {
      // Drops the block that was not filled, so the next round starts at the same offset.
      bytes.resize(start);
      continue;
    }
    if (n < 0) {
      const QString reason = GetLastErrorText();
      bytes.clear();
      return reason;
    }
    bytes.resize(start + n);
    // Only a read of 0 bytes ends the file; a short read just goes round again.
    if (n == 0) return {};
  }
}

QString TTriggerFile::PathInFolder(const QString& path) {
  const QByteArray encoded = QFile::encodeName(path);
  struct stat info {};
  // A path that lstat cannot examine is returned unchanged, like one that is no link. Empty is the
  // answer only for a link whose target is refused or whose folder cannot be opened.
  if (::lstat(encoded.constData(), &info) != 0 || !S_ISLNK(info.st_mode)) return path;
  const QFileInfo file(path);
  const int folder = ::open(QFile::encodeName(file.absolutePath()).constData(),
                            O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder < 0) return {};
  const QByteArray target = TargetInSameFolder(folder, QFile::encodeName(file.fileName()));
  ::close(folder);
  if (target.isEmpty()) return {};
  // For "/in/a" linking to "./b" this gives "/in/b". The target itself is not examined here, so it
  // may be missing or be another link.
  return file.path() + u'/' + QFile::decodeName(target);
}

QString TTriggerFile::TooLargeText(qint64 size, qint64 limitBytes) {
  return QStringLiteral("The file holds %1 bytes, more than the limit of %2 bytes.")
      .arg(size)
      .arg(limitBytes);
}

}  // namespace kp
