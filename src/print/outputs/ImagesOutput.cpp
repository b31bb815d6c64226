/*
 * Writes each listed page to a picture file of its own. Print chooses the names and prepares the
 * pages on the job's thread; the queued task paints, encodes and syncs a temporary file through
 * WritePage, and writeOldest commits the results in page order. A TPageFile carries one page
 * through all of this, its error included. Names are reserved when a page begins, because its file
 * appears only later. A cancel or an error keeps the files already committed.
 */
#include "print/outputs/ImagesOutput.h"

#include "print/outputs/EmfWriter.h"

#include "foundation/Exceptions.h"
#include "foundation/LangConst.h"
#include "foundation/LogSaver.h"
#include "foundation/SafeFile.h"
#include "foundation/UserInteraction.h"
#include "model/settings/UsageInfo.h"
#include "print/job/PrintObject.h"
#include "print/outputs/EmfWriter.h"
#include "print/outputs/OrderedWork.h"
#include "print/outputs/OutputJob.h"
#include "print/outputs/PngEncoder.h"
#include "print/outputs/PrintOutputSupport.h"
#include "print/settings/PrintSettings.h"

#include <QBuffer>
#include <QFile>
#include <QImageWriter>

#include <cmath>
#include <memory>

namespace kp {

namespace {

// EncodePage handles PNG and EMF before it asks for a name, so only JPEG and BMP are expected
// here; the default is a fallback.
const char* WriterFormat(TSaveAsImagesFormat format) {
  switch (format) {
    case saifJPEG:
      return "jpeg";
    case saifBMP:
      return "bmp";
    default:
      return "png";
  }
}

// A picture of the page's printable size, made (not cleared) on the job's thread; error text.
// PNG pages keep their transparency, painted premultiplied (the raster engine's own form);
// JPEG pages are opaque; BMP pages keep the alpha channel of their 32-bit pixels.
QString NewPageImage(const TPrintSettings& ps, QImage& image) {
  const TDrawParams& p = ps.DrawParams;
  const int width = static_cast<int>(p.PrintableWidth);
  const int height = static_cast<int>(p.PrintableHeight);
  const QString tooLarge = GetLangConst(QStringLiteral("cMsg483"));
  // Computed in double because the int product could overflow. 20000 x 26000 pixels need 2.08
  // billion bytes and pass; 24000 x 24000 need 2.304 billion and are refused.
  if (width < 1 || height < 1 || double(width) * height * 4 >= 2147483647.0) return tooLarge;
  const TSaveAsImagesFormat kind = ps.SaveAsImages_Format;
  const QImage::Format format = kind == saifPNG    ? QImage::Format_ARGB32_Premultiplied
                                : kind == saifJPEG ? QImage::Format_RGB32
                                                   : QImage::Format_ARGB32;
  image = QImage(width, height, format);
  if (image.isNull()) return tooLarge;
  // 300 dpi becomes 11811 dots per metre. EncodeEmf derives the metafile's physical size from
  // these values; unless both are positive the image keeps the resolution it was made with.
  const int dotsPerMeterX = static_cast<int>(std::lround(p.DpiX / 0.0254));
  const int dotsPerMeterY = static_cast<int>(std::lround(p.DpiY / 0.0254));
  if (dotsPerMeterX > 0 && dotsPerMeterY > 0) {
    image.setDotsPerMeterX(dotsPerMeterX);
    image.setDotsPerMeterY(dotsPerMeterY);
  }
  return {};
}

// The file of one page: painted, encoded and written to its temporary file (synced) on a
// picture thread; put in place in page order on the job's.
struct TPageFile {
  int Page = -1;
  QString Path;
  QString Target;  // a temporary file in a simulation
  int LabelsDrawn = 0;
  // Set for the final entry of the page list; committing that file updates the last print date.
  bool Last = false;
  std::unique_ptr<TSafeFile> Written;  // synced, not committed
  QString Error;
};

QString EncodePage(const QImage& image, TSaveAsImagesFormat format, QByteArray& bytes) {
  if (format == saifPNG) return TPngEncoder().Encode(image, bytes);
  if (format == saifEMF) return EncodeEmf(image, bytes);
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, WriterFormat(format));
  return writer.write(image) ? QString() : writer.errorString();
}

// Failures are reported in file.Error, for the job's thread to raise. On return either Error is
// non-empty or Written is set, and writeOldest relies on that when it commits.
void WritePage(TPageFile& file, const QImage& image, TSaveAsImagesFormat format) {
  QByteArray bytes;
  const QString encodeError = EncodePage(image, format, bytes);
  if (!encodeError.isEmpty()) {
    file.Error = QStringLiteral("The picture \"%1\" could not be written: %2.")
                     .arg(file.Target, encodeError);
    return;
  }
  auto written = std::make_unique<TSafeFile>(file.Target);
  file.Error = written->Open();
  if (file.Error.isEmpty()) {
    written->Device().write(bytes);
    file.Error = written->Sync();
  }
  if (file.Error.isEmpty()) file.Written = std::move(written);
}

}  // namespace

QString TImagesOutput::Print(IOutputJob& job, const QList<int>& pageNumberList,
                             QStringList& savedFilePathList) const {
  QString errorText;
  if (pageNumberList.isEmpty()) return errorText;
  // Null for an index out of range as well as for a page without settings, so both end in the same
  // message below.
  const auto settingsOf = [&job](int index) -> TPrintSettings* {
    if (index < 0 || index >= job.PageCount()) return nullptr;
    return PageSettings(job.Page(index));
  };
  const TPrintSettings* first = settingsOf(pageNumberList.front());
  const QString kind = first ? first->GetFileExtensionForPrinterType(true) : QString();
  RegisterUsage(QStringLiteral("printToImages::begin"));
  job.BeginOutput();
  ClearProgressCancel();

  TOutputProgress progress(job.EnableUI(), TPrintObject::GetSaveAsFileMessage(kind),
                           static_cast<int>(pageNumberList.size()));
  // Declared outside the try because the log line in the catch names it. writeOldest sets it to
  // the file it is committing, so a failed write is logged under its own name, not that of the
  // page just begun.
  QString path;
  // The file names are chosen as pages begin; the files are written in page order.
  QStringList namesTaken = savedFilePathList;
  try {
    const int threads = PictureThreadCount();
    TOrderedWork<TPageFile> work(threads, 2 * threads);
    const auto writeOldest = [&] {
      const TPageFile file = work.TakeOldest();
      job.PageDrawn(file.Page);
      path = file.Path;
      if (!file.Error.isEmpty()) throw TException(file.Error);
      const QString writeError = file.Written->Commit();
      if (!writeError.isEmpty()) throw TException(writeError);
      if (job.SimulatePrint()) QFile::remove(file.Target);
      savedFilePathList << file.Target;
      RegisterUsage(QStringLiteral("printToImages::done::printed=") +
                    QString::number(file.LabelsDrawn) + QStringLiteral("::fileName=") +
                    file.Target);
      if (file.Last) SetLastPrintDateTimeNow();
    };
    int begun = 0;
    for (const int index : pageNumberList) {
      ++begun;
      const TPrintSettings* ps = settingsOf(index);
      if (ps == nullptr)
        throw TException(QStringLiteral("The page %1 has no labels.").arg(index + 1));
      const TPrintPage& page = job.Page(index);
      path = NewOutputPath(job, page.PrintToFilePath, namesTaken, true);
      if (path.isEmpty())
        throw TException(QStringLiteral("No output file is named for the picture."));
      const QString extension = ps->GetFileExtensionForPrinterType(true);
      const QString caption =
          TPrintObject::GetSaveAsFileMessage(extension) + QStringLiteral("\n\r") + path;
      progress.ShowPage(caption, QStringLiteral("\r\n"), index, begun, caption);
      if (ProgressCancelRequested()) {
        // Leaving the loop this way still reaches the final writeOldest loop. The text is returned
        // without a log line, and the last print date stays as it was, since no file begun so far
        // is marked Last.
        errorText = ExportCancelText(extension);
        break;
      }

      auto pageFile = std::make_shared<TPageFile>();
      TPageFile& file = *pageFile;
      file.Page = index;
      // Path and Target are fixed here, before a writeOldest call below can change path.
      file.Path = path;
      file.Target = job.SimulatePrint() ? NewTemporaryFileName(u'.' + extension) : path;
      // Decided by position, not by index, as the same page may be listed twice.
      file.Last = begun == pageNumberList.size();
      auto image = std::make_shared<QImage>();
      const QString drawError = NewPageImage(*ps, *image);
      if (!drawError.isEmpty()) throw TException(drawError);
      const TSaveAsImagesFormat format = ps->SaveAsImages_Format;
      const QColor background = format == saifPNG ? QColor(Qt::transparent) : QColor(Qt::white);
      // A page printed again (a copy) waits for its earlier drawing: its labels are shared.
      while (work.Holds(index)) writeOldest();
      std::shared_ptr<TPreparedPage> prepared =
          PreparePagePicture(job, index, file.LabelsDrawn, *image, background, 1, 0, 0);
      // Reserved before the file is in place, so that NewOutputPath is told of it for the next
      // pages.
      namesTaken << file.Target;
      while (work.Full()) writeOldest();
      // The task moves *pageFile out on another thread, so file must not be used once Begin is
      // called. It has to be a move: the unique_ptr makes TPageFile uncopyable.
      work.Begin(
          [pageFile, image, prepared, background, format]() {
            // With a null prepared nothing is painted here and the image is encoded as it stands.
            if (prepared) PaintPagePicture(*image, background, *prepared);
            WritePage(*pageFile, *image, format);
            return std::move(*pageFile);
          },
          index);
    }
    // A cancel keeps the pages begun before it.
    while (!work.Empty()) writeOldest();
  } catch (...) {
    // The log line carries the output's mark and the file; the user gets the sentence.
    errorText = CurrentExceptionMessage();
    AddToLog(QStringLiteral("printToImages::error::error=") + errorText +
                 QStringLiteral("::fileName=") + path,
             lmtError);
  }
  return errorText;
}

}  // namespace kp
