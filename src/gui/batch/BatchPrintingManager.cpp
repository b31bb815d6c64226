/*
 * Watches data files and folders for batch printing and prints what turns up. Tick walks the tasks
 * in order: FindBatchFile puts the file that is due into the task's BatchFile, HasSettled holds a
 * file back while it may still be written, Print (by default PrintTask) imports and prints it, and
 * ApplyFileAction clears away a file taken from a folder. What has to last between ticks (last
 * check, file states seen, recorded date or size) lives in the task and its own copy of the
 * settings. The progress cancel flag and stopRequested_ decide at the end of a tick whether
 * Running comes back on.
 */
#include "gui/batch/BatchPrintingManager.h"

#include "foundation/Exceptions.h"
#include "foundation/FileLockProbe.h"
#include "foundation/FileUtils.h"
#include "foundation/LangConst.h"
#include "foundation/Result.h"
#include "foundation/SystemUtils.h"
#include "foundation/UserInteraction.h"
#include "model/data/DataRecords.h"
#include "model/settings/BatchPrintingSettings.h"
#include "model/settings/FolderMacros.h"
#include "print/job/PrintHelper.h"
#include "printdata/ImportContext.h"
#include "printdata/ImportData.h"
#include "printdata/ImportSettings.h"
#include "render/VisualLabel.h"
#include "template/Designs.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>

namespace kp {

namespace {

// TDateTime counts days, so a difference times this gives milliseconds, the unit PollingInterval
// is compared in: 0.00001 days are 864 ms.
constexpr double kMsPerDay = 86400000.0;

// The extension of the file name with its dot; empty for a name without one.
QString ExtensionOf(const QString& path) {
  // suffix() is the part after the last dot, so "stock.tar.gz" gives ".gz". Letter case is kept,
  // and the callers compare the result case sensitively.
  const QString suffix = QFileInfo(path).suffix();
  return suffix.isEmpty() ? QString() : u'.' + suffix;
}

QString Quoted(const QString& text) { return u'"' + text + u'"'; }

bool IsShowingDialogs() { return UserInteraction().MayAsk(); }

}  // namespace

// The label object is made even for a task without a label, so LabelName and PrintTask go by its
// empty name and its design count rather than by a null pointer.
TBatchPrintingTask::TBatchPrintingTask()
    : VisualLabel(std::make_unique<TVisualLabel>()),
      ImportContext(std::make_unique<TImportContext>()) {}

// Defined here because the header only forward-declares the label and import context, and
// unique_ptr needs the complete types to delete them.
TBatchPrintingTask::~TBatchPrintingTask() = default;

QString TBatchPrintingTask::LabelName() const {
  const QString name = VisualLabel ? VisualLabel->GetName() : QString();
  if (!name.isEmpty() || !ImportContext->ImportSettings) return name;
  return ImportContext->ImportSettings->Name();
}

bool TBatchPrintingTask::IsFolderMode() const {
  return BatchPrintingSettings && BatchPrintingSettings->TrackingType == 1;
}

TBatchPrintingManager::TBatchPrintingManager()
    : Now([] { return NowDateTime(); }),
      Print([this](TBatchPrintingTask& task) { return PrintTask(task); }) {}

TBatchPrintingManager::~TBatchPrintingManager() = default;

// The task is stored only once it is complete and valid: a return with an error text destroys it
// and leaves Tasks as it was.
QString TBatchPrintingManager::AddTask(const TVisualLabel* label, const TImportSettings& settings) {
  auto task = std::make_unique<TBatchPrintingTask>();
  TImportSettings& copy = *task->ImportContext->ImportSettings;
  copy.Assign(settings);
  copy.Owner = nullptr;
  if (label) task->VisualLabel->Assign(label);
  // Has to come before the first source is taken, because the address of that source's settings is
  // kept for the life of the task.
  LoadLinkedImportSettings(copy);
  // The first source is the one watched and read.
  copy.MultiSourceMode = ldfsmSelectByUser;
  copy.ImportSettingsIndexSelectedByUser = 0;
  if (copy.Items.empty() || !copy.Items.front()) return QStringLiteral("ImportDataSource is null.");
  TImportDataSource& first = *copy.Items.front();
  // The back pointer must name the copy's own source, not the one the settings were copied from.
  first.BatchPrintingSettings.DataSource = &first;
  task->BatchPrintingSettings = &first.BatchPrintingSettings;
  const QString error = task->BatchPrintingSettings->Validate();
  if (!error.isEmpty()) return error;
  Tasks.push_back(std::move(task));
  return {};
}

QString TBatchPrintingManager::FormatLogLine(const TBatchPrintingTask* task,
                                             const QString& message) const {
  QString line = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz")) +
                 QStringLiteral("  ");
  // With a single task the name would say nothing, so it is left out. The line break is CR LF,
  // which the window's AddLogLine turns into a plain LF.
  if (task && Tasks.size() > 1)
    line += LangConst("cMsg107") + u' ' + Quoted(task->LabelName()) + QStringLiteral(":\r\n  ");
  return line + message;
}

QString TBatchPrintingManager::WaitingMessage(const TBatchPrintingTask& task) const {
  const TBatchPrintingSettings& batch = *task.BatchPrintingSettings;
  return task.IsFolderMode()
             ? FormatLangConst(QStringLiteral("cBatchPrinting13"), {batch.FolderPath})
             : FormatLangConst(QStringLiteral("cBatchPrinting12"), {batch.CurrentFilePath});
}

void TBatchPrintingManager::LogLine(const TBatchPrintingTask* task, const QString& message) const {
  if (Log) Log(task, message);
}

// Records what was seen of the file as a side effect, so repeated calls for one path are what lets
// the second condition below become true.
bool TBatchPrintingManager::HasSettled(TBatchPrintingTask& task, const QString& path, qint64 size,
                                       TDateTime modified, TDateTime now) const {
  if (IsFileHeldByAnotherProgram(path)) return false;
  TBatchPrintingTask::TSeenState& seen = task.Seen[path];
  // A path not seen before starts with size -1, which differs from a real size, so its waiting
  // time begins now. Any later change of size or time starts it again.
  if (seen.size != size || seen.modified != modified) seen = {size, modified, now};
  const int interval = task.BatchPrintingSettings->PollingInterval;
  // With an interval of 1000, a file written 3 s ago passes at first sight. One whose time lies an
  // hour ahead gives a negative age and passes by the second test, once it has stayed unchanged
  // for 1000 ms.
  return (now - modified) * kMsPerDay >= interval || (now - seen.since) * kMsPerDay >= interval;
}

// Tracking type 0 compares one file with its recorded date or size; otherwise a folder is searched
// for a file to take. On true, BatchFile holds the path.
bool TBatchPrintingManager::FindBatchFile(TBatchPrintingTask& task, TDateTime now,
                                          bool& nothingListed) {
  nothingListed = false;
  TBatchPrintingSettings& batch = *task.BatchPrintingSettings;
  if (batch.TrackingType == 0) {
    const QString file = batch.CurrentFilePath;
    const TDateTime modified = GetFileDateTime(file, 1);
    const qint64 size = GetFileSizeByName(file);
    if (batch.ChangeDetectionType == 0) {
      // The first check only records.
      if (!(batch.LastFileModifiedDate > 0)) {
        batch.LastFileModifiedDate = modified;
        return false;
      }
      // The recorded date moves on only when the file has settled, so a file still being written
      // counts as newer at the next check too.
      if (!(modified > batch.LastFileModifiedDate) || !HasSettled(task, file, size, modified, now))
        return false;
      batch.LastFileModifiedDate = modified;
    } else {
      // A negative size means nothing is recorded yet. After a record of 500, growth to 800 prints
      // and records 800; a drop to 300 and growth to 700 then prints nothing, as 700 is below 800.
      if (batch.LastFileSize < 0) {
        batch.LastFileSize = static_cast<double>(size);
        return false;
      }
      // A file that shrank or kept its size is no new data, and the size seen stays.
      if (!(static_cast<double>(size) > batch.LastFileSize) ||
          !HasSettled(task, file, size, modified, now))
        return false;
      batch.LastFileSize = static_cast<double>(size);
    }
    task.Seen.clear();
    task.BatchFile = file;
    return true;
  }

  const QString wanted = ExtensionOf(batch.CurrentFilePath);
  QString folder;
  QString mask;
  if (QFileInfo(batch.FolderPath).isDir()) {
    folder = batch.FolderPath;
    mask = u'*' + wanted;
  } else {
    // Not a directory, so the last part is a name pattern: "/in/ord*.csv" searches "/in" for
    // "ord*.csv". The extension of CurrentFilePath must still match below.
    const QFileInfo pattern(batch.FolderPath);
    folder = pattern.path();
    mask = pattern.fileName();
  }
  while (folder.size() > 1 && folder.endsWith(u'/')) folder.chop(1);
  // Directories are listed too, so a folder holding just a subfolder does not count as nothing
  // listed. The order is unspecified, so files are not taken by age or name.
  const QFileInfoList entries = QDir(folder).entryInfoList(
      {mask},
      QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System | QDir::CaseSensitive,
      QDir::Unsorted);
  if (entries.isEmpty()) {
    nothingListed = true;
    task.Seen.clear();
    return false;
  }
  // Rebuilt from the files present now: the state of a file that has gone is dropped, and a later
  // file of the same name starts its wait afresh.
  QHash<QString, TBatchPrintingTask::TSeenState> listed;
  QString found;
  for (const QFileInfo& entry : entries) {
    if (entry.isDir() || entry.size() == 0) continue;
    const QString ext = ExtensionOf(entry.fileName());
    // Files renamed by ApplyFileAction end in ".printed" and stay in the folder, so they are
    // passed over even if that were the wanted extension.
    if (ext == QLatin1String(".printed") || ext != wanted) continue;
    const QString path = folder + u'/' + entry.fileName();
    // A file its writer still holds or still writes to waits for a later check.
    if (found.isEmpty() && HasSettled(task, path, entry.size(),
                                      QDateTimeToDateTime(entry.lastModified().toLocalTime()), now))
      found = path;
    // Once a file is found the others are not examined further, but a state they already have is
    // carried over so that their waiting time goes on.
    if (const auto seen = task.Seen.constFind(path); seen != task.Seen.constEnd())
      listed.insert(path, *seen);
  }
  task.Seen = listed;
  if (found.isEmpty()) return false;
  task.Seen.remove(found);
  task.BatchFile = found;
  return true;
}

// Action 0 deletes the file; any other value renames it within its folder. A failure throws, and
// the handler in Tick reports it and stops batch printing.
void TBatchPrintingManager::ApplyFileAction(const TBatchPrintingTask& task) const {
  const QString& file = task.BatchFile;
  if (task.BatchPrintingSettings->FileActionAfterPrinting == 0) {
    if (::remove(QFile::encodeName(file).constData()) != 0)
      throw TException(QStringLiteral("Error delete batch file ") + Quoted(file) +
                       QStringLiteral(". Error=") + GetLastErrorText());
    return;
  }
  const QDateTime now = QDateTime::currentDateTime();
  const QString renamed = file + u'_' + now.toString(QStringLiteral("yyyyMMdd_hhmmss_")) +
                          QString::number(now.time().msec()) + QStringLiteral(".printed");
  // An earlier printed file of that name is not overwritten.
  if (QFileInfo::exists(renamed)) {
    // No system call has failed on this path, so the reason is set by hand for the error text of
    // the throw below.
    errno = EEXIST;
  } else if (::rename(QFile::encodeName(file).constData(),
                      QFile::encodeName(renamed).constData()) == 0) {
    return;
  }
  throw TException(QStringLiteral("Error rename batch file ") + Quoted(file) +
                   QStringLiteral(". Error=") + GetLastErrorText());
}

// Step by step for each task: the check waits for its polling interval; a file found is logged,
// confirmed when asked for, printed, and only after a print that succeeded is it deleted or
// renamed. A declined confirmation, a cancel or an error ends the tick (the error with its
// dialog, its log line and the cancel flag, which keeps batch printing stopped).
void TBatchPrintingManager::Tick() {
  if (ProcessMessages) ProcessMessages();
  if (!Running) return;
  // Off while the tick runs, so a Tick entered again through ProcessMessages or a dialog returns
  // at once. Stop therefore needs its own flag, as Running is rewritten at the end.
  Running = false;
  stopRequested_ = false;
  const TWindowHandle parent = ParentWindow ? ParentWindow() : 0;
  for (const auto& owned : Tasks) {
    TBatchPrintingTask& task = *owned;
    const TBatchPrintingSettings& batch = *task.BatchPrintingSettings;
    const TDateTime now = Now();
    // A LastCheckTime of 0 lies so many days back that the check is due at once, whatever the
    // interval.
    if ((now - task.LastCheckTime) * kMsPerDay < batch.PollingInterval) continue;
    task.LastCheckTime = now;
    task.BatchFile.clear();
    if (ProcessMessages) ProcessMessages();
    if (ProgressCancelRequested()) break;
    try {
      bool nothingListed = false;
      if (!FindBatchFile(task, now, nothingListed)) {
        // Ends the tick for the later tasks as well. This task's check time is already set, so
        // while it waits out its interval the next ticks go on to them.
        if (nothingListed) break;
        continue;
      }
      const QString found =
          FormatLangConst(task.IsFolderMode() ? QStringLiteral("cBatchPrinting03")
                                              : QStringLiteral("cBatchPrinting02"),
                          {task.BatchFile});
      LogLine(&task, found);
      if (batch.ShowBatchPrintConfirmationDialog &&
          ShowQuestion(LangConst("cBatchPrinting01"), found,
                       FormatLangConst(QStringLiteral("cBatchPrinting04"), {task.LabelName()}),
                       dbYesCancel, 0, 0, dtQuest, {}, {}, parent, nullptr, false, true) != mrOk) {
        // Sets the flag that the last line of the tick reads, so declining stops batch printing
        // and not just this file.
        RequestProgressCancel();
        break;
      }
      const QString error = Print(task);
      if (error.isEmpty()) {
        LogLine(&task, LangConst("cBatchPrinting10"));
        LogLine(&task, WaitingMessage(task));
        if (task.IsFolderMode()) {
          ApplyFileAction(task);
          // A folder that received several files is emptied at the timer's pace rather than
          // one file per polling interval.
          task.LastCheckTime = 0;
        }
        continue;
      }
      if (error == kOperationCanceledByUser) {
        ShowQuestion(LangConst("cBatchPrinting01"), LangConst("cMsg257"), QString(), dbYes, 0, 0,
                     dtInfo, {}, {}, parent);
        break;
      }
      // Thrown into the handler just below, so an error text from the print and an exception are
      // reported and stop the checks in the same way.
      throw TException(error);
    } catch (...) {
      const QString message = CurrentExceptionMessage();
      ShowQuestion(LangConst("cBatchPrinting01"), message, QString(), dbYes, 0, 0, dtError, {}, {},
                   parent, nullptr, false, true);
      RequestProgressCancel();
      LogLine(&task, FormatLangConst(QStringLiteral("cBatchPrinting11"), {message}));
      break;
    }
  }
  Running = !ProgressCancelRequested() && !stopRequested_;
}

QString TBatchPrintingManager::PrintTask(TBatchPrintingTask& task) {
  TImportContext& context = *task.ImportContext;
  TImportSettings& settings = *context.ImportSettings;
  // Points the import at the file found. This changes the task's copy of the settings; a source
  // that is no file, or has another extension, keeps its own connection.
  if (task.IsFolderMode() && !settings.Items.empty() && settings.Items.front()) {
    TImportDataSource& source = *settings.Items.front();
    if (source.IsAFile() && ExtensionOf(source.ConnStr) == ExtensionOf(task.BatchFile))
      source.ConnStr = task.BatchFile;
  }
  const TWindowHandle parent = ParentWindow ? ParentWindow() : 0;
  // Closes the progress window on each way out, including an exception from the import or the
  // print.
  struct TProgressCloser {
    ~TProgressCloser() { Progress::CloseForm(); }
  } closer;
  const QString error = ImportData(context, parent, IsShowingDialogs());
  // A cancelled import that already read records still has those printed. With no records the
  // cancel text is returned at once.
  const bool partly =
      error == kOperationCanceledByUser && context.PrintData && context.PrintData->Count() > 0;
  if (!error.isEmpty() && !partly) return error;
  TVisualLabel* label = task.VisualLabel->Designs().Count() > 0 ? task.VisualLabel.get() : nullptr;
  // The records just read are the data: the label's own import is not run again.
  const TPrintResult result = TPrintHelper::RunPrintOperation(
      TPrintHelper::TPrintConfig::Init()
          .WithPrintData(context.PrintData ? context.PrintData->Clone()
                                           : std::make_unique<TDataRecords>())
          .WithVisualLabel(label)
          .WithImportDataUsage(dsuDeny)
          .WithHostWindowHandle(parent));
  // After such a partial print the cancel text is still returned, so Tick treats the task as
  // cancelled and neither deletes nor renames the file.
  if (!error.isEmpty()) return error;
  return result.IsOK() ? QString() : result.ErrS();
}

}  // namespace kp
