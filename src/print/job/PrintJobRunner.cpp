/*
 * Prints a filled job kind by kind, from the check of the user's right to the record in the print
 * history. Print makes the checks, then PrintKinds collects the printer kinds of the templates
 * and, for each, picks the pages in range, settles their file paths, repeats them for copies and
 * hands them to that kind's output. The outputs see the job through TOutputJob, which forwards to
 * the job and a page drawer. A step returns false to end the run, with the reason in result_.
 * kinds_ and savedFiles_ grow during a run and Print does not reset them, so a second call would
 * start from the first one's.
 */
#include "print/job/PrintJobRunner.h"

#include "foundation/ContentType.h"
#include "foundation/Exceptions.h"
#include "foundation/LangConst.h"
#include "foundation/LangFormat.h"
#include "foundation/LogSaver.h"
#include "foundation/MemoryMetrics.h"
#include "foundation/ProgramCriticalSection.h"
#include "model/requests/APIParams.h"
#include "model/settings/AppSettings.h"
#include "print/PrintContext.h"
#include "print/job/PageDrawer.h"
#include "print/job/PrintLogDatabase.h"
#include "print/job/PrintObject.h"
#include "print/outputs/OutputJob.h"
#include "print/outputs/PrintOutputSupport.h"
#include "print/outputs/PrintOutputs.h"
#include "print/outputs/PrintSpooler.h"
#include "print/settings/DrawParamsCache.h"
#include "print/settings/PrintSettings.h"
#include "render/VisualLabel.h"
#include "scripting/content/ScriptHost.h"
#include "template/Design.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <algorithm>

namespace kp {

namespace {

// Also the outcome with EnableUI off: no dialog is opened then, and the answer stays mrNone.
const QString kEmptyPathError = QStringLiteral(
    "There is empty path to file. If you want to show a select file path dialog set "
    "\"enableUI\" parameter to \"true\"");
// Prefix by which an after-print script replaces the error of the kind just printed.
const QString kSetErrorMarker = QStringLiteral("<SetError>");
// A job of this many pages gives the memory its pages freed back at its end (a short one's is
// little, and used again by the next print).
constexpr std::size_t kPagesThatGiveMemoryBack = 1000;

// Where the save dialog starts before any file was saved: the user's documents folder, else the
// home folder; never the program's working folder, which a user starting it from a menu does not
// know.
QString FirstSaveFolder() {
  // The location can be empty or name a folder that does not exist, so both are tested.
  const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  return !documents.isEmpty() && QFileInfo(documents).isDir() ? documents : QDir::homePath();
}

// The kind of printer a page's template prints to; printUnknown for a page without labels.
TAPIPrinterType PageKind(const TPrintPage& page) {
  const TPrintSettings* ps = PageSettings(page);
  return ps ? TPrintSettings::GetPrinterType(ps->PrinterName()) : printUnknown;
}

// The job as its outputs see it.
class TOutputJob : public IOutputJob {
 public:
  // Keeps a reference, so the view must not outlive the job. PrintPagesTo makes a new view, and
  // with it a new drawer, for each call.
  explicit TOutputJob(TPrintObject& job) : job_(job), drawer_(job) {}

  int PageCount() const override { return static_cast<int>(job_.PrintPages.size()); }
  // at() throws for an index out of range, and a negative one becomes a huge size_t and throws
  // too. During a run PrintKinds turns that into NonPrintJobError.
  TPrintPage& Page(int index) override { return *job_.PrintPages.at(std::size_t(index)); }
  void DrawPage(QPainter& painter, int page, int& labelsDrawn, float scale, float offsetX,
                float offsetY, bool isDrawImagesAsGDI) override {
    drawer_.DrawPage(painter, false, page, labelsDrawn, scale, offsetX, offsetY, isDrawImagesAsGDI,
                     true, false);
  }
  std::unique_ptr<TPreparedPage> PreparePage(int page, int& labelsDrawn, float scale, float offsetX,
                                             float offsetY, bool isDrawImagesAsGDI,
                                             const QPointF& surfaceDpi) override {
    return drawer_.PreparePage(page, labelsDrawn, scale, offsetX, offsetY, isDrawImagesAsGDI,
                               surfaceDpi);
  }
  void PageDrawn(int page) override { drawer_.ReleasePageLabels(page); }
  // A job with an external PDF has its pages drawn through DrawPage only.
  bool CanPreparePages() const override { return !job_.ExternalPdf; }
  void BeginOutput() override { job_.CurrentLabelLocationOld.clear(); }
  void ClearPageCancel() override { job_.CancelDrawPage = false; }
  bool PageCancelled() const override { return job_.CancelDrawPage; }
  bool EnableUI() const override { return job_.EnableUI; }
  bool SimulatePrint() const override { return job_.SimulatePrint; }
  QString APIOutputFile() const override { return job_.APIOutputFile; }
  IPrintSpooler& Spooler() override { return job_.Spooler ? *job_.Spooler : CupsSpooler(); }
  // Passes true and the caller's list of taken paths, where NameOutputFiles passes true only for
  // images and no list.
  QString UniqueOutputPath(const QString& path, const QStringList& taken,
                           bool isItAPrintCopy) const override {
    return job_.GetUniqueSaveToFilePathForPage(path, true, &taken, isItAPrintCopy);
  }
  bool GoesOnInNextJob() const override { return job_.GoesOnInNextJob; }
  // A reference to the job's own pointer: a file left open here outlives this view and stays with
  // the job.
  std::unique_ptr<IOpenOutputFile>& OpenFile() override { return job_.OpenOutputFile; }

 private:
  TPrintObject& job_;
  TPageDrawer drawer_;
};

}  // namespace

// savedFiles_ starts with the files of the operation's earlier jobs; OwnFiles cuts them off again
// by their count.
TPrintJobRunner::TPrintJobRunner(TPrintObject& job, TWindowHandle parentWindow)
    : job_(job),
      parentWindow_(parentWindow),
      user_(CurrentUserSettings()),
      savedFiles_(job.EarlierOutputFiles) {}

TPrintPage& TPrintJobRunner::Page(int index) const {
  return *job_.PrintPages[static_cast<std::size_t>(index)];
}

// Returns a reference, so assigning to it changes the user's remembered folder. Without a current
// user the folder lasts only as long as this runner.
QString& TPrintJobRunner::SavedPath() {
  return user_ ? user_->PrintToFile_SavedPath : scratchSavedPath_;
}

// With 2 earlier files and 5 in savedFiles_, mid(2) gives this job's 3. This holds only while
// outputs append to the list and leave its start alone.
QStringList TPrintJobRunner::OwnFiles() const {
  return savedFiles_.mid(job_.EarlierOutputFiles.size());
}

bool TPrintJobRunner::PrintKinds() {
  try {
    if (!CollectKinds()) return false;
  } catch (...) {
    result_.NonPrintJobError = CurrentExceptionMessage();
    return false;
  }
  // Sized once before the loop, so entry k belongs to kinds_[k] and the references to entries stay
  // valid. A kind without pages, or one skipped, keeps its default entry.
  result_.PrintJobs.assign(kinds_.size(), TPrintJobResult());

  const int pageCount = static_cast<int>(job_.PrintPages.size());
  // A request's first page below 1 counts from the first page.
  const int first = std::max(job_.FirstPage, 1);
  // The range is 1-based and inclusive. FirstPage 0 and LastPage 10 on a job of 4 pages give first
  // 1 and last 4, so indexes 0 to 3. A range that ends before it starts selects nothing and still
  // returns true.
  const int last = std::min(job_.LastPage, pageCount);
  for (std::size_t k = 0; k < kinds_.size(); ++k) {
    TPrintJobResult& entry = result_.PrintJobs[k];
    QList<int> pages;
    for (int i = first - 1; i <= last - 1; ++i)
      if (PageKind(Page(i)) == kinds_[k]) pages << i;
    // Kinds come from all templates, so one of them may have no page within the range.
    if (pages.isEmpty()) continue;
    try {
      bool skipped = false;
      if (!NameOutputFiles(pages, kinds_[k], skipped)) return false;
      if (skipped) continue;
      if (!PrintKind(RepeatForCopies(pages), kinds_[k], entry)) return false;
    } catch (...) {
      result_.NonPrintJobError = CurrentExceptionMessage();
      return false;
    }
  }
  return true;
}

bool TPrintJobRunner::CollectKinds() {
  TAppSettings* settings = AppSettings();
  // Without settings, or with an unrestricted printer list, no printer is refused by name.
  const bool checkAllowed =
      PrintContext().ChecksAllowedPrinters && settings && settings->IsPrinterListRestricted();
  for (const auto& t : job_.PrintTemplates) {
    const TPrintSettings& ps = GetPrintSettingsForPrint(*t);
    bool offline = false;
    {
      // The lock covers only the lookup in the shared cache. Without a cache the printer counts as
      // online.
      const TProgramLock lock(ProgramCriticalSection());
      if (TDrawParamsCache* cache = DrawParamsCache()) offline = cache->IsOffline(ps.PrinterName());
    }
    // One offline printer refuses the whole job before anything is printed, even if no page in the
    // range uses its template.
    if (offline) {
      result_.NonPrintJobError = FormatLangText(LangConst("cMsg074"), {ps.PrinterName()});
      return false;
    }
    if (checkAllowed && !settings->IsPrinterAllowed(ps.PrinterName())) {
      result_.NonPrintJobError = FormatLangText(
          LangConst("cMsg721"), {TPrintSettings::GetPrinterNameForShowFromName(ps.PrinterName())});
      return false;
    }
    const TAPIPrinterType kind = TPrintSettings::GetPrinterType(ps.PrinterName());
    // Keeps the order of first appearance, which is the order of printing: templates of kinds A,
    // B, A give A, B.
    if (std::find(kinds_.begin(), kinds_.end(), kind) == kinds_.end()) kinds_.push_back(kind);
  }
  return true;
}

// Settles the paths of one kind's pages before they are printed. True with skipped set leaves out
// this kind only; false ends the run. The list must not be empty, and its first page's settings
// decide for all.
bool TPrintJobRunner::NameOutputFiles(const QList<int>& pages, TAPIPrinterType kind,
                                      bool& skipped) {
  const TPrintSettings* ps = PageSettings(Page(pages.front()));
  if (ps == nullptr || !ps->IsPrinterTypeBuiltIn()) return true;
  const QString ext = ps->GetFileExtensionForPrinterType(true);
  const QString EXT = ext.toUpper();
  const bool anyEmpty = std::any_of(pages.begin(), pages.end(),
                                    [&](int i) { return Page(i).PrintToFilePath.isEmpty(); });

  // Without anybody to ask, the pages go to the output as they are.
  if (!UserInteraction().MayAsk()) {
    if (!anyEmpty) SavedPath() = FolderOf(Page(pages.front()).PrintToFilePath);
    return true;
  }

  if (anyEmpty) {
    QString chosen;
    const int answer =
        job_.EnableUI
            ? UserInteraction().SelectFileToSave(
                  SavedPath().isEmpty() ? FirstSaveFolder() : SavedPath(),
                  LangConst("cMsg237") + u'_' +
                      QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd_hhmmss")),
                  ext + QStringLiteral("|*.") + ext + u'|' + LangConst("cMsg291") +
                      QStringLiteral("|*.*"),
                  u'.' + ext, TPrintObject::GetSaveAsFileMessage(EXT), parentWindow_, chosen)
            : mrNone;
    if (answer == mrOk) {
      // Pages that came with a path keep it; only the empty ones get a name derived from the
      // chosen file.
      for (const int i : pages)
        if (Page(i).PrintToFilePath.isEmpty())
          Page(i).PrintToFilePath =
              job_.GetUniqueSaveToFilePathForPage(chosen, kind == printImages, nullptr, false);
      SavedPath() = FolderOf(chosen);
      return true;
    }
    if (answer == mrCancel) {
      // This kind is left out; the kinds after it still print.
      result_.NonPrintJobError = ExportCancelText(EXT);
      skipped = true;
      return true;
    }
    // No window could ask.
    result_.NonPrintJobError = kEmptyPathError;
    return false;
  }

  // Every page has a path from here on, and the first page's folder stands for all of them.
  SavedPath() = FolderOf(Page(pages.front()).PrintToFilePath);
  if (!SavedPath().isEmpty()) return true;
  // Bare file names: they go to a folder the user picks.
  QString chosen;
  const int answer = job_.EnableUI ? UserInteraction().SelectFolder(LangConst("cMsg282"), QString(),
                                                                    parentWindow_, chosen)
                                   : mrNone;
  if (answer == mrOk) {
    // The folder is joined to the names as plain text, so it must end in a separator: "/tmp/out"
    // and "a.pdf" become "/tmp/out/a.pdf".
    if (!chosen.endsWith(u'/') && !chosen.endsWith(u'\\')) chosen += u'/';
    SavedPath() = chosen;
    for (const int i : pages)
      if (!Page(i).PrintToFilePath.isEmpty())
        Page(i).PrintToFilePath = chosen + Page(i).PrintToFilePath;
    return true;
  }
  // Cancelling here ends the whole run, while cancelling the save dialog above leaves out one
  // kind.
  result_.NonPrintJobError = answer == mrCancel ? ExportCancelText(EXT) : kEmptyPathError;
  return false;
}

// Repeats indexes, not pages, so an output meets the same page object several times. Take 2 copies
// of pages 0, 1, 2, with 0 and 1 going to one file and 2 to another: uncollated gives 0 0 1 1 2 2,
// collated gives 0 1 0 1 2 2.
QList<int> TPrintJobRunner::RepeatForCopies(const QList<int>& pages) const {
  // With copies per label the labels were repeated while the pages were filled.
  if (job_.Copies <= 1 || job_.ApplyCopiesPerLabel) return pages;
  QList<int> repeated;
  repeated.reserve(pages.size() * job_.Copies);
  if (!job_.Collate) {
    for (const int i : pages)
      for (int c = 0; c < job_.Copies; ++c) repeated << i;
    return repeated;
  }
  // Collated copies repeat each run of pages that go to one output file.
  qsizetype start = 0;
  while (start < pages.size()) {
    // Only neighbours are compared, so a path that returns later starts a new run. Pages without a
    // path compare equal and form one run: 0 1 2 0 1 2.
    qsizetype end = start + 1;
    while (end < pages.size() &&
           Page(pages[end]).PrintToFilePath == Page(pages[end - 1]).PrintToFilePath)
      ++end;
    for (int c = 0; c < job_.Copies; ++c)
      for (qsizetype j = start; j < end; ++j) repeated << pages[j];
    start = end;
  }
  return repeated;
}

bool TPrintJobRunner::PrintKind(const QList<int>& pages, TAPIPrinterType kind,
                                TPrintJobResult& entry) {
  // The entry names the printer of the last page, also when the kind's pages go to several
  // printers.
  const TPrintSettings* last = PageSettings(Page(pages.back()));
  entry.Printer = TAPIParams::PrinterNameToAPIName(
      TPrintSettings::GetPrinterNameFromNameForShow(last ? last->PrinterName() : QString()));
  entry.StartTime = NowDateTime();
  entry.SetPageNumberList(&pages);
  result_.SimulatePrint = job_.SimulatePrint;

  const QString error = PrintPagesTo(job_, kind, pages, savedFiles_);
  // The list is cumulative: it also holds the files of earlier kinds and earlier jobs.
  entry.SetSavedFilePathList(&savedFiles_);
  entry.EndTime = NowDateTime();
  entry.ErrS = error;

  if (job_.OnAfterPrint) {
    // The pages have already gone to the output, so a failing handler is logged and does not turn
    // the print into an error.
    try {
      job_.OnAfterPrint(job_.PrintData, entry);
    } catch (...) {
      AddToLog(QStringLiteral("Error after printing: ") + CurrentExceptionMessage(), lmtError);
    }
  }
  RunAfterPrintScripts(entry);

  // Asked after the scripts because entry is part of result_ and a script may just have replaced
  // its ErrS.
  if (!result_.IsOK()) return false;
  // An output file that a request names is the first kind's only.
  job_.APIOutputFile.clear();
  return true;
}

void TPrintJobRunner::RunAfterPrintScripts(TPrintJobResult& entry) {
  // "<SetError>No paper" sets ErrS to "No paper", and the bare marker empties it. A text without
  // the marker leaves ErrS as it was.
  RunDesignPrintScripts(job_, QStringLiteral("OnAfterPrintScript"), &TDesign::OnAfterPrintScript,
                        &entry, [&entry](const QString& error) {
                          if (error.startsWith(kSetErrorMarker, Qt::CaseInsensitive))
                            entry.ErrS = error.mid(kSetErrorMarker.size());
                        });
}

TPrintResult TPrintJobRunner::Print() {
  result_.Clear();
  job_.NowPrinting = true;
  // Clears NowPrinting on every way out, early returns and exceptions included.
  struct TPrintingMark {
    bool& nowPrinting;
    ~TPrintingMark() { nowPrinting = false; }
  } mark{job_.NowPrinting};

  // A refusal, a filling error or an empty job returns before PrintKinds and leaves no history
  // record; a run that stopped midway is still recorded.
  TResult refusal;
  if (!CurrentUserMayPrint(refusal)) {
    result_.SetFromTResult(refusal);
    return result_;
  }
  if (IsDebugLogLevel()) {
    AddToLog(QStringLiteral("debug::printBegin"), lmtInfo);
    AddToLog(QStringLiteral("debug::allPagesCount=") + QString::number(job_.PrintPages.size()),
             lmtInfo);
  }
  if (!job_.IgnoreNonPrintJobError) {
    result_.NonPrintJobError = job_.GetFillingPrintPagesErrors();
    if (!result_.NonPrintJobError.isEmpty()) return result_;
  }
  // An empty job prints nothing and succeeds.
  if (job_.PrintPages.empty()) return result_;

  const bool completed = PrintKinds();
  // A long job's pages are drawn and let go: what they took goes back before the history's copy
  // of the job is made, the largest block of the job's end.
  if (job_.PrintPages.size() >= kPagesThatGiveMemoryBack) GiveBackFreedMemory();
  // A print that the history does not hold has not fully succeeded.
  AddPrintLogError(result_, AddPrintLogRecord(result_.ErrS(), &job_));
  // Only this job's files are shown, and only if no kind stopped the run.
  if (completed && job_.EnableUI && !OwnFiles().isEmpty() && UserInteraction().MayAsk())
    UserInteraction().ShowSavedFiles(OwnFiles());
  return result_;
}

// Uses no state of the runner: the files are added to the caller's list and the error text is
// returned, empty also when the kind has no output.
QString TPrintJobRunner::PrintPagesTo(TPrintObject& job, TAPIPrinterType kind,
                                      const QList<int>& pageNumberList,
                                      QStringList& savedFilePathList) {
  const std::shared_ptr<const IPrintOutput> output = PrintOutput(kind);
  if (!output) return {};
  TOutputJob view(job);
  return output->Print(view, pageNumberList, savedFilePathList);
}

}  // namespace kp
