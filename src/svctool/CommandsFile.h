// Reads the service tool's commands file once, refusing one that other users can change, and
// removes exactly the file that was read.
#pragma once

#include <QString>
#include <QStringList>

#include <sys/types.h>

namespace kp {

class TCommandsFile {
 public:
  TCommandsFile() = default;
  ~TCommandsFile();
  TCommandsFile(const TCommandsFile&) = delete;
  TCommandsFile& operator=(const TCommandsFile&) = delete;

  // Reads and decodes the file into its lines; the error text on failure.
  QString Load(const QString& path, QStringList& lines);
  // Deletes the file that Load read, unless its name now stands for another file.
  void Remove();

  // A byte-order mark selects UTF-8 or UTF-16; without one the text is in the ANSI code page.
  static QString DecodeText(const QByteArray& bytes);
  // Lines ended by CR LF, LF or CR.
  static QStringList SplitLines(const QString& text);

 private:
  int folderFd_ = -1;  // the file's folder, held open so that Remove acts in the same folder
  QString fileName_;
  dev_t device_ = 0;
  ino_t inode_ = 0;
};

}  // namespace kp
