// Batch printing's watched sources and the check that runs on every tick of the batch window's
// timer: a data file that changed, or a new file in a folder, is imported through the label's
// import settings, printed, and then (from a folder) deleted or renamed. No widgets: the window
// hands in its log, and the clock and the print can be replaced.
#pragma once

#include "foundation/Conversions.h"

#include <QHash>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace kp {

class TBatchPrintingSettings;
class TImportContext;
class TImportSettings;
class TVisualLabel;

// One watched source: a copy of the label and of its import settings.
class TBatchPrintingTask {
 public:
  TBatchPrintingTask();
  ~TBatchPrintingTask();

  void Clear() { LastCheckTime = 0; }
  // The label's name with its printed designs; the import settings' name without a label.
  QString LabelName() const;
  bool IsFolderMode() const;

  std::unique_ptr<TVisualLabel> VisualLabel;      // empty when made for import settings only
  std::unique_ptr<TImportContext> ImportContext;  // its settings are the task's copy
  // Of the first data source of that copy; not owned.
  TBatchPrintingSettings* BatchPrintingSettings = nullptr;
  QString BatchFile;            // the file found by the current check
  TDateTime LastCheckTime = 0;  // 0: never checked

  // A file is taken only when it has settled: nobody holds a lock on it, and it has not been
  // written to for a polling interval (by its time, or, for a time the clock cannot judge,
  // since it was first seen unchanged).
  struct TSeenState {
    qint64 size = -1;
    TDateTime modified = 0;
    TDateTime since = 0;
  };
  QHash<QString, TSeenState> Seen;
};

class TBatchPrintingManager {
 public:
  TBatchPrintingManager();
  ~TBatchPrintingManager();
  TBatchPrintingManager(const TBatchPrintingManager&) = delete;
  TBatchPrintingManager& operator=(const TBatchPrintingManager&) = delete;

  void Clear() { Tasks.clear(); }

  // Makes a task of the settings (copied; linked shared settings loaded) and of a copy of the
  // label when one is given, and adds it when its batch printing settings are valid. The
  // validation text, empty when the task was added.
  QString AddTask(const TVisualLabel* label, const TImportSettings& settings);

  // The log line of a task (none: of the window) as the window shows it, time first.
  QString FormatLogLine(const TBatchPrintingTask* task, const QString& message) const;
  // cBatchPrinting12 with the tracked file, or cBatchPrinting13 with the folder.
  QString WaitingMessage(const TBatchPrintingTask& task) const;

  // One timer tick over every task in order (see the .cpp). Running goes off for the tick and
  // comes back on unless the progress window's cancel flag is set at its end.
  void Tick();
  // Stops the checks, also from inside a tick (a button pressed while its events run).
  void Stop() {
    Running = false;
    stopRequested_ = true;
  }

  // Imports the task's data (from BatchFile in folder mode) and prints it. Error text, empty
  // after a print that succeeded; kOperationCanceledByUser when the import was cancelled.
  QString PrintTask(TBatchPrintingTask& task);

  std::vector<std::unique_ptr<TBatchPrintingTask>> Tasks;
  // Whether the timer runs.
  bool Running = false;

  // The window's log; a line for a task or (null) for the window.
  std::function<void(const TBatchPrintingTask* task, const QString& message)> Log;
  // Lets the window's events run.
  std::function<void()> ProcessMessages;
  // The window that owns the dialogs and the progress window; 0: the dialog parent.
  std::function<quintptr()> ParentWindow;
  // Replaceable for tests: the clock and the print of a task.
  std::function<TDateTime()> Now;
  std::function<QString(TBatchPrintingTask& task)> Print;

 private:
  // The file of the task that is to be printed now; false when there is none. nothingListed:
  // the folder's search found no entry at all.
  bool FindBatchFile(TBatchPrintingTask& task, TDateTime now, bool& nothingListed);
  bool HasSettled(TBatchPrintingTask& task, const QString& path, qint64 size, TDateTime modified,
                  TDateTime now) const;
  void ApplyFileAction(const TBatchPrintingTask& task) const;
  void LogLine(const TBatchPrintingTask* task, const QString& message) const;

  bool stopRequested_ = false;
};

}  // namespace kp
