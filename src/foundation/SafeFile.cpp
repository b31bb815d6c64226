#include "foundation/SafeFile.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <utility>

namespace kp {

namespace {

// The system's reason for the last failure: errno when the call set it, else the device's text.
QString Reason(const QFileDevice& file, int error) {
  if (error != 0) return QString::fromLocal8Bit(std::strerror(error));
  const QString text = file.errorString();
  return text.isEmpty() ? QStringLiteral("the reason is unknown") : text;
}

}  // namespace

TSafeFile::TSafeFile(QString fileName) : fFileName(std::move(fileName)) {}

TSafeFile::~TSafeFile() { Cancel(); }

QString TSafeFile::Open() {
  Cancel();
  if (fFileName.isEmpty()) return QStringLiteral("No file name given.");
  const QFileInfo target(fFileName);
  if (target.isDir()) return QStringLiteral("\"%1\" is a folder, not a file.").arg(fFileName);
  if (target.exists() && !target.isFile())
    return QStringLiteral("\"%1\" is a device or another special file, not a file.").arg(fFileName);
  auto file = std::make_unique<QSaveFile>(fFileName);
  // No writing into the target itself where no file can be made beside it.
  file->setDirectWriteFallback(false);
  errno = 0;
  if (!file->open(QIODevice::WriteOnly)) {
    const int error = errno;
    return QStringLiteral("The file \"%1\" cannot be written: %2.")
        .arg(fFileName, Reason(*file, error));
  }
  fFile = std::move(file);
  return {};
}

QIODevice& TSafeFile::Device() {
  Q_ASSERT(fFile);
  return *fFile;
}

QString TSafeFile::Commit() {
  if (!fFile) return QStringLiteral("The file \"%1\" is not open.").arg(fFileName);
  // QSaveFile::commit() succeeds when only the flush of its buffer failed: small files would
  // replace the target empty. So every step is checked here first.
  errno = 0;
  if (!fFile->flush()) return Failure(Reason(*fFile, errno));
  if (fFile->error() != QFileDevice::NoError) return Failure(Reason(*fFile, 0));
  const qint64 written = fFile->pos();
  const qint64 size = fFile->size();
  if (size < written)
    return Failure(QStringLiteral("only %1 of %2 bytes reached it").arg(size).arg(written));
  errno = 0;
  if (::fsync(fFile->handle()) != 0) return Failure(Reason(*fFile, errno));
  errno = 0;
  if (!fFile->commit()) {
    const QString reason = Reason(*fFile, errno);
    fFile.reset();
    return QStringLiteral("The file \"%1\" could not be written: %2.").arg(fFileName, reason);
  }
  fFile.reset();
  return {};
}

void TSafeFile::Cancel() {
  if (!fFile) return;
  fFile->cancelWriting();
  fFile.reset();
}

QString TSafeFile::Failure(const QString& reason) {
  Cancel();
  return QStringLiteral("The file \"%1\" could not be written: %2.").arg(fFileName, reason);
}

QString WriteFileSafely(const QString& fileName, const QByteArray& content) {
  TSafeFile file(fileName);
  const QString error = file.Open();
  if (!error.isEmpty()) return error;
  // A failed write shows in the checks of Commit.
  file.Device().write(content);
  return file.Commit();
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
