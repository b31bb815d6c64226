#include "print/outputs/PdfOutput.h"

#include "foundation/Exceptions.h"
#include "foundation/LogSaver.h"
#include "foundation/SafeFile.h"
#include "foundation/SystemUtils.h"
#include "foundation/UserInteraction.h"
#include "model/settings/UsageInfo.h"
#include "print/job/PreparedPage.h"
#include "print/job/PrintObject.h"
#include "print/outputs/ImagesPdfWriter.h"
#include "print/outputs/OrderedWork.h"
#include "print/outputs/OrderedWriting.h"
#include "print/outputs/OutputJob.h"
#include "print/outputs/PrintOutputSupport.h"
#include "print/pdf/PdfPage.h"
#include "print/pdf/VectorPdfWriter.h"
#include "print/settings/PrintSettings.h"
#include "render/TextDrawing.h"
#include "render/VisualDesign.h"
#include "render/VisualLabel.h"
#include "render/VisualLabelElements.h"
#include "template/LabelElement.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QImageWriter>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryFile>
#include <QThreadPool>

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <iterator>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <utility>
#include <vector>

namespace kp {

namespace {

// The vector writer's own failures carry this mark: the document is then made of pictures.
const QString kPdfErrorMark = QStringLiteral("ePdfError");
// A page that the recorded writer cannot make as it was painted: the document is then made by
// Qt's writer.
const QString kPdfRetryMark = QStringLiteral("ePdfRetry");

// A PDF page side is at most 14,400 units (200 inches): readers refuse or crop a larger page.
// QPdfWriter cannot scale a page by a user unit, and the common Linux readers would not honour
// one, so a larger page is refused before anything is written.
constexpr double kPdfMaxPageSidePt = 14400;

std::atomic<TRecordedPdfJobs> gRecordedJobs{TRecordedPdfJobs::All};

TPdfDocumentInfo DocumentInfo() {
  return {ProgramUserName(), CreatorText(), QDateTime::currentDateTime()};
}

// One writer run over the pages: the output files, the progress, the cancel flag. A run whose
// job goes on in a next job leaves its last file open, to go on with there.
class TPdfRun : public IOpenOutputFile {
 public:
  QString Run(IOutputJob& outputJob, const QList<int>& pageList, QStringList& savedList) {
    job = &outputJob;
    pages = &pageList;
    saved = &savedList;
    BeginJob();
    TOutputProgress progress(job->EnableUI(),
                             TPrintObject::GetSaveAsFileMessage(QStringLiteral("PDF")),
                             static_cast<int>(pages->size()));
    try {
      int begun = 0;
      for (const int index : *pages) {
        ++begun;
        if (index < 0 || index >= job->PageCount())
          throw TException(QStringLiteral("There is no page %1.").arg(index + 1));
        const TPrintPage& page = job->Page(index);
        if (PageSettings(page) == nullptr)
          throw TException(QStringLiteral("The page %1 has no labels.").arg(index + 1));
        // Pages of one path share a file; a path that an earlier file took gets a new name.
        if (!haveFile || page.PrintToFilePath != source) {
          if (haveFile) FinishFile();
          haveFile = false;
          source = page.PrintToFilePath;
          currentPath = NewOutputPath(*job, source, *saved, false);
          if (currentPath.isEmpty())
            throw TException(QStringLiteral("No output file is named for the PDF."));
          labelsDrawn = 0;
          BeginFile();
          haveFile = true;
          caption = TPrintObject::GetSaveAsFileMessage(QStringLiteral("PDF:")) +
                    QStringLiteral("\n\r") + currentPath;
        }
        progress.ShowPage(caption, QStringLiteral("\r\n"), index, begun, caption);
        if (ProgressCancelRequested()) {
          DropFile();
          haveFile = false;
          return ExportCancelText(QStringLiteral("PDF"));
        }
        AddPage(index);
      }
      if (haveFile && !job->GoesOnInNextJob()) FinishFile();
      // The file stays open for the next job; its pages are this job's and go now.
      if (haveFile) FlushPages();
    } catch (...) {
      DropFile();
      haveFile = false;
      // The log line carries the output's mark and the file; the user gets the sentence.
      const QString error = CurrentExceptionMessage();
      AddToLog(ErrorPrefix() + error + QStringLiteral("::fileName=") + currentPath,
               error.contains(kPdfRetryMark) ? lmtInfo : lmtError);
      return error;
    }
    return {};
  }

  // The run's last file is open still, for the next job.
  bool KeepsFileOpen() const { return haveFile; }
  // Whether the run went on with a file that an earlier job began.
  bool WentOn() const { return wentOn; }
  void GoOn() { wentOn = true; }

  // Between jobs the run holds no job: the file is written out as it stands.
  QString Finish(QStringList& savedList) override {
    job = nullptr;
    pages = nullptr;
    saved = &savedList;
    if (!haveFile) return {};
    try {
      FinishFile();
    } catch (...) {
      DropFile();
      haveFile = false;
      return CurrentExceptionMessage();
    }
    return {};
  }

 protected:
  virtual QString ErrorPrefix() const = 0;
  // A job's pages begin: what was kept of the last job's settings goes.
  virtual void BeginJob() {}
  virtual void BeginFile() = 0;
  virtual void AddPage(int index) = 0;
  // Writes the document to finishedPath and drops it.
  virtual void WriteFile(const QString& finishedPath) = 0;
  virtual void DropFile() = 0;
  // Writes the pages begun; their drawing must not outlast the job.
  virtual void FlushPages() {}

  // The document's file, open on its temporary file beside the target; raises when it cannot be.
  std::unique_ptr<TSafeFile> OpenTarget() {
    auto target = std::make_unique<TSafeFile>(TargetPath());
    const QString error = target->Open();
    if (!error.isEmpty()) throw TException(error);
    return target;
  }

  // The path the document is written to: a temporary one in a simulation.
  QString TargetPath() {
    if (targetPath.isEmpty()) {
      simulated = job->SimulatePrint();
      targetPath = simulated ? NewTemporaryFileName(QStringLiteral(".pdf")) : currentPath;
    }
    return targetPath;
  }

  IOutputJob* job = nullptr;
  const QList<int>* pages = nullptr;
  QStringList* saved = nullptr;
  QString currentPath;
  int labelsDrawn = 0;

 private:
  void FinishFile() {
    haveFile = false;
    const QString path = TargetPath();
    WriteFile(path);
    targetPath.clear();
    if (simulated) QFile::remove(path);
    *saved << path;
    RegisterUsage(QStringLiteral("printToPDF::done::printed=") + QString::number(labelsDrawn) +
                  QStringLiteral("::fileName=") + path);
  }

  bool haveFile = false;
  bool wentOn = false;
  bool simulated = false;
  QString source;   // the pages' path of the open file
  QString caption;  // the progress's, of the open file
  QString targetPath;
};

// A run whose pages are made on the picture threads (by TWork) and written in page order by one
// writer of its own (TWriter) straight to the file's temporary file.
template <class TBase, class TWriter, class TWork>
class TOrderedPdfRun : public TBase {
 public:
  ~TOrderedPdfRun() override { DropFile(); }

 protected:
  // The arguments of the work: its threads and the pages it holds at most.
  template <class... TWorkArgs>
  explicit TOrderedPdfRun(TWorkArgs&&... workArgs) : work(std::forward<TWorkArgs>(workArgs)...) {}

  // Writes every page begun, in order.
  virtual void WriteBegun() = 0;

  void BeginFile() override {
    file = this->OpenTarget();
    writer = std::make_unique<TWriter>(file->Device(), DocumentInfo());
  }

  void FlushPages() override { WriteBegun(); }

  void WriteFile(const QString& /*finishedPath*/) override {
    WriteBegun();
    QString error = writer->Finish();
    writer.reset();
    if (error.isEmpty()) error = file->Commit();
    file.reset();
    if (!error.isEmpty()) throw TException(error);
  }

  void DropFile() override {
    work.Drop();
    writer.reset();
    file.reset();
  }

  std::unique_ptr<TSafeFile> file;
  std::unique_ptr<TWriter> writer;
  // Last: it waits for its work before the writer and the file go.
  TWork work;
};

// A page's picture encoded on a picture thread, for the writer.
struct TEncodedPage {
  int Page = -1;
  double WidthPt = 0;
  double HeightPt = 0;
  QRectF Placement;
  QSize Pixels;
  QByteArray Jpeg;
  QString Error;
};

// Every page one JPEG picture of quality 100 over the printable area less the margins. The
// pictures are painted and encoded on the picture threads and added in page order.
class TImagesPdfRun : public TOrderedPdfRun<TPdfRun, TImagesPdfWriter, TOrderedWork<TEncodedPage>> {
 public:
  TImagesPdfRun() : TOrderedPdfRun(PictureThreadCount(), 2 * PictureThreadCount()) {}

 protected:
  QString ErrorPrefix() const override {
    return QStringLiteral("printToPDF(as images)::error::error=");
  }

  void AddPage(int index) override {
    const TPrintSettings& ps = *PageSettings(job->Page(index));
    const TDrawParams& p = ps.DrawParams;
    auto picture = std::make_shared<TPagePicture>();
    // A page printed again (a copy) waits for its earlier drawing: its labels are shared.
    while (work.Holds(index)) WriteOldest();
    // Opaque, as the JPEG is: the encoder then takes the picture as it is.
    const QString error =
        PreparePagePicture(*job, index, labelsDrawn, *picture, QImage::Format_RGB32);
    if (!error.isEmpty()) throw TException(error);
    TEncodedPage page;
    page.Page = index;
    page.WidthPt = static_cast<int>(p.PageWidth) + 1;
    page.HeightPt = static_cast<int>(p.PageHeight) + 1;
    // PDF coordinates run up from the page's bottom edge.
    page.Placement = QRectF(p.MarginsPx.Left, page.HeightPt - picture->HeightPt - p.MarginsPx.Top,
                            picture->WidthPt, picture->HeightPt);
    page.Pixels = picture->Image.size();
    while (work.Full()) WriteOldest();
    work.Begin(
        [picture, page]() mutable {
          picture->Paint();
          QBuffer buffer(&page.Jpeg);
          buffer.open(QIODevice::WriteOnly);
          QImageWriter encoder(&buffer, "jpeg");
          encoder.setQuality(100);
          if (!encoder.write(picture->Image))
            page.Error =
                QStringLiteral("The page picture could not be encoded: ") + encoder.errorString();
          return page;
        },
        index);
  }

  void WriteBegun() override {
    while (!work.Empty()) WriteOldest();
  }

  void WriteOldest() {
    const TEncodedPage page = work.TakeOldest();
    if (job) job->PageDrawn(page.Page);
    if (!page.Error.isEmpty()) throw TException(page.Error);
    const QString added =
        writer->AddPage(page.WidthPt, page.HeightPt, page.Jpeg, page.Pixels, page.Placement);
    if (!added.isEmpty()) throw TException(added);
  }
};

// Hands what is written on to another device that stays open when this one closes: QPdfWriter
// closes the device it wrote to.
class TForwardingDevice : public QIODevice {
 public:
  explicit TForwardingDevice(QIODevice& target) : fTarget(target) { open(QIODevice::WriteOnly); }

  // The bytes handed on so far, also once the writer has closed the device.
  qint64 Written() const { return fWritten; }

 protected:
  qint64 readData(char* /*data*/, qint64 /*maxSize*/) override { return -1; }
  qint64 writeData(const char* data, qint64 size) override {
    const qint64 written = fTarget.write(data, size);
    if (written > 0) fWritten += written;
    return written;
  }

 private:
  QIODevice& fTarget;
  qint64 fWritten = 0;
};

// A page drawn as vectors at the picture resolution, on a page of whole millimetres (exactly so:
// the writer's own pages are whole points): its size for the writer and in points, the drawing's
// scale and the writer's resolution.
struct TVectorPage {
  QPageSize Size;
  QSizeF SizePt;
  double Scale = 1;
  int Resolution = 72;
};

TVectorPage VectorPage(const TPrintSettings& ps) {
  const TDrawParams& p = ps.DrawParams;
  const double dpiX = p.DpiX > 0 ? p.DpiX : 72;
  const double dpiY = p.DpiY > 0 ? p.DpiY : 72;
  TVectorPage page;
  page.Scale = ps.SaveAsImages_DPI > 0 ? ps.SaveAsImages_DPI / dpiX : 1;
  page.Resolution = static_cast<int>(std::lround(dpiX * page.Scale));
  const QSizeF sizeMm(std::nearbyint(p.PageWidth * 25.4 / dpiX),
                      std::nearbyint(p.PageHeight * 25.4 / dpiY));
  page.Size = QPageSize(sizeMm, QPageSize::Millimeter, QString(), QPageSize::ExactMatch);
  page.SizePt = sizeMm * (72 / 25.4);
  return page;
}

// VectorPage of the settings of the pages in turn, made again only when a page's settings are
// another's than the page's before: the pages of one template share theirs. For one run over
// the pages of a job, whose settings stay as they are meanwhile.
class TVectorPages {
 public:
  const TVectorPage& Of(const TPrintSettings& ps) {
    if (&ps != settings_) {
      page_ = VectorPage(ps);
      settings_ = &ps;
    }
    return page_;
  }

 private:
  const TPrintSettings* settings_ = nullptr;
  TVectorPage page_;
};

// The size in points that the writer of the kind gives the page of the settings.
QSizeF PdfPageSizePt(const TPrintSettings& ps, bool asImages, TVectorPages& vectorPages) {
  if (!asImages) return vectorPages.Of(ps).SizePt;
  const TDrawParams& p = ps.DrawParams;
  return QSizeF(static_cast<int>(p.PageWidth) + 1, static_cast<int>(p.PageHeight) + 1);
}

// Empty when every page fits a PDF page as the writer of the kind makes it, else why not.
QString PdfPageSizeRefusal(IOutputJob& job, const QList<int>& pages, bool asImages) {
  TVectorPages vectorPages;
  for (const int index : pages) {
    if (index < 0 || index >= job.PageCount()) continue;
    const TPrintSettings* ps = PageSettings(job.Page(index));
    if (ps == nullptr) continue;
    const QSizeF size = PdfPageSizePt(*ps, asImages, vectorPages);
    if (size.width() <= kPdfMaxPageSidePt && size.height() <= kPdfMaxPageSidePt) continue;
    const auto mm = [](double pt) { return QString::number(std::lround(pt * 25.4 / 72)); };
    return QStringLiteral(
               "The page %1 is %2 x %3 mm, larger than a PDF page can be: at most 5080 mm "
               "(200 inches) a side. Make the page smaller.")
        .arg(index + 1)
        .arg(mm(size.width()), mm(size.height()));
  }
  return {};
}

// A run of pages drawn as vectors (see TVectorPage): its log lines' mark, and each page's size
// and scale made once for the pages of one settings.
class TVectorRun : public TPdfRun {
 protected:
  QString ErrorPrefix() const override { return QStringLiteral("printToPDF::error::error="); }
  void BeginJob() override { vectorPages = {}; }

  TVectorPages vectorPages;
};

// The pages drawn as vectors (see TVectorPage) by one writer, written straight to the file's
// temporary file.
class TVectorPdfRun : public TVectorRun {
 public:
  ~TVectorPdfRun() override { DropFile(); }

 protected:
  void BeginFile() override {
    file = OpenTarget();
    device = std::make_unique<TForwardingDevice>(file->Device());
    writer = std::make_unique<QPdfWriter>(device.get());
    writer->setCreator(CreatorText());
    writer->setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
    pageBegun = false;
    pageSizesPt.clear();
  }

  void AddPage(int index) override {
    const TVectorPage& page = vectorPages.Of(*PageSettings(job->Page(index)));
    pageSizesPt << page.SizePt;
    if (!pageBegun) {
      writer->setResolution(page.Resolution);
      writer->setPageSize(page.Size);
      if (!painter.begin(writer.get()))
        throw TException(kPdfErrorMark + QStringLiteral(": the PDF could not be begun."));
      pageBegun = true;
    } else {
      writer->setPageSize(page.Size);
      if (!writer->newPage())
        throw TException(kPdfErrorMark + QStringLiteral(": the PDF page could not be added."));
    }
    job->DrawPage(painter, index, labelsDrawn, static_cast<float>(page.Scale), 0, 0, true);
  }

  void WriteFile(const QString& /*finishedPath*/) override {
    const bool ended = !painter.isActive() || painter.end();
    writer.reset();
    device.reset();
    // A write that failed (a full disk) is the file's error, not the writer's.
    auto* written = qobject_cast<QFileDevice*>(&file->Device());
    if (!ended || !written || !written->flush() || written->error() != QFileDevice::NoError) {
      const QString failed = file->Sync();
      if (!failed.isEmpty()) throw TException(failed);
      throw TException(kPdfErrorMark + QStringLiteral(": the PDF could not be ended."));
    }
    // The document is read back through a file of its own: only its tables and pages.
    QFile reader(file->TemporaryFileName());
    if (!reader.open(QIODevice::ReadOnly))
      throw TException(QStringLiteral("The PDF \"%1\" cannot be read back: %2")
                           .arg(file->FileName(), reader.errorString()));
    QByteArray update;
    const TPdfDocumentInfo info = DocumentInfo();
    const QString error = MakePdfFileUpdate(reader, &pageSizesPt, &info, update);
    reader.close();
    if (!error.isEmpty()) throw TException(kPdfErrorMark + QStringLiteral(": ") + error);
    file->Device().write(update);
    const QString committed = file->Commit();
    file.reset();
    if (!committed.isEmpty()) throw TException(committed);
  }

  void DropFile() override {
    if (painter.isActive()) painter.end();
    writer.reset();
    device.reset();
    file.reset();
  }

 private:
  std::unique_ptr<TSafeFile> file;
  std::unique_ptr<TForwardingDevice> device;
  std::unique_ptr<QPdfWriter> writer;
  QPainter painter;
  bool pageBegun = false;
  QList<QSizeF> pageSizesPt;  // exact, of the pages begun
};

// The threads that record vector PDF pages, kept for the process: a thread sets up its fonts
// once, not for each document. They end while the application is still there (its post
// routines), as the fonts they hold must.
QThreadPool& RecordingPool() {
  static std::mutex lock;
  static QThreadPool* pool = nullptr;
  std::lock_guard guard(lock);
  if (!pool) {
    pool = new QThreadPool;
    pool->setExpiryTimeout(-1);
    qAddPostRoutine([] {
      std::lock_guard ending(lock);
      delete std::exchange(pool, nullptr);
    });
  }
  pool->setMaxThreadCount(PictureThreadCount());
  return *pool;
}

// A job of fewer pages records them on its own thread, whose fonts are set up already; unless it
// goes on from an earlier job, whose recording threads have theirs.
constexpr qsizetype kPagesRecordedOnTheJobsThread = 16;
// The fonts a recording thread loads ahead of a job at most, and how long it waits for the other
// threads to begin loading theirs.
constexpr std::size_t kFontsPrepared = 16;
constexpr std::chrono::milliseconds kWaitForOtherThreads{100};

// The prepared pages waiting for a picture thread, a thread's share: enough that a thread finds
// its next page waiting; and the pages begun and not written yet: a record is small, and a page
// held up (its thread preempted on a busy machine) holds the writing up while the others record
// on until that many pages wait.
constexpr int kPagesQueuedPerThread = 16;
constexpr int kPagesPendingPerThread = 64;

// A page prepared for its recording on a picture thread.
struct TRecordedInput {
  int Index = -1;
  QSizeF SizePt;
  int Resolution = 72;
  bool PictureForUnsupported = false;
  std::shared_ptr<TPreparedPage> Prepared;
};

// A page recorded on a picture thread, for the writer.
struct TRecordedPage {
  int Page = -1;
  TPdfPageRecord Record;
  QString Picture;  // why the page is a picture
};

// The pages drawn as vectors (see TVectorPage) into recorded pages (TPdfPageDevice) on the
// picture threads: prepared in order on the job's thread, painted and compressed on the
// threads, written in page order straight to the file by the thread that finishes the page
// next due (so the job's thread only prepares), its fonts once at the end. A page that the
// recording cannot make as painted makes the run fail with kPdfRetryMark.
class TRecordedPdfRun : public TOrderedPdfRun<TVectorRun, TVectorPdfWriter,
                                              TOrderedWriting<TRecordedInput, TRecordedPage>> {
 public:
  TRecordedPdfRun()
      : TOrderedPdfRun(
            RecordingPool(), PictureThreadCount(), kPagesQueuedPerThread * PictureThreadCount(),
            kPagesPendingPerThread * PictureThreadCount(),
            [](TRecordedInput& input) { return Record(input); },
            [this](TRecordedPage& page) { return Write(page); }) {}

 protected:
  void AddPage(int index) override {
    const TVectorPage& page = vectorPages.Of(*PageSettings(job->Page(index)));
    // A page printed again (a copy) waits for its earlier painting: its labels are shared.
    if (work.Holds(index)) Written(work.WaitWritten(index));
    TRecordedInput input;
    input.Index = index;
    input.SizePt = page.SizePt;
    input.Resolution = page.Resolution;
    input.Prepared = job->PreparePage(index, labelsDrawn, static_cast<float>(page.Scale), 0, 0,
                                      true, QPointF(page.Resolution, page.Resolution));
    // The pages of an earlier job are in the file already: a page the recording cannot make is
    // then a picture in it.
    input.PictureForUnsupported = WentOn();
    if (pages->size() < kPagesRecordedOnTheJobsThread && !WentOn()) {
      Written({Write(Record(input))});
      return;
    }
    Written(work.Begin(std::move(input), index));
  }

  void WriteBegun() override { Written(work.Finish()); }

 private:
  // Each page is painted once: its label copies go on the thread that painted it.
  static TRecordedPage Record(const TRecordedInput& input) {
    TRecordedPage recorded = Record(input.Prepared.get(), input.Index, input.SizePt,
                                    input.Resolution, input.PictureForUnsupported);
    if (input.Prepared) input.Prepared->ReleaseLabels();
    return recorded;
  }

  static TRecordedPage Record(const TPreparedPage* prepared, int index, const QSizeF& sizePt,
                              int resolution, bool pictureForUnsupported) {
    TRecordedPage recorded;
    recorded.Page = index;
    recorded.Record = RecordPage(prepared, sizePt, resolution);
    if (!recorded.Record.Unsupported.isEmpty() && pictureForUnsupported) {
      recorded.Picture = recorded.Record.Unsupported;
      recorded.Record = PicturePage(prepared, sizePt, resolution);
    }
    return recorded;
  }

  static TPdfPageRecord RecordPage(const TPreparedPage* prepared, const QSizeF& sizePt,
                                   int resolution) {
    TPdfPageDevice device(sizePt, resolution);
    QPainter painter;
    if (painter.begin(&device)) {
      if (prepared) prepared->Paint(painter);
      painter.end();
    }
    return device.TakeRecord();
  }

  // The page painted as one picture of its resolution, white under the labels.
  static TPdfPageRecord PicturePage(const TPreparedPage* prepared, const QSizeF& sizePt,
                                    int resolution) {
    const QSize pixels(static_cast<int>(std::lround(sizePt.width() * resolution / 72)),
                       static_cast<int>(std::lround(sizePt.height() * resolution / 72)));
    QImage picture(pixels, QImage::Format_RGB32);
    picture.setDotsPerMeterX(static_cast<int>(std::lround(resolution / 0.0254)));
    picture.setDotsPerMeterY(picture.dotsPerMeterX());
    picture.fill(Qt::white);
    {
      QPainter painter(&picture);
      painter.setRenderHint(QPainter::Antialiasing);
      painter.setRenderHint(QPainter::TextAntialiasing);
      if (prepared) prepared->Paint(painter);
    }
    TPdfPageDevice device(sizePt, resolution);
    QPainter painter(&device);
    painter.drawImage(QRectF(QPointF(0, 0), QSizeF(pixels)), picture);
    painter.end();
    return device.TakeRecord();
  }

  // Writes the page to the file, on whichever thread holds the writing: nothing of the job.
  TWrittenWork Write(const TRecordedPage& page) {
    TWrittenWork written;
    written.Key = page.Page;
    written.Note = page.Picture;
    if (!page.Record.Unsupported.isEmpty())
      written.Error =
          kPdfRetryMark +
          QStringLiteral(": the page %1 has %2.").arg(page.Page + 1).arg(page.Record.Unsupported);
    else
      written.Error = writer->AddPage(page.Record);
    return written;
  }

  // The pages written, in order, on the job's thread: drawn, noted, or the run's failure.
  void Written(const std::vector<TWrittenWork>& writtenPages) {
    for (const TWrittenWork& page : writtenPages) {
      if (job) job->PageDrawn(page.Key);
      if (!page.Note.isEmpty())
        AddToLog(QStringLiteral("printToPDF::page %1 as a picture: it has %2")
                     .arg(page.Key + 1)
                     .arg(page.Note),
                 lmtWarn);
      if (!page.Error.isEmpty()) throw TException(page.Error);
    }
  }
};

// Counts the pages the parts of one document have painted, so that the job's thread can wait
// for any part to have room.
class TPartsProgress {
 public:
  std::uint64_t Count() const {
    std::lock_guard lock(lock_);
    return count_;
  }
  void Raise() {
    {
      std::lock_guard lock(lock_);
      ++count_;
    }
    changed_.notify_all();
  }
  // Returns once the count has passed seen.
  void WaitPast(std::uint64_t seen) {
    std::unique_lock lock(lock_);
    changed_.wait(lock, [&] { return count_ != seen; });
  }

 private:
  mutable std::mutex lock_;
  std::condition_variable changed_;
  std::uint64_t count_ = 0;
};

// One thread's share of a vector PDF: the pages given to it, painted in the order given by a
// writer of its own into a temporary file beside the document's. Every so many pages the part
// ends its writer's document (a segment) and adds it to the merge, on its own thread, and
// begins the next one over the same file: the writer's tables of its pages, and the file, stay
// small, and no merge waits for the end of the print. The writer lives on the part's thread;
// the pages are prepared on the job's thread.
class TPdfPart {
 public:
  struct TPage {
    int Index = -1;
    int Ordinal = -1;  // its place in the document
    QPageSize Size;
    QSizeF SizePt;  // exact
    std::unique_ptr<TPreparedPage> Prepared;
  };

  // The part's file lies in the document's folder; failures name the document.
  TPdfPart(const QString& document, int resolution, TPartsProgress& progress, TPdfPartsMerge& merge,
           int pagesPerSegment)
      : fDocument(document),
        fResolution(resolution),
        fProgress(progress),
        fMerge(merge),
        fPagesPerSegment(pagesPerSegment) {
    fFile.setFileTemplate(QFileInfo(document).absolutePath() +
                          QStringLiteral("/.kp-part-XXXXXX.pdf"));
    if (!fFile.open()) fError = WriteError(fFile.errorString());
    fThread = std::thread([this] { Loop(); });
  }
  TPdfPart(const TPdfPart&) = delete;
  TPdfPart& operator=(const TPdfPart&) = delete;
  // Drops the pages not painted yet and waits for the one being painted.
  ~TPdfPart() {
    {
      std::lock_guard lock(fLock);
      fStop = true;
      fQueue.clear();
    }
    fChanged.notify_all();
    if (fThread.joinable()) fThread.join();
  }

  // Queues a page; the caller keeps the queue short (Load).
  void Add(TPage page) {
    {
      std::lock_guard lock(fLock);
      fQueue.push_back(std::move(page));
    }
    fChanged.notify_all();
  }
  // The pages queued or being painted; none once the part failed, whose pages are not painted.
  int Load() const {
    std::lock_guard lock(fLock);
    if (!fError.isEmpty()) return 0;
    return static_cast<int>(fQueue.size()) + (fBusy ? 1 : 0);
  }
  // The pages painted since the last call, their indexes in order; with wait, once every page
  // queued is painted.
  std::vector<int> TakePainted(bool wait) {
    std::unique_lock lock(fLock);
    if (wait) fChanged.wait(lock, [this] { return fQueue.empty() && !fBusy; });
    return std::exchange(fPainted, {});
  }
  // Ends the last segment once its pages are painted and adds it to the merge; the parts of a
  // document end side by side: each is asked first, then waited for.
  void BeginEnd() {
    {
      std::lock_guard lock(fLock);
      fEnd = true;
    }
    fChanged.notify_all();
  }
  // Error text.
  QString WaitEnded() {
    std::unique_lock lock(fLock);
    fChanged.wait(lock, [this] { return fEnded; });
    return fError;
  }
  QString Error() const {
    std::lock_guard lock(fLock);
    return fError;
  }

 private:
  // The message of a part that could not be written, as the document's own file gives it.
  QString WriteError(const QString& reason) const {
    return QStringLiteral("The file \"%1\" could not be written: %2.").arg(fDocument, reason);
  }

  void Loop() {
    for (;;) {
      TPage page;
      bool end = false;
      {
        std::unique_lock lock(fLock);
        fChanged.wait(lock, [this] { return fStop || !fQueue.empty() || (fEnd && !fEnded); });
        if (fStop) break;
        if (!fQueue.empty()) {
          page = std::move(fQueue.front());
          fQueue.pop_front();
          fBusy = true;
        } else {
          end = true;
        }
      }
      QString error = end ? EndSegment() : Paint(page);
      // The prepared page holds the page's labels: it goes before the page counts as painted.
      page.Prepared.reset();
      if (!end && error.isEmpty() && std::ssize(fSegment) >= fPagesPerSegment) error = EndSegment();
      {
        std::lock_guard lock(fLock);
        fBusy = false;
        if (!error.isEmpty() && fError.isEmpty()) fError = error;
        if (end)
          fEnded = true;
        else
          fPainted.push_back(page.Index);
      }
      fChanged.notify_all();
      fProgress.Raise();
    }
    if (fPainter.isActive()) fPainter.end();
    fWriter.reset();
    fDevice.reset();
  }

  QString Paint(const TPage& page) {
    if (!Error().isEmpty()) return {};
    if (!fWriter) {
      // A segment is written from the file's start, over the one before it.
      if (!fFile.seek(0)) return WriteError(fFile.errorString());
      fDevice = std::make_unique<TForwardingDevice>(fFile);
      fWriter = std::make_unique<QPdfWriter>(fDevice.get());
      fWriter->setCreator(CreatorText());
      fWriter->setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
      fWriter->setResolution(fResolution);
      fWriter->setPageSize(page.Size);
      if (!fPainter.begin(fWriter.get()))
        return kPdfErrorMark + QStringLiteral(": the PDF could not be begun.");
    } else {
      fWriter->setPageSize(page.Size);
      if (!fWriter->newPage())
        return kPdfErrorMark + QStringLiteral(": the PDF page could not be added.");
    }
    if (page.Prepared) {
      page.Prepared->Paint(fPainter);
      // Each page is painted once here: its label copies go on this thread.
      page.Prepared->ReleaseLabels();
    }
    fSegment.push_back({page.Ordinal, page.SizePt});
    return {};
  }

  // Ends the writer's document and adds it to the merge. Error text.
  QString EndSegment() {
    if (!Error().isEmpty() || !fWriter) return {};
    const bool ended = !fPainter.isActive() || fPainter.end();
    fWriter.reset();
    const qint64 size = fDevice->Written();
    fDevice.reset();
    if (!fFile.flush() || fFile.error() != QFileDevice::NoError)
      return WriteError(fFile.errorString());
    if (!ended) return kPdfErrorMark + QStringLiteral(": the PDF could not be ended.");
    const QString merged = fMerge.Add(fFile, size, fSegment);
    fSegment.clear();
    return merged.isEmpty() ? QString() : kPdfErrorMark + QStringLiteral(": ") + merged;
  }

  const QString fDocument;
  const int fResolution;
  TPartsProgress& fProgress;
  TPdfPartsMerge& fMerge;
  const int fPagesPerSegment;
  QTemporaryFile fFile;
  mutable std::mutex fLock;
  std::condition_variable fChanged;
  std::deque<TPage> fQueue;
  std::vector<int> fPainted;
  bool fBusy = false;
  bool fStop = false;
  bool fEnd = false;
  bool fEnded = false;
  QString fError;
  // The part's thread's own.
  std::unique_ptr<TForwardingDevice> fDevice;
  std::unique_ptr<QPdfWriter> fWriter;
  QPainter fPainter;
  std::vector<TPdfPartsMerge::TPage> fSegment;  // the pages of the writer's document
  std::thread fThread;                          // last: it starts once the rest is made
};

// A part of a vector PDF sets up its own writer and fonts (some 20 ms of CPU for the bench
// label's), and its thread waits on Qt's one font lock of all threads with the others: a part
// pays for itself from about this many pages on. Measured on 1,000 bench pages: 8 parts print
// as soon as 15 with a tenth less CPU.
constexpr int kPagesPerAutomaticPart = 125;

// The pages a part holds at most, queued or being painted: enough that a part finds its next
// page waiting, few enough that the prepared pages (and their labels) stay few.
constexpr int kPagesPerPartLoad = 3;

// The pages of a part's segment: each segment sets its writer and fonts up again and carries
// its own font subsets, some kilobytes, against some 2 kB a page.
constexpr int kPagesPerSegment = 512;
std::atomic<int> gPagesPerSegment{kPagesPerSegment};

// The pages drawn as vectors (see TVectorPage) on the picture threads: prepared in order on the
// job's thread, each dealt to the part with the fewest pages waiting (each painted by a thread
// of its own, in the order dealt), its segments merged into the document as they end, the page
// tree in page order at the end.
class TPartsPdfRun : public TVectorRun {
 public:
  explicit TPartsPdfRun(int partCount) : partCount(partCount) {}
  ~TPartsPdfRun() override { DropFile(); }

 protected:
  void BeginFile() override {
    DropFile();
    file = OpenTarget();
    merge = std::make_unique<TPdfPartsMerge>(file->Device());
    pagesBegun = 0;
    lastPart = -1;
    resolution = 0;
  }

  void AddPage(int index) override {
    const TVectorPage& page = vectorPages.Of(*PageSettings(job->Page(index)));
    if (parts.empty()) {
      // The document's resolution is its first page's.
      resolution = page.Resolution;
      for (int k = 0; k < partCount; ++k)
        parts.push_back(std::make_unique<TPdfPart>(TargetPath(), resolution, partsProgress, *merge,
                                                   pagesPerSegment));
    }
    // A page printed again (a copy) waits for its earlier painting: its labels are shared.
    if (inFlight.count(index) > 0) ReleasePainted(true);
    TPdfPart::TPage queued;
    queued.Index = index;
    queued.Ordinal = pagesBegun++;
    queued.Size = page.Size;
    queued.SizePt = page.SizePt;
    queued.Prepared = job->PreparePage(index, labelsDrawn, static_cast<float>(page.Scale), 0, 0,
                                       true, QPointF(resolution, resolution));
    const int part = FreestPart();
    lastPart = part;
    inFlight.insert(index);
    parts[static_cast<std::size_t>(part)]->Add(std::move(queued));
    ReleasePainted(false);
  }

  void FlushPages() override { ReleasePainted(true); }

  void WriteFile(const QString& /*finishedPath*/) override {
    ReleasePainted(true);
    for (const auto& part : parts) part->BeginEnd();
    QString error;
    for (const auto& part : parts) {
      const QString ended = part->WaitEnded();
      if (error.isEmpty()) error = ended;
    }
    if (!error.isEmpty()) throw TException(error);
    parts.clear();
    const QString merged = merge->Finish(pagesBegun, DocumentInfo());
    merge.reset();
    // A write that failed (a full disk) is the file's error, whose reason Commit gives.
    const QString committed = file->Commit();
    file.reset();
    if (!committed.isEmpty()) throw TException(committed);
    if (!merged.isEmpty()) throw TException(kPdfErrorMark + QStringLiteral(": ") + merged);
  }

  void DropFile() override {
    parts.clear();
    inFlight.clear();
    merge.reset();
    file.reset();
  }

 private:
  // The labels of the pages painted give their copies up, on this thread; a part's failure
  // ends the run.
  void ReleasePainted(bool wait) {
    for (const auto& part : parts) {
      for (const int index : part->TakePainted(wait)) {
        if (const auto it = inFlight.find(index); it != inFlight.end()) inFlight.erase(it);
        if (job) job->PageDrawn(index);
      }
      const QString error = part->Error();
      if (!error.isEmpty()) throw TException(error);
    }
  }

  // The part with the fewest pages, waiting while every part holds its most. Of parts alike
  // the one after the last dealt to: each part has a page of the first ones.
  int FreestPart() {
    const int count = static_cast<int>(parts.size());
    const int after = lastPart < 0 ? count - 1 : lastPart;
    for (;;) {
      const std::uint64_t seen = partsProgress.Count();
      int freest = -1;
      int least = kPagesPerPartLoad;
      for (int k = 1; k <= count && least > 0; ++k) {
        const int part = (after + k) % count;
        const int load = parts[static_cast<std::size_t>(part)]->Load();
        if (load < least) {
          least = load;
          freest = part;
        }
      }
      if (freest >= 0) return freest;
      partsProgress.WaitPast(seen);
    }
  }

  const int partCount;
  const int pagesPerSegment = gPagesPerSegment;
  TPartsProgress partsProgress;  // before the parts, which raise it
  std::unique_ptr<TSafeFile> file;
  std::unique_ptr<TPdfPartsMerge> merge;  // before the parts, which add to it
  std::vector<std::unique_ptr<TPdfPart>> parts;
  int pagesBegun = 0;  // of the file
  int lastPart = -1;   // the part dealt the last page to
  int resolution = 0;
  std::multiset<int> inFlight;  // the pages queued or being painted
};

}  // namespace

void UseRecordedPdfWriter(TRecordedPdfJobs jobs) { gRecordedJobs = jobs; }

void PrepareRecordingThreads(const std::vector<const TVisualLabel*>& templates, int pages) {
  if (pages < kPagesRecordedOnTheJobsThread || gRecordedJobs == TRecordedPdfJobs::None) return;
  struct TFontUse {
    QString Family;
    TFontStyles Style;
    double Size = 0;
    QSizeF PageSizePt;
    int Resolution = 72;
    bool operator==(const TFontUse& o) const {
      return Family == o.Family && Style == o.Style && Size == o.Size && Resolution == o.Resolution;
    }
  };
  std::vector<TFontUse> fonts;
  for (const TVisualLabel* t : templates) {
    const TPrintSettings& ps = GetPrintSettingsForPrint(const_cast<TVisualLabel&>(*t));
    if (TPrintSettings::GetPrinterType(ps.PrinterName()) != printPDF || ps.PDFPagesAsImages)
      continue;
    const TVectorPage page = VectorPage(ps);
    for (const TVisualDesign* design : *t->VisualDesigns) {
      if (!design->VisualElements) continue;
      for (const TVisualLabelElement* element : *design->VisualElements) {
        if (element->Source() == nullptr) continue;
        const TLabelElement& source = *element->Source();
        TFontUse use{source.FontName(), source.FontStyle(), source.FontSize(), page.SizePt,
                     page.Resolution};
        if (use.Size > 0 && std::find(fonts.begin(), fonts.end(), use) == fonts.end() &&
            fonts.size() < kFontsPrepared)
          fonts.push_back(std::move(use));
      }
    }
  }
  if (fonts.empty()) return;
  QThreadPool& pool = RecordingPool();
  // Each task waits for the others to begin: each on a thread of its own.
  struct TStart {
    std::mutex Lock;
    std::condition_variable Begun;
    int Count = 0;
  };
  const int threads = pool.maxThreadCount();
  auto start = std::make_shared<TStart>();
  for (int i = 0; i < threads; ++i)
    pool.start([fonts, start, threads] {
      {
        std::unique_lock lock(start->Lock);
        ++start->Count;
        start->Begun.notify_all();
        start->Begun.wait_for(lock, kWaitForOtherThreads, [&] { return start->Count >= threads; });
      }
      // The texts are measured on the screen's resolution and drawn on the page's.
      TMeasureSurfaceLease measuring(GetScreenDPI());
      for (const TFontUse& use : fonts) {
        const TPdfPageDevice device(use.PageSizePt, use.Resolution);
        const QPaintDevice* const devices[] = {measuring.Painter().device(), &device};
        for (const QPaintDevice* on : devices)
          if (const auto font = ThreadTextFont(use.Family, use.Style, use.Size, on))
            font->Width(QStringLiteral("Ag 0123456789"));
      }
    });
}

void SetPdfPagesPerPartSegment(int pages) {
  gPagesPerSegment = pages > 0 ? pages : kPagesPerSegment;
}

QString TPdfOutput::Print(IOutputJob& job, const QList<int>& pageNumberList,
                          QStringList& savedFilePathList) const {
  if (pageNumberList.isEmpty()) return {};
  const int first = pageNumberList.front();
  const TPrintSettings* ps =
      first >= 0 && first < job.PageCount() ? PageSettings(job.Page(first)) : nullptr;
  const bool asImages = ps && ps->PDFPagesAsImages;
  RegisterUsage(QStringLiteral("printToPDF::begin::isPagesAsImages=") +
                QString::number(asImages ? 1 : 0));
  if (const QString refusal = PdfPageSizeRefusal(job, pageNumberList, asImages);
      !refusal.isEmpty()) {
    AddToLog(QStringLiteral("printToPDF::error::error=") + refusal, lmtError);
    return refusal;
  }
  job.BeginOutput();
  ClearProgressCancel();

  // The file an earlier job of the print left open goes on when this job's writer is its kind.
  std::unique_ptr<TPdfRun> run;
  if (auto* open = dynamic_cast<TPdfRun*>(job.OpenFile().get())) {
    const bool sameKind = asImages ? dynamic_cast<TImagesPdfRun*>(open) != nullptr
                                   : dynamic_cast<TImagesPdfRun*>(open) == nullptr;
    if (sameKind) {
      job.OpenFile().release();
      run.reset(open);
      run->GoOn();
    }
  }
  QString errorText;
  if (job.OpenFile()) {
    errorText = job.OpenFile()->Finish(savedFilePathList);
    job.OpenFile().reset();
    if (!errorText.isEmpty()) return errorText;
  }
  // Pages that only the job's thread can draw (an external PDF's) take Qt's one writer.
  const auto qtRun = [&]() -> std::unique_ptr<TPdfRun> {
    const int partCount = std::min(
        PictureThreadCountFor(static_cast<int>(pageNumberList.size()), kPagesPerAutomaticPart),
        static_cast<int>(pageNumberList.size()));
    if (job.CanPreparePages() && partCount > 1) return std::make_unique<TPartsPdfRun>(partCount);
    return std::make_unique<TVectorPdfRun>();
  };
  if (!run) {
    if (asImages)
      run = std::make_unique<TImagesPdfRun>();
    else if (const TRecordedPdfJobs recorded = gRecordedJobs;
             job.CanPreparePages() && (recorded == TRecordedPdfJobs::All ||
                                       (recorded == TRecordedPdfJobs::Small &&
                                        pageNumberList.size() < kPagesRecordedOnTheJobsThread)))
      run = std::make_unique<TRecordedPdfRun>();
    else
      run = qtRun();
  }
  const qsizetype savedBefore = savedFilePathList.size();
  errorText = run->Run(job, pageNumberList, savedFilePathList);
  // A page the recorded writer cannot make: the whole document again by Qt's writer.
  if (errorText.contains(kPdfRetryMark) && !run->WentOn()) {
    AddToLog(QStringLiteral("Writing the PDF again through Qt's PDF writer: ") + errorText);
    while (savedFilePathList.size() > savedBefore) savedFilePathList.removeLast();
    run = qtRun();
    errorText = run->Run(job, pageNumberList, savedFilePathList);
  }
  // The vector writer's failure makes the document of pictures, unless an earlier job's pages
  // are in it already.
  if (!asImages && errorText.contains(kPdfErrorMark) && !run->WentOn()) {
    AddToLog(QStringLiteral("Trying to save PDF as images..."));
    // The pictures take the place of what the vector writer finished.
    while (savedFilePathList.size() > savedBefore) savedFilePathList.removeLast();
    run = std::make_unique<TImagesPdfRun>();
    errorText = PdfPageSizeRefusal(job, pageNumberList, true);
    if (errorText.isEmpty()) errorText = run->Run(job, pageNumberList, savedFilePathList);
  }
  if (errorText.isEmpty() && run->KeepsFileOpen()) job.OpenFile() = std::move(run);
  if (errorText.isEmpty()) SetLastPrintDateTimeNow();
  return errorText;
}

}  // namespace kp
