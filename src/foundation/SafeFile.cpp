#include "foundation/SafeFile.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <filesystem>
#include <system_error>

namespace kp {

QString WriteFileSafely(const QString& fileName, const QByteArray& content) {
  if (fileName.isEmpty()) return QStringLiteral("No file name given.");
  // QSaveFile writes a temporary file beside the target and renames it on commit; the direct
  // write fall-back (used where no file can be created beside the target) stays off.
  QSaveFile file(fileName);
  file.setDirectWriteFallback(false);
  if (!file.open(QIODevice::WriteOnly))
    return QStringLiteral("Cannot write the file \"%1\": %2").arg(fileName, file.errorString());
  if (file.write(content) != content.size()) {
    const QString error = file.errorString();
    file.cancelWriting();
    return QStringLiteral("Cannot write the file \"%1\": %2").arg(fileName, error);
  }
  if (!file.commit())
    return QStringLiteral("Cannot write the file \"%1\": %2").arg(fileName, file.errorString());
  return {};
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
