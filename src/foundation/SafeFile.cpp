#include "foundation/SafeFile.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <utility>

namespace kp {

namespace {

QString SystemText(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

// The system's reason for the last failure: errno when the call set it, else the device's text.
QString DeviceReason(const QFileDevice& file, int error) {
  if (error != 0) return SystemText(error);
  const QString text = file.errorString();
  return text.isEmpty() ? QStringLiteral("the reason is unknown") : text;
}

// The file a chain of symbolic links leads to (it need not exist); the name itself when the
// chain does not end.
QString LinkedFileName(const QString& fileName) {
  QFileInfo info(fileName);
  int depth = 128;
  while (--depth > 0 && info.isSymLink()) info.setFile(info.symLinkTarget());
  return depth > 0 ? info.filePath() : fileName;
}

QByteArray RandomSuffix() {
  static constexpr char kLetters[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  QByteArray suffix(6, '\0');
  for (char& c : suffix) c = kLetters[QRandomGenerator::global()->bounded(62)];
  return suffix;
}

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
    return written;
  }

 private:
  bool fFailed = false;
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
  const bool nameItself = fOptions.noFollow || fOptions.createOnly;
  const QFileInfo target(nameItself ? fFileName : LinkedFileName(fFileName));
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
      !fOptions.mode && ::stat(path.constData(), &replaced) == 0 && S_ISREG(replaced.st_mode);

  fFolder = QFile::encodeName(target.absolutePath());
  fTargetName = QFile::encodeName(target.fileName());
  fFolderFd = ::open(fFolder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fFolderFd < 0) return cannotWrite(errno);
  // A new name of our own, hidden beside the target; O_EXCL and O_NOFOLLOW keep anything that
  // has the name already out of the way.
  const mode_t createMode = fOptions.mode.value_or(keepMode ? 0600 : 0666);
  for (int attempt = 0; attempt < 100 && fFd < 0; ++attempt) {
    const QByteArray name = '.' + fTargetName + '.' + RandomSuffix();
    fFd = ::openat(fFolderFd, name.constData(),
                   O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, createMode);
    if (fFd >= 0) fTempName = name;
    if (fFd < 0 && errno != EEXIST) break;
  }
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

QString TSafeFile::TemporaryFileName() {
  Q_ASSERT(fFolderFd >= 0);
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
  const int placed =
      fOptions.createOnly
          ? ::linkat(fFolderFd, fTempName.constData(), fFolderFd, fTargetName.constData(), 0)
          : ::renameat(fFolderFd, fTempName.constData(), fFolderFd, fTargetName.constData());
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
  if (fFolderFd >= 0) ::close(fFolderFd);
  fFolderFd = -1;
  fPathHandedOut = false;
  fSynced = false;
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
