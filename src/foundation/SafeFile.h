// Writing files that hold a user's work: a temporary file beside the target renamed into
// place, so a failed write never leaves a half-written file; and keeping a copy of a file
// that could not be read before it is written again.
#pragma once

#include <QByteArray>
#include <QString>

#include <sys/types.h>

#include <functional>
#include <memory>
#include <optional>

class QFile;
class QIODevice;

namespace kp {

struct TSafeFileOptions {
  // Permission bits of the new file, less the umask (as open(2) gives them). Unset: the bits of
  // the file the name leads to, and 0666 less the umask where there is none.
  std::optional<mode_t> mode;
  // The name itself gets the new file, as rename(2) does: a symbolic link there is replaced and
  // what it points to stays as it is, and a read-only file is replaced too. Otherwise the
  // caller's own links are followed and the file they lead to is replaced, if it is writable;
  // another user's link is replaced itself, and in a world-writable sticky folder (/tmp) one
  // whose owner is neither the caller nor the folder's owner is refused.
  bool noFollow = false;
  // The new file takes the name only where nothing has it yet (as link(2) does: a symbolic link,
  // even a broken one, has it); otherwise Commit fails with EEXIST and the target stays as it
  // is. Links are never followed.
  bool createOnly = false;
};

// One file written as a whole: the content goes to a temporary file in the target's folder,
// which takes the target's place only when every byte of it is on the disk. Until then the
// target keeps its old content; a file that is not committed is dropped. The folder must exist.
// The temporary file has no name where the file system allows it (O_TMPFILE): it is linked
// under the target's name at the commit, or, when that is taken, renamed over it. Otherwise,
// and once its path is asked for, it is ".<name>.kptmp" (or with a number 1 to 9 added when
// that is taken): one that a killed writer left is removed by the next write of the name.
class TSafeFile {
 public:
  explicit TSafeFile(QString fileName, TSafeFileOptions options = {});
  TSafeFile(const TSafeFile&) = delete;
  TSafeFile& operator=(const TSafeFile&) = delete;
  ~TSafeFile();

  // Error text. The target may be missing or a regular file, not a folder or a device.
  QString Open();
  // Where the content goes; only while the file is open.
  QIODevice& Device();
  // The temporary file's path, for a library that writes only to a path; only while the file
  // is open. The library may write it in place or replace it with a file of its own.
  QString TemporaryFileName();
  // Writes out what is buffered and checks that no write failed, that the file holds every byte
  // and that it is on the disk. Error text, a sentence with the system's reason; on failure the
  // file is dropped. Commit does this first when it was not called.
  QString Sync();
  // Syncs, then renames the file over the target (links it, with createOnly). Error text, a
  // sentence with the system's reason. The file is closed either way.
  QString Commit();
  void Cancel();
  const QString& FileName() const { return fFileName; }
  // The reason of the last failure of Open, Sync or Commit without the file's name ("No space
  // left on device"), and its errno (0 where the system gave none); empty and 0 after success.
  const QString& Reason() const { return fReason; }
  int SystemError() const { return fSystemError; }

 private:
  QString Refuse(const QString& sentence, const QString& reason, int error);
  QString Failure(const QString& reason, int error = 0);
  QString FailureOfSystem(int error);
  // Gives the temporary file its name beside the target: the unnamed one is linked there,
  // otherwise a new file is made with the mode. Whether it has one; errno says why not.
  bool NameTemporaryFile(mode_t createMode);

  QString fFileName;
  TSafeFileOptions fOptions;
  QString fReason;
  int fSystemError = 0;
  // Where the temporary file lies while open: the target's folder and names in it.
  int fFolderFd = -1;
  int fFd = -1;
  int fLockFd = -1;  // holds the temporary file's flock until it is committed or dropped
  QByteArray fFolder;
  QByteArray fTargetName;
  QByteArray fTempName;
  mode_t fModeBits = 0;
  bool fPathHandedOut = false;
  bool fSynced = false;
  bool fUnnamed = false;  // the temporary file has no name yet; fLockFd names it
  std::unique_ptr<QFile> fDevice;
};

// Writes the bytes through a TSafeFile. Error text, empty on success.
QString WriteFileSafely(const QString& fileName, const QByteArray& content,
                        const TSafeFileOptions& options = {});

// Writes through a TSafeFile with a writer that takes the temporary file's path and returns an
// error text; what it reports is returned as it is, and the temporary file is removed.
QString WriteFileSafely(const QString& fileName,
                        const std::function<QString(const QString& temporaryFileName)>& writer,
                        const TSafeFileOptions& options = {});

// A file without a name (O_TMPFILE) in the folder (a path, relative to folderFd), for writing;
// -1 with errno where the file system or a missing /proc does not allow one. LinkUnnamedFile
// gives it the name in the folder of folderFd, as linkat(2) does (EEXIST when that is taken):
// 0, or -1 with errno.
int OpenUnnamedFile(int folderFd, const char* folder, mode_t mode);
int LinkUnnamedFile(int fd, int folderFd, const char* name);

// Creates the folder with every missing parent. The system's error text, empty on success
// (also when the folder exists already).
QString ForceFolder(const QString& folder);

// Copies the file to "<name>_unreadable_<yyyyMMddhhmmss>.<extension>" in its folder (a number
// is added when that name is taken). The path of the copy, or empty when nothing was copied.
QString KeepUnreadableCopy(const QString& fileName);

}  // namespace kp
