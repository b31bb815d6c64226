// A full disk of the test's own: a small tmpfs mounted on a folder of the test and filled to its
// last block, so that writes fail as on a real full disk (ENOSPC). Mounting needs the right to
// mount (root in the test machines); without it the disk reports why and tests skip.
#pragma once

#include <sys/mount.h>
#include <unistd.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include <cerrno>
#include <cstring>

namespace kp::test {

class TFullDisk {
 public:
  // Mounts a tmpfs of sizeKb at the folder (made when missing). Files written into it before
  // Fill() keep their content.
  explicit TFullDisk(const QString& folder, int sizeKb = 256) : fFolder(folder) {
    QDir().mkpath(folder);
    const QByteArray path = QFile::encodeName(folder);
    const QByteArray options = "size=" + QByteArray::number(sizeKb) + "k,mode=0755";
    if (::mount("tmpfs", path.constData(), "tmpfs", MS_NOSUID | MS_NODEV, options.constData()) == 0)
      fMounted = true;
    else
      fReason = QStringLiteral("no tmpfs can be mounted here: ") +
                QString::fromLocal8Bit(std::strerror(errno));
  }
  TFullDisk(const TFullDisk&) = delete;
  TFullDisk& operator=(const TFullDisk&) = delete;
  ~TFullDisk() {
    if (fMounted) ::umount2(QFile::encodeName(fFolder).constData(), MNT_DETACH);
  }

  bool IsMounted() const { return fMounted; }
  const QString& Reason() const { return fReason; }
  const QString& Folder() const { return fFolder; }

  // Takes every free block with one file; true once a write fails for want of space.
  bool Fill() {
    QFile filler(fFolder + QStringLiteral("/.filler"));
    if (!filler.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered))
      return false;
    for (const qsizetype chunk : {qsizetype(64 * 1024), qsizetype(4096), qsizetype(1)}) {
      const QByteArray bytes(chunk, 'x');
      while (filler.write(bytes) == chunk) {
      }
    }
    return filler.error() != QFileDevice::NoError;
  }
  // Gives the space back.
  void Free() { QFile::remove(fFolder + QStringLiteral("/.filler")); }

 private:
  QString fFolder;
  bool fMounted = false;
  QString fReason;
};

}  // namespace kp::test
