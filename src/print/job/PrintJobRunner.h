// Printing a filled job: the user's right and the printers checked, the pages split by the kind
// of printer their template prints to, output files named, pages repeated for copies, each
// kind's output run with its after-print event and scripts, and the job recorded in the print
// history.
#pragma once

#include "foundation/UserInteraction.h"
#include "print/job/PrintResult.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

namespace kp {

class TPrintObject;
class TPrintPage;
class TUserSettings;
enum TAPIPrinterType : std::uint8_t;

// One print of a job. The pages stay as page filling left them, so the job can print again.
class TPrintJobRunner {
 public:
  // Dialogs (the save dialog, the folder picker) go to parentWindow through the user-interaction
  // seam.
  TPrintJobRunner(TPrintObject& job, TWindowHandle parentWindow);

  TPrintResult Print();

  // The pages (indexes into the job's pages in output order) through the output of the print
  // kind (PrintOutputs.h); the files it finishes are appended to savedFilePathList in the order
  // they were finished. Error text, empty on success; a kind without an output prints nothing.
  static QString PrintPagesTo(TPrintObject& job, TAPIPrinterType kind,
                              const QList<int>& pageNumberList, QStringList& savedFilePathList);

 private:
  // Every kind printed without a stop ("stop": a false return of a step).
  bool PrintKinds();
  bool CollectKinds();
  // False for a stop; skipped is set when the user cancelled the save dialog of this kind.
  bool NameOutputFiles(const QList<int>& pages, TAPIPrinterType kind, bool& skipped);
  QList<int> RepeatForCopies(const QList<int>& pages) const;
  bool PrintKind(const QList<int>& pages, TAPIPrinterType kind, TPrintJobResult& entry);
  void RunAfterPrintScripts(TPrintJobResult& entry);
  // The files this print wrote.
  QStringList OwnFiles() const;

  TPrintPage& Page(int index) const;
  // The folder files are saved to: the user's, or one of this print without user settings.
  QString& SavedPath();

  TPrintObject& job_;
  const TWindowHandle parentWindow_;
  TUserSettings* user_ = nullptr;
  TPrintResult result_;
  QString scratchSavedPath_;
  std::vector<TAPIPrinterType> kinds_;
  // The files of the operation: its earlier jobs' first, then this job's.
  QStringList savedFiles_;
};

}  // namespace kp
