#include "svctool/AnswersFile.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace kp {

namespace {

QString ErrnoText(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

bool WriteAll(int fd, const QByteArray& bytes) {
  qsizetype done = 0;
  while (done < bytes.size()) {
    const ssize_t n = write(fd, bytes.constData() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += n;
  }
  return true;
}

}  // namespace

QString WriteAnswersFile(const QString& path, const QByteArray& bytes) {
  const QFileInfo info(path);
  const QByteArray folder = QFile::encodeName(info.absolutePath());
  const QByteArray name = QFile::encodeName(info.fileName());
  const int folderFd = open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folderFd < 0) return ErrnoText(errno);

  // A new name of our own (O_EXCL, no symlink followed) in the same folder as the target.
  QByteArray tempName;
  int fd = -1;
  for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
    tempName = name + '.' + QByteArray::number(QRandomGenerator::system()->generate(), 36) + ".tmp";
    fd = openat(folderFd, tempName.constData(),
                O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) {
    const int error = errno;
    close(folderFd);
    return ErrnoText(error);
  }
  int error = 0;
  if (!WriteAll(fd, bytes) || fsync(fd) != 0) error = errno ? errno : EIO;
  if (close(fd) != 0 && !error) error = errno;
  if (!error && renameat(folderFd, tempName.constData(), folderFd, name.constData()) != 0)
    error = errno;
  if (error) unlinkat(folderFd, tempName.constData(), 0);
  close(folderFd);
  return error ? ErrnoText(error) : QString();
}

}  // namespace kp
