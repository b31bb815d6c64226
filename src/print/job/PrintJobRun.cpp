// Printing a filled job: the user's right and the printers checked, the pages split by the kind
// of printer their template prints to, output files named, pages repeated for copies, each
// kind's output run with its after-print event and scripts, and the job recorded in the print
// history.
#include "print/job/PrintObject.h"

#include "foundation/ContentType.h"
#include "foundation/Exceptions.h"
#include "foundation/LangConst.h"
#include "foundation/LangFormat.h"
#include "foundation/LogSaver.h"
#include "foundation/ProgramCriticalSection.h"
#include "model/requests/APIParams.h"
#include "model/settings/AppSettings.h"
#include "print/job/PrintLogDatabase.h"
#include "print/outputs/PrintOutputSupport.h"
#include "print/settings/DeviceContextPolicy.h"
#include "print/settings/DrawParamsCache.h"
#include "print/settings/PrintSettings.h"
#include "render/VisualLabel.h"
#include "scripting/content/ScriptHost.h"
#include "template/Design.h"

#include <QDateTime>

#include <algorithm>

namespace kp {

namespace {

const QString kEmptyPathError = QStringLiteral(
    "There is empty path to file. If you want to show a select file path dialog set "
    "\"enableUI\" parameter to \"true\"");
const QString kSetErrorMarker = QStringLiteral("<SetError>");

bool IsDesktopPrintServer() {
  const TAppSettings* settings = AppSettings();
  return settings && settings->StartParams.LaunchMode == lmPrintServerDesktop;
}

// The kind of printer a page's template prints to; printUnknown for a page without labels.
TAPIPrinterType PageKind(const TPrintPage& page) {
  const TPrintSettings* ps = PageSettings(page);
  return ps ? TPrintSettings::GetPrinterType(ps->PrinterName()) : printUnknown;
}

// One call of Print: "stop" is a false return of a step.
class TPrintRun {
 public:
  TPrintRun(TPrintObject& job, TPrintResult& result, TWindowHandle parentWindow)
      : savedFiles(job.EarlierOutputFiles), job(job), result(result), parentWindow(parentWindow) {
    user = CurrentUserSettings();
  }

  // Every kind printed without a stop.
  bool Run();
  // The files this job wrote.
  QStringList OwnFiles() const { return savedFiles.mid(job.EarlierOutputFiles.size()); }

  // The files of the operation: its earlier jobs' first, then this job's.
  QStringList savedFiles;

 private:
  bool CollectKinds();
  // False for a stop; skipped is set when the user cancelled the save dialog of this kind.
  bool NameOutputFiles(const QList<int>& pages, TAPIPrinterType kind, bool& skipped);
  QList<int> RepeatForCopies(const QList<int>& pages) const;
  bool PrintKind(const QList<int>& pages, TAPIPrinterType kind, TPrintJobResult& entry);
  void RunAfterPrintScripts(TPrintJobResult& entry);

  TPrintPage& Page(int index) const { return *job.PrintPages[static_cast<std::size_t>(index)]; }
  QString& SavedPath() { return user ? user->PrintToFile_SavedPath : scratchSavedPath; }

  TPrintObject& job;
  TPrintResult& result;
  const TWindowHandle parentWindow;
  TUserSettings* user = nullptr;
  QString scratchSavedPath;
  std::vector<TAPIPrinterType> kinds;
};

bool TPrintRun::Run() {
  try {
    if (!CollectKinds()) return false;
  } catch (...) {
    result.NonPrintJobError = CurrentExceptionMessage();
    return false;
  }
  result.PrintJobs.assign(kinds.size(), TPrintJobResult());

  const int pageCount = static_cast<int>(job.PrintPages.size());
  // A request's first page below 1 counts from the first page.
  const int first = std::max(job.FirstPage, 1);
  const int last = std::min(job.LastPage, pageCount);
  for (std::size_t k = 0; k < kinds.size(); ++k) {
    TPrintJobResult& entry = result.PrintJobs[k];
    QList<int> pages;
    for (int i = first - 1; i <= last - 1; ++i)
      if (PageKind(Page(i)) == kinds[k]) pages << i;
    if (pages.isEmpty()) continue;
    try {
      bool skipped = false;
      if (!NameOutputFiles(pages, kinds[k], skipped)) return false;
      if (skipped) continue;
      if (!PrintKind(RepeatForCopies(pages), kinds[k], entry)) return false;
    } catch (...) {
      result.NonPrintJobError = CurrentExceptionMessage();
      return false;
    }
  }
  return true;
}

bool TPrintRun::CollectKinds() {
  TAppSettings* settings = AppSettings();
  const bool checkAllowed = !IsPrintServer() && !IsDesktopPrintServer() && settings &&
                            settings->IsPrinterListRestricted();
  for (const auto& t : job.PrintTemplates) {
    const TPrintSettings& ps = GetPrintSettingsForPrint(*t);
    bool offline = false;
    {
      const TProgramLock lock(ProgramCriticalSection());
      if (TDrawParamsCache* cache = DrawParamsCache()) offline = cache->IsOffline(ps.PrinterName());
    }
    if (offline) {
      result.NonPrintJobError = FormatLangText(LangConst("cMsg074"), {ps.PrinterName()});
      return false;
    }
    if (checkAllowed && !settings->IsPrinterAllowed(ps.PrinterName())) {
      result.NonPrintJobError = FormatLangText(
          LangConst("cMsg721"), {TPrintSettings::GetPrinterNameForShowFromName(ps.PrinterName())});
      return false;
    }
    const TAPIPrinterType kind = TPrintSettings::GetPrinterType(ps.PrinterName());
    if (std::find(kinds.begin(), kinds.end(), kind) == kinds.end()) kinds.push_back(kind);
  }
  return true;
}

bool TPrintRun::NameOutputFiles(const QList<int>& pages, TAPIPrinterType kind, bool& skipped) {
  const TPrintSettings* ps = PageSettings(Page(pages.front()));
  if (ps == nullptr || !ps->IsPrinterTypeBuiltIn()) return true;
  const QString ext = ps->GetFileExtensionForPrinterType(true);
  const QString EXT = ext.toUpper();
  const bool anyEmpty = std::any_of(pages.begin(), pages.end(),
                                    [&](int i) { return Page(i).PrintToFilePath.isEmpty(); });

  // The print server hands the pages to the output as they are.
  if (IsPrintServer()) {
    if (!anyEmpty) SavedPath() = FolderOf(Page(pages.front()).PrintToFilePath);
    return true;
  }

  if (anyEmpty) {
    QString chosen;
    const int answer =
        job.EnableUI
            ? UserInteraction().SelectFileToSave(
                  SavedPath(),
                  LangConst("cMsg237") + u'_' +
                      QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd_hhmmss")),
                  ext + QStringLiteral("|*.") + ext + u'|' + LangConst("cMsg291") +
                      QStringLiteral("|*.*"),
                  u'.' + ext, TPrintObject::GetSaveAsFileMessage(EXT), parentWindow, chosen)
            : mrNone;
    if (answer == mrOk) {
      for (const int i : pages)
        if (Page(i).PrintToFilePath.isEmpty())
          Page(i).PrintToFilePath =
              job.GetUniqueSaveToFilePathForPage(chosen, kind == printImages, nullptr, false);
      SavedPath() = FolderOf(chosen);
      return true;
    }
    if (answer == mrCancel) {
      // This kind is left out; the kinds after it still print.
      result.NonPrintJobError = ExportCancelText(EXT);
      skipped = true;
      return true;
    }
    // No window could ask.
    result.NonPrintJobError = kEmptyPathError;
    return false;
  }

  SavedPath() = FolderOf(Page(pages.front()).PrintToFilePath);
  if (!SavedPath().isEmpty()) return true;
  // Bare file names: they go to a folder the user picks.
  QString chosen;
  const int answer = job.EnableUI ? UserInteraction().SelectFolder(LangConst("cMsg282"), QString(),
                                                                   parentWindow, chosen)
                                  : mrNone;
  if (answer == mrOk) {
    if (!chosen.endsWith(u'/') && !chosen.endsWith(u'\\')) chosen += u'/';
    SavedPath() = chosen;
    for (const int i : pages)
      if (!Page(i).PrintToFilePath.isEmpty())
        Page(i).PrintToFilePath = chosen + Page(i).PrintToFilePath;
    return true;
  }
  result.NonPrintJobError = answer == mrCancel ? ExportCancelText(EXT) : kEmptyPathError;
  return false;
}

QList<int> TPrintRun::RepeatForCopies(const QList<int>& pages) const {
  // With copies per label the labels were repeated while the pages were filled.
  if (job.Copies <= 1 || job.ApplyCopiesPerLabel) return pages;
  QList<int> repeated;
  repeated.reserve(pages.size() * job.Copies);
  if (!job.Collate) {
    for (const int i : pages)
      for (int c = 0; c < job.Copies; ++c) repeated << i;
    return repeated;
  }
  // Collated copies repeat each run of pages that go to one output file.
  qsizetype start = 0;
  while (start < pages.size()) {
    qsizetype end = start + 1;
    while (end < pages.size() &&
           Page(pages[end]).PrintToFilePath == Page(pages[end - 1]).PrintToFilePath)
      ++end;
    for (int c = 0; c < job.Copies; ++c)
      for (qsizetype j = start; j < end; ++j) repeated << pages[j];
    start = end;
  }
  return repeated;
}

bool TPrintRun::PrintKind(const QList<int>& pages, TAPIPrinterType kind, TPrintJobResult& entry) {
  const TPrintSettings* last = PageSettings(Page(pages.back()));
  entry.Printer = TAPIParams::PrinterNameToAPIName(
      TPrintSettings::GetPrinterNameFromNameForShow(last ? last->PrinterName() : QString()));
  entry.StartTime = NowDateTime();
  entry.SetPageNumberList(&pages);
  result.SimulatePrint = job.SimulatePrint;

  const QString error = job.PrintPagesTo(kind, pages, savedFiles);
  entry.SetSavedFilePathList(&savedFiles);
  entry.EndTime = NowDateTime();
  entry.ErrS = error;

  if (job.OnAfterPrint) {
    try {
      job.OnAfterPrint(job.PrintData, entry);
    } catch (...) {
      AddToLog(QStringLiteral("Error after printing: ") + CurrentExceptionMessage(), lmtError);
    }
  }
  RunAfterPrintScripts(entry);

  if (!result.IsOK()) return false;
  // An output file that a request names is the first kind's only.
  job.APIOutputFile.clear();
  return true;
}

void TPrintRun::RunAfterPrintScripts(TPrintJobResult& entry) {
  RunDesignPrintScripts(job, QStringLiteral("OnAfterPrintScript"), &TDesign::OnAfterPrintScript,
                        &entry, [&entry](const QString& error) {
                          if (error.startsWith(kSetErrorMarker, Qt::CaseInsensitive))
                            entry.ErrS = error.mid(kSetErrorMarker.size());
                        });
}

}  // namespace

TPrintResult TPrintObject::Print(TWindowHandle parentWindow) {
  TPrintResult result;
  result.Clear();
  NowPrinting = true;
  struct TPrintingMark {
    bool& nowPrinting;
    ~TPrintingMark() { nowPrinting = false; }
  } mark{NowPrinting};

  TResult refusal;
  if (!CurrentUserMayPrint(refusal)) {
    result.SetFromTResult(refusal);
    return result;
  }
  if (IsDebugLogLevel()) {
    AddToLog(QStringLiteral("debug::printBegin"), lmtInfo);
    AddToLog(QStringLiteral("debug::allPagesCount=") + QString::number(PrintPages.size()), lmtInfo);
  }
  if (!IgnoreNonPrintJobError) {
    result.NonPrintJobError = GetFillingPrintPagesErrors();
    if (!result.NonPrintJobError.isEmpty()) return result;
  }
  // An empty job prints nothing and succeeds.
  if (PrintPages.empty()) return result;

  TPrintRun run(*this, result, parentWindow);
  const bool completed = run.Run();
  // A print that the history does not hold has not fully succeeded.
  const QString historyError = AddPrintLogRecord(result.ErrS(), this);
  if (!historyError.isEmpty()) {
    const QString text =
        QStringLiteral("The print could not be recorded in the print history: ") + historyError;
    AddToLog(text, lmtError);
    if (result.IsOK()) result.NonPrintJobError = text;
  }
  if (completed && EnableUI && !run.OwnFiles().isEmpty() && !IsPrintServer())
    UserInteraction().ShowSavedFiles(run.OwnFiles());
  return result;
}

}  // namespace kp
