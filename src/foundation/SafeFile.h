// Writing files that hold a user's work: a temporary file beside the target renamed into
// place, so a failed write never leaves a half-written file; and keeping a copy of a file
// that could not be read before it is written again.
#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

class QIODevice;
class QSaveFile;

namespace kp {

// One file written as a whole: the content goes to a temporary file in the target's folder,
// which takes the target's place only when every byte of it is on the disk. Until then the
// target keeps its old content; a file that is not committed is dropped. The folder must exist.
class TSafeFile {
 public:
  explicit TSafeFile(QString fileName);
  TSafeFile(const TSafeFile&) = delete;
  TSafeFile& operator=(const TSafeFile&) = delete;
  ~TSafeFile();

  // Error text. The target may be missing or a regular file, not a folder or a device.
  QString Open();
  // Where the content goes; only while the file is open.
  QIODevice& Device();
  // Writes out what is buffered and checks that no write failed, that the file holds every byte
  // and that it is on the disk; then renames it over the target. Error text, a sentence with
  // the system's reason. The file is closed either way.
  QString Commit();
  void Cancel();
  const QString& FileName() const { return fFileName; }

 private:
  QString Failure(const QString& reason);

  QString fFileName;
  std::unique_ptr<QSaveFile> fFile;
};

// Writes the bytes through a TSafeFile. Error text, empty on success.
QString WriteFileSafely(const QString& fileName, const QByteArray& content);

// Creates the folder with every missing parent. The system's error text, empty on success
// (also when the folder exists already).
QString ForceFolder(const QString& folder);

// Copies the file to "<name>_unreadable_<yyyyMMddhhmmss>.<extension>" in its folder (a number
// is added when that name is taken). The path of the copy, or empty when nothing was copied.
QString KeepUnreadableCopy(const QString& fileName);

}  // namespace kp
