// The printer file (".prn") of one run of the printer output: where its spool documents go
// instead of the queue. In a simulation every document gets a temporary file of its own,
// removed with the object; otherwise the first printer that prints to a file names it (the
// request's output file, or the save dialog) and every later document of the run goes after
// what the file holds.
#pragma once

#include <QString>
#include <QStringList>

namespace kp {

class IOutputJob;
class TPrintSettings;

class TPrinterFile {
 public:
  explicit TPrinterFile(IOutputJob& job) : fJob(job) {}
  TPrinterFile(const TPrinterFile&) = delete;
  TPrinterFile& operator=(const TPrinterFile&) = delete;
  ~TPrinterFile();

  // Where the next document goes on a printer with the settings: `path` empty for the queue;
  // `append` when it goes after an earlier document of the run. False when the user cancelled
  // the save dialog.
  bool NextDocument(const TPrintSettings& settings, QString& path, bool& append);

 private:
  IOutputJob& fJob;
  QString fPath;
  bool fWritten = false;
  QStringList fSimulationFiles;
};

}  // namespace kp
