#include "foundation/SafeFile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <utility>
#include <vector>

namespace kp {

namespace {

QString SystemText(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

// The system's reason for the last failure: errno when the call set it, else the device's text.
QString DeviceReason(const QFileDevice& file, int error) {
  if (error != 0) return SystemText(error);
  const QString text = file.errorString();
  return text.isEmpty() ? QStringLiteral("the reason is unknown") : text;
}

// Where a write through a chain of symbolic links goes. A link that the caller owns is
// followed; the rename then happens in the folder of the file it leads to (which need not
// exist). A link of anybody else is not followed: the new file takes the link's own place, in
// the folder of the name given. In a world-writable sticky folder (/tmp) a link whose owner is
// neither the caller nor the folder's owner is refused, as the kernel refuses to follow it.
struct TWriteTarget {
  QString path;
  bool replacesLink = false;  // the path is a link that the new file replaces
  bool refused = false;
};

TWriteTarget ResolveWriteTarget(const QString& fileName) {
  TWriteTarget target{fileName};
  const uid_t caller = ::geteuid();
  for (int depth = 0; depth < 40; ++depth) {
    const QByteArray path = QFile::encodeName(target.path);
    struct stat link {};
    if (::lstat(path.constData(), &link) != 0 || !S_ISLNK(link.st_mode)) return target;
    const QFileInfo info(target.path);
    struct stat folder {};
    if (::stat(QFile::encodeName(info.absolutePath()).constData(), &folder) == 0 &&
        (folder.st_mode & S_ISVTX) && (folder.st_mode & S_IWOTH) && link.st_uid != caller &&
        link.st_uid != folder.st_uid) {
      target.refused = true;
      return target;
    }
    if (link.st_uid != caller) {
      target.replacesLink = true;
      return target;
    }
    std::vector<char> text(4096);
    const ssize_t n = ::readlink(path.constData(), text.data(), text.size());
    if (n <= 0 || size_t(n) >= text.size()) return target;
    const QString pointed = QFile::decodeName(QByteArray(text.data(), qsizetype(n)));
    target.path = QDir::isAbsolutePath(pointed) ? pointed : info.absolutePath() + u'/' + pointed;
  }
  // A chain that does not end: the name itself, as rename(2) takes it.
  return {fileName, true};
}

// Temporary files are named after their target, ".<name>.kptmp" and then ".kptmp1" to
// ".kptmp9", so that the next write of that name finds what a killed writer left: a writer
// holds an exclusive flock on its file while it lives. Past those, random names.
constexpr int kFoundTemporaryNames = 10;

QByteArray FoundTemporaryName(const QByteArray& target, int index) {
  return '.' + target + ".kptmp" + (index == 0 ? QByteArray() : QByteArray::number(index));
}

// Removes the temporary file of the name when its writer is gone: it belongs to the caller, is
// a regular file, and nobody holds its lock. Whether the name is free now.
bool RemoveLeftTemporaryFile(int folder, const QByteArray& name) {
  const int fd = ::openat(folder, name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT;
  struct stat info {};
  struct stat named {};
  const bool left = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) &&
                    info.st_uid == ::geteuid() && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
                    ::fstatat(folder, name.constData(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
                    named.st_ino == info.st_ino && named.st_dev == info.st_dev;
  const bool removed = left && ::unlinkat(folder, name.constData(), 0) == 0;
  ::close(fd);
  return removed;
}

// Unnamed files are named through /proc, which a container may lack.
bool UnnamedFilesCanBeLinked() {
  static const bool linkable = ::access("/proc/self/fd", X_OK) == 0;
  return linkable;
}

QByteArray RandomSuffix() {
  static constexpr char kLetters[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  QByteArray suffix(6, '\0');
  for (char& c : suffix) c = kLetters[QRandomGenerator::global()->bounded(62)];
  return suffix;
}

// Every this many bytes written, the file's dirty pages start going to the disk: a long file's
// sync then waits only for the last of them, not for the whole file at once.
constexpr qint64 kBytesBetweenWriteBacks = qint64(4) << 20;

// The temporary file's device. After a failed write every later one is refused, as the failed
// bytes would otherwise leave a gap that a later successful write hides (QFile forgets the error).
class TWriteOnceFailedFile : public QFile {
 public:
  bool Failed() const { return fFailed; }

 protected:
  qint64 writeData(const char* data, qint64 length) override {
    if (fFailed) return -1;
    const qint64 written = QFile::writeData(data, length);
    fFailed = error() != QFileDevice::NoError;
    if (written > 0 && (fNotSent += written) >= kBytesBetweenWriteBacks) {
      fNotSent = 0;
      // Only a start: it does not wait, and what it cannot start the sync writes.
      ::sync_file_range(handle(), 0, 0, SYNC_FILE_RANGE_WRITE);
    }
    return written;
  }

 private:
  bool fFailed = false;
  qint64 fNotSent = 0;  // bytes written since the last write-back began
};

}  // namespace

TSafeFile::TSafeFile(QString fileName, TSafeFileOptions options)
    : fFileName(std::move(fileName)), fOptions(options) {}

TSafeFile::~TSafeFile() { Cancel(); }

QString TSafeFile::Open() {
  Cancel();
  fReason.clear();
  fSystemError = 0;
  if (fFileName.isEmpty())
    return Refuse(QStringLiteral("No file name given."), QStringLiteral("no file name given"), 0);
  const auto cannotWrite = [this](int error) {
    return Refuse(
        QStringLiteral("The file \"%1\" cannot be written: %2.").arg(fFileName, SystemText(error)),
        SystemText(error), error);
  };
  TWriteTarget resolved{fFileName, fOptions.noFollow || fOptions.createOnly};
  if (!resolved.replacesLink) resolved = ResolveWriteTarget(fFileName);
  if (resolved.refused)
    return Refuse(QStringLiteral("The file \"%1\" cannot be written: it is another user's "
                                 "symbolic link in a shared folder.")
                      .arg(fFileName),
                  QStringLiteral("it is another user's symbolic link in a shared folder"), EACCES);
  const bool nameItself = resolved.replacesLink;
  const QFileInfo target(resolved.path);
  const QByteArray path = QFile::encodeName(target.filePath());
  struct stat own {};
  const bool exists = ::lstat(path.constData(), &own) == 0;
  if (exists && S_ISDIR(own.st_mode))
    return Refuse(QStringLiteral("\"%1\" is a folder, not a file.").arg(fFileName),
                  SystemText(EISDIR), EISDIR);
  if (exists && !S_ISREG(own.st_mode) && !S_ISLNK(own.st_mode))
    return Refuse(
        QStringLiteral("\"%1\" is a device or another special file, not a file.").arg(fFileName),
        QStringLiteral("it is a device or another special file"), 0);
  if (exists && !nameItself && ::access(path.constData(), W_OK) != 0) return cannotWrite(errno);
  struct stat replaced {};
  const bool keepMode =
      !fOptions.mode && ::lstat(path.constData(), &replaced) == 0 && S_ISREG(replaced.st_mode);

  fFolder = QFile::encodeName(target.absolutePath());
  fTargetName = QFile::encodeName(target.fileName());
  fFolderFd = ::open(fFolder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fFolderFd < 0) return cannotWrite(errno);
  const mode_t createMode = fOptions.mode.value_or(keepMode ? 0600 : 0666);
  // An unnamed file (O_TMPFILE) where the file system makes one: it takes the target's name in
  // one step at the commit, and a killed writer leaves nothing behind. What one that had a name
  // left goes first, as below.
  if (UnnamedFilesCanBeLinked()) {
    for (int index = 0; index < kFoundTemporaryNames; ++index)
      if (RemoveLeftTemporaryFile(fFolderFd, FoundTemporaryName(fTargetName, index))) break;
    fFd = OpenUnnamedFile(fFolderFd, ".", createMode);
    // The descriptor names the file at the commit, after Sync closed the first.
    if (fFd >= 0) {
      fLockFd = ::fcntl(fFd, F_DUPFD_CLOEXEC, 0);
      if (fLockFd < 0) {
        ::close(fFd);
        fFd = -1;
      }
    }
    fUnnamed = fFd >= 0;
  }
  // Otherwise a new name of our own, hidden beside the target.
  if (fFd < 0) NameTemporaryFile(createMode);
  if (fFd < 0) return cannotWrite(errno);
  // Folders that keep no permission bits (FAT) refuse this; the file then has the folder's.
  if (keepMode) ::fchmod(fFd, replaced.st_mode & 07777);
  struct stat created {};
  if (::fstat(fFd, &created) != 0) return cannotWrite(errno);
  fModeBits = created.st_mode & 07777;
  fDevice = std::make_unique<TWriteOnceFailedFile>();
  if (!fDevice->open(fFd, QIODevice::WriteOnly, QFileDevice::DontCloseHandle))
    return Refuse(QStringLiteral("The file \"%1\" cannot be written: %2.")
                      .arg(fFileName, DeviceReason(*fDevice, 0)),
                  DeviceReason(*fDevice, 0), 0);
  return {};
}

QIODevice& TSafeFile::Device() {
  Q_ASSERT(fDevice);
  return *fDevice;
}

bool TSafeFile::NameTemporaryFile(mode_t createMode) {
  // The lock comes before the name: nobody may take the named file for one left behind.
  if (fUnnamed && ::flock(fLockFd, LOCK_EX) != 0) return false;
  // O_EXCL and O_NOFOLLOW keep anything that has the name already out of the way (as linkat
  // does), and what a killed writer left there goes first.
  const auto place = [&](const QByteArray& name) {
    if (fUnnamed) return LinkUnnamedFile(fLockFd, fFolderFd, name.constData()) == 0 ? fLockFd : -1;
    return ::openat(fFolderFd, name.constData(),
                    O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, createMode);
  };
  for (int attempt = 0; attempt < kFoundTemporaryNames + 100; ++attempt) {
    const bool found = attempt < kFoundTemporaryNames;
    const QByteArray name = found ? FoundTemporaryName(fTargetName, attempt)
                                  : '.' + fTargetName + ".kptmp-" + RandomSuffix();
    int fd = place(name);
    if (fd < 0 && errno == EEXIST && found) {
      // A writer that still lives keeps its name: the next one is tried.
      if (!RemoveLeftTemporaryFile(fFolderFd, name)) continue;
      fd = place(name);
    }
    if (fd >= 0 && fUnnamed) {
      fUnnamed = false;
      fTempName = name;
      return true;
    }
    if (fd >= 0) {
      // Held while the file lives; a file that lost its name meanwhile (taken for one left
      // behind) is dropped and another is made.
      struct stat made {};
      if (::flock(fd, LOCK_EX) != 0 || ::fstat(fd, &made) != 0 || made.st_nlink == 0) {
        ::close(fd);
        continue;
      }
      fFd = fd;
      // The lock stays with this second descriptor after the first is closed by Sync.
      fLockFd = ::fcntl(fFd, F_DUPFD_CLOEXEC, 0);
      fTempName = name;
      return true;
    }
    if (errno != EEXIST) return false;
  }
  return false;
}

QString TSafeFile::TemporaryFileName() {
  Q_ASSERT(fFolderFd >= 0);
  // A library that writes to a path needs a file that has one.
  if (fUnnamed && !NameTemporaryFile(0)) {
    fReason = SystemText(errno);
    fSystemError = errno;
    return {};
  }
  fPathHandedOut = true;
  return QFile::decodeName(fFolder + '/' + fTempName);
}

QString TSafeFile::Sync() {
  if (fSynced) return {};
  if (fFd < 0) return QStringLiteral("The file \"%1\" is not open.").arg(fFileName);
  // A failed flush of the last buffered bytes shows only here, and small files would otherwise
  // replace the target empty. So every step is checked.
  errno = 0;
  if (!fDevice->flush()) return Failure(DeviceReason(*fDevice, errno), errno);
  if (fDevice->error() != QFileDevice::NoError ||
      static_cast<const TWriteOnceFailedFile&>(*fDevice).Failed())
    return Failure(DeviceReason(*fDevice, 0));
  const qint64 written = fDevice->pos();
  const qint64 size = fDevice->size();
  if (size < written)
    return Failure(QStringLiteral("only %1 of %2 bytes reached it").arg(size).arg(written));
  fDevice.reset();
  int syncFd = fFd;
  if (fPathHandedOut) {
    // A writer may have put a file of its own in the temporary file's place.
    syncFd = ::openat(fFolderFd, fTempName.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (syncFd < 0) return FailureOfSystem(errno);
    struct stat left {};
    if (::fstat(syncFd, &left) != 0) {
      const int error = errno;
      ::close(syncFd);
      return FailureOfSystem(error);
    }
    if (!S_ISREG(left.st_mode)) {
      ::close(syncFd);
      return Failure(QStringLiteral("the writer left no regular file"));
    }
    // It gets the bits the temporary file had (where the folder keeps any, as above).
    if ((left.st_mode & 07777) != fModeBits) ::fchmod(syncFd, fModeBits);
  }
  const bool synced = ::fsync(syncFd) == 0;
  const int syncError = errno;
  if (syncFd != fFd) ::close(syncFd);
  if (!synced) return FailureOfSystem(syncError);
  const int closed = ::close(fFd);
  fFd = -1;
  if (closed != 0) return FailureOfSystem(errno);
  fSynced = true;
  return {};
}

QString TSafeFile::Commit() {
  if (fFolderFd < 0) return QStringLiteral("The file \"%1\" is not open.").arg(fFileName);
  const QString error = Sync();
  if (!error.isEmpty()) return error;
  int placed = -1;
  if (fUnnamed) {
    // Named at once where the name is free; a taken one is replaced through a temporary name.
    placed = LinkUnnamedFile(fLockFd, fFolderFd, fTargetName.constData());
    if (placed != 0 && errno == EEXIST && !fOptions.createOnly && NameTemporaryFile(0))
      placed = ::renameat(fFolderFd, fTempName.constData(), fFolderFd, fTargetName.constData());
  } else {
    placed = fOptions.createOnly
                 ? ::linkat(fFolderFd, fTempName.constData(), fFolderFd, fTargetName.constData(), 0)
                 : ::renameat(fFolderFd, fTempName.constData(), fFolderFd, fTargetName.constData());
  }
  if (placed != 0) return FailureOfSystem(errno);
  // A linked file keeps its temporary name too, which Cancel removes.
  if (!fOptions.createOnly) fTempName.clear();
  Cancel();
  return {};
}

void TSafeFile::Cancel() {
  fDevice.reset();
  if (fFd >= 0) ::close(fFd);
  fFd = -1;
  if (fFolderFd >= 0 && !fTempName.isEmpty()) ::unlinkat(fFolderFd, fTempName.constData(), 0);
  fTempName.clear();
  if (fLockFd >= 0) ::close(fLockFd);
  fLockFd = -1;
  if (fFolderFd >= 0) ::close(fFolderFd);
  fFolderFd = -1;
  fPathHandedOut = false;
  fSynced = false;
  fUnnamed = false;
}

QString TSafeFile::Refuse(const QString& sentence, const QString& reason, int error) {
  Cancel();
  fReason = reason;
  fSystemError = error;
  return sentence;
}

QString TSafeFile::Failure(const QString& reason, int error) {
  return Refuse(QStringLiteral("The file \"%1\" could not be written: %2.").arg(fFileName, reason),
                reason, error);
}

QString TSafeFile::FailureOfSystem(int error) { return Failure(SystemText(error), error); }

QString WriteFileSafely(const QString& fileName, const QByteArray& content,
                        const TSafeFileOptions& options) {
  TSafeFile file(fileName, options);
  const QString error = file.Open();
  if (!error.isEmpty()) return error;
  // A failed write shows in the checks of Commit.
  file.Device().write(content);
  return file.Commit();
}

QString WriteFileSafely(const QString& fileName,
                        const std::function<QString(const QString& temporaryFileName)>& writer,
                        const TSafeFileOptions& options) {
  TSafeFile file(fileName, options);
  QString error = file.Open();
  if (error.isEmpty()) error = writer(file.TemporaryFileName());
  // A file that is not committed is removed with the TSafeFile.
  return error.isEmpty() ? file.Commit() : error;
}

int OpenUnnamedFile(int folderFd, const char* folder, mode_t mode) {
  if (!UnnamedFilesCanBeLinked()) {
    errno = EOPNOTSUPP;
    return -1;
  }
  return ::openat(folderFd, folder, O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
}

int LinkUnnamedFile(int fd, int folderFd, const char* name) {
  const QByteArray handle = "/proc/self/fd/" + QByteArray::number(fd);
  return ::linkat(AT_FDCWD, handle.constData(), folderFd, name, AT_SYMLINK_FOLLOW);
}

QString ForceFolder(const QString& folder) {
  if (folder.isEmpty()) return {};
  std::error_code error;
  const std::filesystem::path path(QFile::encodeName(folder).toStdString());
  if (std::filesystem::is_directory(path, error)) return {};
  std::filesystem::create_directories(path, error);
  if (error) return QString::fromStdString(error.message());
  return {};
}

QString KeepUnreadableCopy(const QString& fileName) {
  const QFileInfo info(fileName);
  if (!info.isFile()) return {};
  const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddhhmmss"));
  const QString suffix = info.suffix().isEmpty() ? QString() : u'.' + info.suffix();
  const QString stem =
      info.absolutePath() + u'/' + info.completeBaseName() + QStringLiteral("_unreadable_") + stamp;
  for (int n = 0; n < 100; ++n) {
    const QString target = stem + (n == 0 ? QString() : u'_' + QString::number(n)) + suffix;
    if (QFileInfo::exists(target)) continue;
    return QFile::copy(fileName, target) ? target : QString();
  }
  return {};
}

}  // namespace kp
