#include "svctool/AnswersFile.h"

#include "foundation/SafeFile.h"

#include <QIODevice>

namespace kp {

QString WriteAnswersFile(const QString& path, const QByteArray& bytes) {
  // A fresh file each time, never written through a link at the answers file's name.
  TSafeFileOptions options;
  options.mode = 0666;
  options.noFollow = true;
  TSafeFile file(path, options);
  if (file.Open().isEmpty()) {
    file.Device().write(bytes);
    file.Commit();
  }
  // The reason alone: the caller names the file.
  return file.Reason();
}

}  // namespace kp
