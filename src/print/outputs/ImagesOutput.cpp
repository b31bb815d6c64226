#include "print/outputs/ImagesOutput.h"

#include "foundation/Exceptions.h"
#include "foundation/LangConst.h"
#include "foundation/LogSaver.h"
#include "foundation/SafeFile.h"
#include "foundation/UserInteraction.h"
#include "model/settings/UsageInfo.h"
#include "print/job/PrintObject.h"
#include "print/outputs/OutputJob.h"
#include "print/outputs/PrintOutputSupport.h"
#include "print/settings/PrintSettings.h"
#include "render/GraphicsHelpers.h"

#include <QFile>
#include <QImageWriter>
#include <QPainter>

#include <cmath>

namespace kp {

namespace {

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

// The page drawn on a picture of its printable size; error text.
QString DrawImage(IOutputJob& job, int index, const TPrintSettings& ps, int& labelsDrawn,
                  QImage& image) {
  const TDrawParams& p = ps.DrawParams;
  const int width = static_cast<int>(p.PrintableWidth);
  const int height = static_cast<int>(p.PrintableHeight);
  const QString tooLarge = GetLangConst(QStringLiteral("cMsg483"));
  if (width < 1 || height < 1 || double(width) * height * 4 >= 2147483647.0) return tooLarge;
  image = QImage(width, height, QImage::Format_ARGB32);
  if (image.isNull()) return tooLarge;
  const int dotsPerMeterX = static_cast<int>(std::lround(p.DpiX / 0.0254));
  const int dotsPerMeterY = static_cast<int>(std::lround(p.DpiY / 0.0254));
  if (dotsPerMeterX > 0 && dotsPerMeterY > 0) {
    image.setDotsPerMeterX(dotsPerMeterX);
    image.setDotsPerMeterY(dotsPerMeterY);
  }
  image.fill(ps.SaveAsImages_Format == saifPNG ? QColor(Qt::transparent) : QColor(Qt::white));
  QPainter painter(&image);
  SetupGraphicsQuality(painter, false);
  job.DrawPage(painter, index, labelsDrawn, 1, 0, 0, false);
  return {};
}

}  // namespace

QString TImagesOutput::Print(IOutputJob& job, const QList<int>& pageNumberList,
                             QStringList& savedFilePathList) const {
  QString errorText;
  if (pageNumberList.isEmpty()) return errorText;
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
  QString path;
  try {
    int begun = 0;
    for (const int index : pageNumberList) {
      ++begun;
      const TPrintSettings* ps = settingsOf(index);
      if (ps == nullptr)
        throw TException(QStringLiteral("The page %1 has no labels.").arg(index + 1));
      if (ps->SaveAsImages_Format == saifEMF)
        throw TException(QStringLiteral(
            "EMF pictures cannot be written here. Choose PNG, JPEG or BMP instead."));
      const TPrintPage& page = job.Page(index);
      path = NewOutputPath(job, page.PrintToFilePath, savedFilePathList, true);
      if (path.isEmpty())
        throw TException(QStringLiteral("No output file is named for the picture."));
      const QString extension = ps->GetFileExtensionForPrinterType(true);
      const QString caption =
          TPrintObject::GetSaveAsFileMessage(extension) + QStringLiteral("\n\r") + path;
      progress.ShowPage(caption, QStringLiteral("\r\n"), index, begun, caption);
      if (ProgressCancelRequested()) {
        errorText = ExportCancelText(extension);
        break;
      }

      int labelsDrawn = 0;
      QImage image;
      const QString drawError = DrawImage(job, index, *ps, labelsDrawn, image);
      if (!drawError.isEmpty()) throw TException(drawError);

      const QString target = job.SimulatePrint() ? NewTemporaryFileName(u'.' + extension) : path;
      TSafeFile file(target);
      QString writeError = file.Open();
      if (writeError.isEmpty()) {
        QImageWriter writer(&file.Device(), WriterFormat(ps->SaveAsImages_Format));
        if (writer.write(image))
          writeError = file.Commit();
        else
          writeError = QStringLiteral("The picture \"%1\" could not be written: %2.")
                           .arg(target, writer.errorString());
      }
      if (!writeError.isEmpty()) throw TException(writeError);
      if (job.SimulatePrint()) QFile::remove(target);
      savedFilePathList << target;
      RegisterUsage(QStringLiteral("printToImages::done::printed=") + QString::number(labelsDrawn) +
                    QStringLiteral("::fileName=") + target);
      if (begun == pageNumberList.size()) SetLastPrintDateTimeNow();
    }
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
