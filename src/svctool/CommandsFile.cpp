/*
 * Loads a text file of commands and can later delete that same file. Load opens the folder first
 * and the file relative to it, checks the open descriptor, and only after a full read keeps the
 * folder descriptor with the file's name, device and inode. Remove uses these to compare the
 * name's present file with the one read, then closes the folder. The destructor closes it if
 * Remove was not called.
 */
#include "svctool/CommandsFile.h"

#include "foundation/ByteOrderMark.h"
#include "foundation/CodePages.h"

#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace kp {

namespace {

QString CannotOpenText(const QString& path, int error) {
  return QStringLiteral("Cannot open file \"%1\". %2")
      .arg(path, QString::fromLocal8Bit(std::strerror(error)));
}

}  // namespace

TCommandsFile::~TCommandsFile() {
  if (folderFd_ >= 0) close(folderFd_);
}

QString TCommandsFile::DecodeText(const QByteArray& bytes) {
  if (const std::optional<QString> marked = DecodeByByteOrderMark(bytes)) return *marked;
  return CodePageToUnicode(bytes, kAnsiCodePage);
}

QStringList TCommandsFile::SplitLines(const QString& text) {
  QString normal = text;
  // Pairs go first; turning lone CRs first would make two line ends of each CR LF.
  normal.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  normal.replace('\r', '\n');
  QStringList lines = normal.split('\n');
  // A final line end adds no extra line: "a\r\nb\r\n" gives two lines, and an empty text gives
  // none.
  if (!lines.isEmpty() && lines.back().isEmpty()) lines.removeLast();
  return lines;
}

QString TCommandsFile::Load(const QString& path, QStringList& lines) {
  lines.clear();
  const QFileInfo info(path);
  const QByteArray folder = QFile::encodeName(info.absolutePath());
  const QByteArray name = QFile::encodeName(info.fileName());
  const int folderFd = open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folderFd < 0) return CannotOpenText(path, errno);
  // Non-blocking so that a FIFO in its place cannot hold the run.
  const int fd = openat(folderFd, name.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) {
    // Saved before close, which may change errno.
    const int error = errno;
    close(folderFd);
    return CannotOpenText(path, error);
  }
  struct stat st {};
  // Checked on the open descriptor, so the checks and the read concern the same file even if the
  // name is changed meanwhile. Folders, FIFOs and devices are refused.
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    close(folderFd);
    return CannotOpenText(path, EINVAL);
  }
  // Commands run with the tool's rights: only the owner (and root) may have written them.
  if (st.st_mode & (S_IWGRP | S_IWOTH)) {
    close(fd);
    close(folderFd);
    return QStringLiteral("The file of commands can be changed by other users: ") % path;
  }
  QFile file;
  // From here the QFile owns the descriptor and closes it; only a failed open leaves that to this
  // code.
  if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
    close(fd);
    close(folderFd);
    return CannotOpenText(path, EIO);
  }
  const QByteArray bytes = file.readAll();
  const bool failed = file.error() != QFileDevice::NoError;
  file.close();
  if (failed) {
    close(folderFd);
    return CannotOpenText(path, EIO);
  }
  // A repeated successful Load replaces the folder kept from the one before; a failed one leaves
  // it in place.
  if (folderFd_ >= 0) close(folderFd_);
  folderFd_ = folderFd;
  fileName_ = info.fileName();
  device_ = st.st_dev;
  inode_ = st.st_ino;
  lines = SplitLines(DecodeText(bytes));
  return {};
}

// Does nothing before a successful Load or on a second call. A symbolic link is looked at itself,
// not through its target, so a commands file reached by a link is left alone.
void TCommandsFile::Remove() {
  if (folderFd_ < 0) return;
  const QByteArray name = QFile::encodeName(fileName_);
  struct stat st {};
  if (fstatat(folderFd_, name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 && st.st_dev == device_ &&
      st.st_ino == inode_)
    unlinkat(folderFd_, name.constData(), 0);
  close(folderFd_);
  folderFd_ = -1;
}

}  // namespace kp
