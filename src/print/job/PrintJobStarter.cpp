#include "print/job/PrintJobStarter.h"

#include "foundation/ContentType.h"
#include "foundation/Exceptions.h"
#include "foundation/HttpClient.h"
#include "foundation/LangConst.h"
#include "foundation/LogSaver.h"
#include "foundation/MemoryMetrics.h"
#include "foundation/ProgramCriticalSection.h"
#include "foundation/TextUtils.h"
#include "foundation/UserInteraction.h"
#include "model/data/DataRecords.h"
#include "model/data/FieldProps.h"
#include "model/requests/APIParams.h"
#include "model/requests/APIPrintOptions.h"
#include "model/settings/AppSettings.h"
#include "model/settings/FolderMacros.h"
#include "print/job/PageRanges.h"
#include "print/job/PrintLogDatabase.h"
#include "print/job/PrintObject.h"
#include "print/job/PrintPool.h"
#include "print/job/PrintWindows.h"
#include "print/outputs/OutputJob.h"
#include "print/outputs/PdfOutput.h"
#include "print/outputs/PrintOutputSupport.h"
#include "print/settings/PrintSettings.h"
#include "printdata/PrintDataBatches.h"
#include "render/VisualDesign.h"
#include "render/VisualLabel.h"
#include "template/Design.h"

#include <poppler-qt6.h>

#include <algorithm>
#include <climits>
#include <future>
#include <system_error>

namespace kp {

namespace {

constexpr int kPdfDownloadTimeoutMs = 20000;
constexpr int kWarningMsgType = 2;
constexpr int kErrorMsgType = 3;
// The pages of a job that a thread frees at least, and the threads that free them.
constexpr std::size_t kPagesFreedPerRange = 512;
constexpr int kFreeingThreads = 8;

// The document of a request's pdfFile (an absolute path, an address, or Base64 content) or of
// the file; raises TException when it cannot be read.
std::unique_ptr<Poppler::Document> OpenExternalPdf(const QString& requestPdf,
                                                   const QString& externalPdfFile,
                                                   QString& openedFileName) {
  std::unique_ptr<Poppler::Document> document;
  if (!requestPdf.isEmpty()) {
    const QString text = requestPdf.trimmed();
    if (IsAbsoluteFilePath(text)) {
      document = Poppler::Document::load(text);
      openedFileName = text;
    } else if (IsURL(text)) {
      const TAppSettings* settings = AppSettings();
      QByteArray content;
      const QString error = DownloadToStream(
          content, text, settings ? &settings->ProxyParams : nullptr, kPdfDownloadTimeoutMs,
          kPdfDownloadTimeoutMs, true, QStringLiteral("Kestrelpad"));
      if (!error.isEmpty()) throw TException(error);
      document = Poppler::Document::loadFromData(content);
    } else {
      const auto decoded = QByteArray::fromBase64Encoding(
          text.toLatin1(), QByteArray::Base64Encoding | QByteArray::AbortOnBase64DecodingErrors);
      if (!decoded) throw TException(QStringLiteral("The PDF content is not valid Base64."));
      document = Poppler::Document::loadFromData(*decoded);
    }
  } else {
    const QString fileName = ExpandFolderMacros(externalPdfFile);
    document = Poppler::Document::load(fileName);
    openedFileName = fileName;
  }
  if (!document || document->isLocked())
    throw TException(QStringLiteral("The PDF document could not be opened."));
  return document;
}

void ApplyRequest(TPrintObject& job, const TAPIParams& request) {
  job.IgnoreNonPrintJobError = true;
  job.APIPrinter = request.PrinterName;
  job.APIOutputFile = request.OutputFile;
  job.APIPDFFileBase64 = request.PDFFile;
  job.EnableUI = request.EnableUI;
  job.SimulatePrint = request.SimulatePrint;
  job.ReturnPrintResult = request.ReturnPrintResult;
  if (request.PrintOptions) {
    const TAPIPrintOptions& o = *request.PrintOptions;
    if (o.Other.GroupByLabelTemplate.HasValue)
      job.GroupByLabelTemplate = o.Other.GroupByLabelTemplate.Value;
    // A first page below 1 counts from the first page.
    if (o.FirstPage.HasValue) job.FirstPage = std::max(o.FirstPage.Value, 1);
    if (o.LastPage.HasValue) job.LastPage = o.LastPage.Value;
    if (o.Copies.HasValue) job.Copies = o.Copies.Value;
    if (o.Collate.HasValue) job.Collate = o.Collate.Value;
    if (o.ApplyCopiesPerLabel.HasValue) job.ApplyCopiesPerLabel = o.ApplyCopiesPerLabel.Value;
    if (o.FirstPage.HasValue || o.LastPage.HasValue) job.IsPrintingOfPagesRange = true;
    job.APIPrintOptions = std::make_unique<TAPIPrintOptions>(o);
  } else {
    job.APIPrintOptions.reset();
  }
  job.GroupingField.reset();
  if (request.FieldSettings) {
    for (const TFieldProps* field : request.FieldSettings->Items()) {
      if (!field->GroupPrintedPagesByThisField) continue;
      job.GroupingField = std::make_unique<TFieldProps>();
      job.GroupingField->Assign(*field);
      break;
    }
  }
}

// A label of the older print-job form brings its own page range and copies.
void ApplyOldPrintJobOptions(TPrintObject& job) {
  if (job.PrintTemplates.empty()) return;
  const TPrintSettings& ps = GetPrintSettingsForPrint(*job.PrintTemplates.front());
  if (ps.firstPage > 0) {
    job.FirstPage = ps.firstPage;
    job.IsPrintingOfPagesRange = true;
  }
  if (ps.lastPage > 0) {
    job.LastPage = ps.lastPage;
    job.IsPrintingOfPagesRange = true;
  }
  if (ps.copies > 0) job.Copies = ps.copies;
  job.Collate = ps.collate;
  job.ApplyCopiesPerLabel = ps.applyCopiesPerLabel;
}

// Frees the job when the call made it, or lets it go when it is the caller's.
struct TJobHolder {
  std::unique_ptr<TPrintObject> owned;
  TPrintObject* job = nullptr;
  bool inPool = false;

  ~TJobHolder() {
    if (!inPool) return;
    const TProgramLock lock(ProgramCriticalSection());
    if (TPrintPool* pool = PrintPool()) pool->Remove(job);
  }
};

// The records that a print did not print whole, as the print's error; empty when none.
QString RecordsNotPrintedText(const TPrintObject& job) {
  QStringList parts;
  if (job.RecordsLeft > 0)
    parts << QStringLiteral("%1 records were not printed.").arg(job.RecordsLeft);
  if (job.RecordsCut > 0)
    parts << QStringLiteral("%1 records were not printed whole: a record takes at most %2 pages.")
                 .arg(job.RecordsCut)
                 .arg(TPrintObject::kMaxPagesPerJob);
  return parts.join(u' ');
}

// What a printed job held, let go on a thread of its own while the print goes on: its pages,
// and then, once the next job is filled, the memory that they and the drawing freed
// (GiveBackFreedMemory). Each waits for the one before it; the last are waited for at the end.
class TJobLetGo {
 public:
  TJobLetGo() = default;
  TJobLetGo(const TJobLetGo&) = delete;
  TJobLetGo& operator=(const TJobLetGo&) = delete;
  ~TJobLetGo() { Wait(); }

  // The pages go, and the job holds none. Pages whose labels still hold their copies go on this
  // thread: a copy's end reaches what it shares with its template. Before a long next job the
  // pages go at once, on several threads: that job fills into their memory, where pages freed
  // beside its filling would leave two jobs' pages held at once.
  void Pages(std::vector<std::unique_ptr<TPrintPage>>& pages, bool longJobNext) {
    Wait();
    const bool copiesLeft = std::any_of(pages.begin(), pages.end(), [](const auto& page) {
      return std::any_of(page->Labels.begin(), page->Labels.end(),
                         [](const TPlacedLabel& label) { return label.Made() != nullptr; });
    });
    if (!copiesLeft && longJobNext) {
      ForEachPageRange(
          pages.size(), kPagesFreedPerRange,
          [&pages](std::size_t, std::size_t begin, std::size_t end) {
            for (std::size_t i = begin; i < end; ++i) pages[i].reset();
          },
          kFreeingThreads);
    } else if (!copiesLeft) {
      auto held = std::make_shared<std::vector<std::unique_ptr<TPrintPage>>>(std::move(pages));
      pagesGone_ = RunBeside([held] { held->clear(); });
    }
    pages.clear();
  }

  // Gives the freed memory back once the pages are gone.
  void GiveBack() {
    if (givenBack_.valid()) givenBack_.get();
    std::future<void>* pagesGone = &pagesGone_;
    givenBack_ = RunBeside([pagesGone] {
      if (pagesGone->valid()) pagesGone->get();
      GiveBackFreedMemory();
    });
  }

 private:
  void Wait() {
    if (givenBack_.valid()) givenBack_.get();
    if (pagesGone_.valid()) pagesGone_.get();
  }

  std::future<void> pagesGone_;
  std::future<void> givenBack_;  // waits for pagesGone_ itself
};

// A job's history rows, written on a thread of their own while the print goes on.
struct TJobHistoryRows {
  TDeferredPrintLogRecords Rows;
  std::future<QString> Written;

  void WriteOnAnotherThread() {
    try {
      Written = std::async(std::launch::async, [this] { return Rows.Wait(); });
    } catch (const std::system_error&) {
      // No thread to write on: Wait writes them.
    }
  }
  // The rows' error (TDeferredPrintLogRecords::Wait) once they are written.
  QString Wait() { return Written.valid() ? Written.get() : Rows.Wait(); }
};

// Whether filling the job's pages again touches nothing but the job: no counter takes its start
// from the saved numbers (which filling reserves), no design runs a script before it prints or
// counts its copies by serial number, and no progress is shown.
bool FillingStaysInTheJob(const TPrintObject& job) {
  if (job.CounterPool.HasCounterWithSavedStartNumber()) return false;
  if (job.EnableUI && UserInteraction().MayAsk()) return false;
  for (const auto& t : job.PrintTemplates) {
    if (t->IsThereElementForCopiesPerSerialNumberFeature()) return false;
    for (const TVisualDesign* design : *t->VisualDesigns)
      if (!StripContentTypeMarker(design->Source->OnBeforePrintScript()).trimmed().isEmpty())
        return false;
  }
  return true;
}

// The output's threads set themselves up while the job's pages are filled.
void PrepareOutputThreads(const TPrintObject& job) {
  std::vector<const TVisualLabel*> templates;
  for (const auto& t : job.PrintTemplates) templates.push_back(t.get());
  const int records = job.PrintDataBatches ? job.PrintDataBatches->Total() : job.PrintData->Count();
  PrepareRecordingThreads(templates, records);
}

// The next job names its pages past the paths of this one's.
void KeepPagePaths(TPrintObject& job) {
  for (const auto& page : job.PrintPages)
    if (!page->PrintToFilePath.isEmpty()) job.EarlierPagePaths.insert(page->PrintToFilePath);
}

// Prints the filled job; a job that reached its page limit with records left is filled again
// with those and printed as a next job of the same settings (a next spool job; a file output
// goes on in the same file), until every record is printed or a job fails. The page range
// counts the pages of all the jobs. The result holds every job's entries.
TPrintResult PrintPastPageLimit(TPrintObject& job, int askedLastPage) {
  TPrintResult result;
  result.Clear();
  const bool range = job.IsPrintingOfPagesRange;
  const int firstPage = std::max(job.FirstPage, 1);
  const int lastPage = range ? askedLastPage : INT_MAX;
  // Printing uses the request's output file up; every job names it again.
  const QString outputFile = job.APIOutputFile;
  int pagesBefore = 0;
  bool stoppedByRange = false;
  const auto appendEntries = [&result](const TPrintResult& part) {
    result.PrintJobs.insert(result.PrintJobs.end(), part.PrintJobs.begin(), part.PrintJobs.end());
    result.SimulatePrint = result.SimulatePrint || part.SimulatePrint;
    if (!part.NonPrintJobError.isEmpty()) {
      result.NonPrintJobError = part.NonPrintJobError;
      result.ErrMsgType = part.ErrMsgType;
    }
  };
  TJobLetGo letGo;
  // The history rows of the job before the one being filled, while they are written.
  std::unique_ptr<TJobHistoryRows> history;
  const auto settleHistory = [&] {
    if (!history) return;
    AddPrintLogError(result, history->Wait());
    // A job whose row a server answers for later still stops the print here when it failed.
    AddPrintLogError(result, SettleDeferredPrintLogRecords());
    history.reset();
  };
  for (;;) {
    const int pages = static_cast<int>(job.PrintPages.size());
    const bool more =
        job.RecordsLeft > 0 || (job.PrintDataBatches && !job.PrintDataBatches->AtEnd());
    // The range's pages of this job.
    const int first = std::max(firstPage - pagesBefore, 1);
    const int last = lastPage == INT_MAX ? pages : std::min(lastPage - pagesBefore, pages);
    job.GoesOnInNextJob = more && lastPage - pagesBefore > pages;
    if (first <= last) {
      job.FirstPage = first;
      job.LastPage = last;
      job.IsPrintingOfPagesRange = range;
      if (job.GoesOnInNextJob) {
        history = std::make_unique<TJobHistoryRows>();
        {
          const TDeferPrintLogRecords deferral(history->Rows);
          appendEntries(job.Print());
        }
        // Another thread writes the job's history row and job copy while its pages go (and
        // while the next job is filled, when that changes nothing outside the job).
        history->WriteOnAnotherThread();
        KeepPagePaths(job);
        // A next job of as many records as a batch or more is a long one.
        const bool longJobNext =
            job.RecordsLeft >= TPrintDataBatches::kBatchRecords ||
            (job.PrintDataBatches && !job.PrintDataBatches->AtEnd());
        letGo.Pages(job.PrintPages, longJobNext);
        if (!result.IsOK() || !FillingStaysInTheJob(job)) settleHistory();
      } else {
        appendEntries(job.Print());
      }
      if (!result.IsOK()) break;
    }
    if (!job.GoesOnInNextJob) {
      stoppedByRange = more;
      break;
    }
    pagesBefore += pages;
    // The next job names its files past those of the jobs before it.
    for (const TPrintJobResult& entry : result.PrintJobs)
      if (entry.StartTime != 0) job.EarlierOutputFiles = entry.SavedFilePathList;
    KeepPagePaths(job);
    AddToLog(QStringLiteral("The print goes on in a next job: %1 records are left.")
                 .arg(job.RecordsLeft),
             lmtInfo);
    job.ContinuesEarlierJob = true;
    job.APIOutputFile = outputFile;
    TResult filled;
    try {
      filled = job.FillPrintPages(true, false, job.CopiesPerLabel(), nullptr, false);
    } catch (...) {
      filled.ErrS = CurrentExceptionMessage();
    }
    // The allocator keeps what a job freed for the pages after it, on every thread's heap:
    // given back once a job, a long print's memory stays that of one. That goes on beside the
    // next job's print.
    if (filled.ErrS.isEmpty() && !job.PrintPages.empty()) letGo.GiveBack();
    // A job that the history does not hold ends the print before the next job.
    settleHistory();
    if (!result.IsOK()) break;
    if (!filled.ErrS.isEmpty()) {
      result.NonPrintJobError = filled.ErrS;
      break;
    }
    if (job.PrintPages.empty()) break;  // nothing more could be placed
  }
  job.GoesOnInNextJob = false;
  job.ContinuesEarlierJob = false;
  if (job.OpenOutputFile) {
    // The last job printed none of the open file's pages.
    QStringList files = job.EarlierOutputFiles;
    for (const TPrintJobResult& entry : result.PrintJobs)
      if (entry.StartTime != 0) files = entry.SavedFilePathList;
    const QString error = job.OpenOutputFile->Finish(files);
    job.OpenOutputFile.reset();
    if (!error.isEmpty() && result.IsOK()) result.NonPrintJobError = error;
    for (auto it = result.PrintJobs.rbegin(); it != result.PrintJobs.rend(); ++it)
      if (it->StartTime != 0) {
        it->SavedFilePathList = files;
        break;
      }
  }
  if (!stoppedByRange && result.IsOK()) {
    const QString notPrinted = RecordsNotPrintedText(job);
    if (!notPrinted.isEmpty()) result.NonPrintJobError = notPrinted;
  }
  return result;
}

}  // namespace

TPrintJobStart::TPrintJobStart() = default;
TPrintJobStart::TPrintJobStart(TPrintJobStart&&) noexcept = default;
TPrintJobStart& TPrintJobStart::operator=(TPrintJobStart&&) noexcept = default;
TPrintJobStart::~TPrintJobStart() = default;

void TPrintJobStart::GiveRecords(std::unique_ptr<TDataRecords> records) {
  OwnRecords = std::move(records);
  Records = OwnRecords.get();
}

void TPrintJobStart::GiveVisualLabel(std::unique_ptr<TVisualLabel> label) {
  OwnVisualLabel = std::move(label);
  VisualLabel = OwnVisualLabel.get();
}

TPrintJobStarter::TPrintJobStarter(TPrintJobStart start) : start_(std::move(start)) {}

TPrintJobStarter::~TPrintJobStarter() = default;

TPrintResult TPrintJobStarter::Run() {
  TPrintResult result;
  result.Clear();
  TResult refusal;
  if (!CurrentUserMayPrint(refusal)) {
    result.SetFromTResult(refusal);
    return result;
  }
  const TAPIParams* request = start_.APIParams;
  const bool preview = start_.ShowSettingsBeforePrint;
  TPrintObject* ready = start_.PrintObject;

  std::unique_ptr<Poppler::Document> pdf;
  QString pdfFileName;
  if (ready == nullptr) {
    const QString requestPdf = request ? request->PDFFile : QString();
    if (!start_.ExternalPdfFile.isEmpty() || !requestPdf.isEmpty()) {
      try {
        pdf = OpenExternalPdf(requestPdf, start_.ExternalPdfFile, pdfFileName);
      } catch (...) {
        result.NonPrintJobError = CurrentExceptionMessage();
        if (UserInteraction().MayAsk()) result.ErrMsgType = kErrorMsgType;
        return result;
      }
    }
    if (!pdf && (start_.Records == nullptr || start_.Records->Count() == 0)) {
      result.NonPrintJobError = LangConst("cMsg256");
      return result;
    }
  }

  TPrintPool* pool = PrintPool();
  if (pool == nullptr) {
    result.NonPrintJobError = QStringLiteral("The print pool does not exist.");
    return result;
  }
  IPrintWindows* windows = PrintWindows();
  if (preview && (windows == nullptr || !UserInteraction().MayAsk())) {
    // Nothing can show the job: it is not built.
    result.NonPrintJobError =
        QStringLiteral("The print settings and preview window cannot be shown here.");
    return result;
  }

  TJobHolder holder;
  const auto newJob = [&] {
    auto job = std::make_unique<TPrintObject>(start_.Records, start_.VisualLabel, std::move(pdf));
    job->ExternalPdfFileName = pdfFileName;
    if (start_.OwnRecords) job->TakeOverPrintData(std::move(start_.OwnRecords));
    job->PrintDataBatches = std::move(start_.PrintDataBatches);
    if (start_.OwnVisualLabel) job->TakeOverReadyLabelTemplate(std::move(start_.OwnVisualLabel));
    job->ReadyLabelMasterText = start_.VisualLabelMasterText;
    return job;
  };
  if (preview) {
    int running = 0;
    {
      const TProgramLock lock(ProgramCriticalSection());
      running = pool->Count();
    }
    if (running > 0) {
      AddToLog(QStringLiteral("Opening the print settings window or starting the printing process "
                              "while the printing process is still active. "
                              "PrintPool.Items.Count=") +
                   QString::number(running),
               lmtError);
      result.NonPrintJobError = LangConst("cMsg230");
      result.ErrMsgType = kWarningMsgType;
      return result;
    }
    try {
      if (windows->PreviewIsShowing()) {
        windows->PreviewBringToFront();
        return result;
      }
      const TProgramLock lock(ProgramCriticalSection());
      if (ready == nullptr) {
        auto job = newJob();
        holder.job = job.get();
        windows->SetPreviewPrintObject(std::move(job));
      } else if (windows->PreviewPrintObject() == ready) {
        holder.job = ready;
      } else {
        result.NonPrintJobError =
            QStringLiteral("A ready print job can be shown only by the window that holds it.");
        return result;
      }
    } catch (...) {
      const QString text = QStringLiteral("PRINT_001 ERROR=") + CurrentExceptionMessage();
      AddToLog(text + QStringLiteral("::PrintPoolItemsCount=") + QString::number(running),
               lmtError);
      LogMemoryMetrics();
      result.NonPrintJobError = text;
      result.ErrMsgType = kWarningMsgType;
      return result;
    }
  } else {
    const TProgramLock lock(ProgramCriticalSection());
    if (ready) {
      pool->List(ready);
      holder.job = ready;
    } else {
      holder.job = pool->Add(newJob());
    }
    holder.inPool = true;
  }
  TPrintObject& job = *holder.job;

  bool progressOpen = false;
  const auto closeProgress = [&] {
    if (progressOpen) Progress::CloseForm();
    progressOpen = false;
  };
  struct TProgressCloser {
    std::function<void()> close;
    ~TProgressCloser() { close(); }
  } progressCloser{closeProgress};

  int askedLastPage = job.LastPage;
  if (ready == nullptr) {
    job.OnAfterPrint = start_.OnAfterPrint;
    job.EnableUI = true;
    if (const TUserSettings* user = CurrentUserSettings()) {
      job.GroupByLabelTemplate = user->GroupByLabelTemplate;
      job.PrintSelectedDesignOnly = user->PrintSelectedDesignOnly;
    }
    job.SimulatePrint = start_.SimulatePrint;
    job.EarlierOutputFiles = start_.EarlierOutputFiles;
    if (request) ApplyRequest(job, *request);
    if (job.EnableUI && UserInteraction().MayAsk()) {
      Progress::Execute(QString(), LangConst(preview ? "cMsg073" : "cMsg072"));
      progressOpen = true;
    }

    const QString templatesError = job.FillPrintTemplates();
    if (!templatesError.isEmpty()) {
      result.NonPrintJobError = templatesError;
      return result;
    }
    if (job.PrintTemplates.empty()) {
      result.NonPrintJobError = LangConst("cMsg268");
      return result;
    }
    job.CounterPool.AddAllCounters(job.PrintTemplates);
    if (HasOldPrintJobData(start_.VisualLabel)) ApplyOldPrintJobOptions(job);
    // Page filling bounds the range by the job's pages.
    askedLastPage = job.LastPage;
    TResult filled;
    try {
      job.FillAllPrintSettingsPageFormats();
      // The output's threads set up for the settings the fill gives the pages.
      if (!preview) job.SettingsSettled = [&job] { PrepareOutputThreads(job); };
      filled = job.FillPrintPages(true, preview, job.CopiesPerLabel(), nullptr, preview);
    } catch (...) {
      filled.ErrS = CurrentExceptionMessage();
    }
    job.SettingsSettled = nullptr;
    if (!filled.ErrS.isEmpty()) {
      result.SetFromTResult(filled);
      return result;
    }
  }

  if ((!job.PrintPages.empty() && job.PrintPages.front()->Labels.empty()) ||
      job.PrintTemplates.empty()) {
    result.NonPrintJobError = LangConst("cMsg260");
    return result;
  }
  if (ready == nullptr && job.PrintData->Count() == 0 && !job.ExternalPdf) return result;

  if (preview) {
    const TUserSettings* user = CurrentUserSettings();
    const double zoom = user ? user->LastPreviewZoom : -1;
    closeProgress();
    if (start_.ShowModal) {
      TPrintResult printed;
      if (windows->ShowPreviewModal(zoom, printed) == mrCancel) {
        result.NonPrintJobError = kOperationCanceledByUser;
        return result;
      }
      return printed;
    }
    try {
      result.NonPrintJobError = windows->ShowPreview(zoom);
    } catch (...) {
      result.NonPrintJobError = CurrentExceptionMessage();
    }
    return result;
  }

  closeProgress();
  // A ready job prints as it stands; a job filled here goes on past its page limit.
  if (ready) {
    result = job.Print();
    const QString notPrinted = RecordsNotPrintedText(job);
    if (result.IsOK() && !job.IsPrintingOfPagesRange && !notPrinted.isEmpty())
      result.NonPrintJobError = notPrinted;
  } else {
    result = PrintPastPageLimit(job, askedLastPage);
  }
  if (!result.IsOK() && UserInteraction().MayAsk() && job.AnyPrintSettingsErrorsOrWarnings())
    result.ErrMsgType =
        job.GetPrintSettingsMaxErrorType() == esetError ? kErrorMsgType : kWarningMsgType;
  return result;
}

}  // namespace kp
