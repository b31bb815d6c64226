#include "print/outputs/ExcelOutput.h"

#include "foundation/Exceptions.h"
#include "foundation/FileUtils.h"
#include "foundation/LangConst.h"
#include "foundation/UserInteraction.h"
#include "model/settings/AppSettings.h"
#include "model/settings/UsageInfo.h"
#include "platform/spreadsheet/XlsxPictureSheet.h"
#include "print/job/PrintObject.h"
#include "print/outputs/OutputJob.h"
#include "print/outputs/PrintOutputSupport.h"
#include "print/settings/PrintSettings.h"

#include <QBuffer>
#include <QFile>
#include <QImageWriter>

#include <algorithm>
#include <cmath>
#include <memory>

namespace kp {

namespace {

constexpr int kRowsPerPicture = 11;

// Every row is this high, in points: a tenth of the page less its bottom margin and 80 points,
// but never so low that eleven rows would not hold a picture (the pictures would overlap).
double RowHeight(const TDrawParams& p) {
  const int byPage = static_cast<int>((p.PrintableHeight - p.MarginsPx.Bottom - 80) / 10);
  const int pictureHeight =
      static_cast<int>(p.PrintableHeight - p.MarginsPx.Bottom - p.MarginsPx.Top) + 1;
  const int toHoldPicture = (pictureHeight + kRowsPerPicture - 1) / kRowsPerPicture;
  return std::max({byPage, toHoldPicture, 1});
}

// The temporary pictures wait in the data folder under the system user's name, each with a
// unique name of its own, so prints running at the same time never share one.
QString PictureFolder() { return Folders().Data; }

QString PicturePrefix() {
  const TAppSettings* settings = AppSettings();
  const QString sid = settings ? settings->SystemUser.SID : QString();
  const QString name = SanitizeFileName(sid, QStringLiteral("-"), true);
  return name.isEmpty() ? QStringLiteral("kp") : name;
}

}  // namespace

QString TExcelOutput::Print(IOutputJob& job, const QList<int>& pageNumberList,
                            QStringList& savedFilePathList) const {
  QString errorText;
  RegisterUsage(QStringLiteral("printToXLS::begin"));
  job.BeginOutput();
  ClearProgressCancel();

  TOutputProgress progress(job.EnableUI(),
                           TPrintObject::GetSaveAsFileMessage(QStringLiteral("Excel")),
                           static_cast<int>(pageNumberList.size()));
  std::unique_ptr<TXlsxPictureSheet> book;
  QString source;
  QString path;
  double rowHeight = 0;
  int labelsDrawn = 0;
  bool cancelled = false;
  QString saveError;
  const auto saveWorkbook = [&] {
    const QString target =
        job.SimulatePrint() ? NewTemporaryFileName(QStringLiteral(".xlsx")) : path;
    const QString error = book->Save(target);
    book.reset();
    // A workbook that could not be written does not stop the next one.
    if (!error.isEmpty()) {
      saveError = error;
      return;
    }
    savedFilePathList << target;
    RegisterUsage(QStringLiteral("printToXLS::done::printed=") + QString::number(labelsDrawn) +
                  QStringLiteral("::fileName=") + target);
    if (job.SimulatePrint()) QFile::remove(target);
  };

  try {
    int begun = 0;
    for (const int index : pageNumberList) {
      ++begun;
      if (index < 0 || index >= job.PageCount())
        throw TException(QStringLiteral("There is no page %1.").arg(index + 1));
      const TPrintPage& page = job.Page(index);
      const TPrintSettings* ps = PageSettings(page);
      if (ps == nullptr)
        throw TException(QStringLiteral("The page %1 has no labels.").arg(index + 1));
      if (!book || page.PrintToFilePath != source) {
        if (book) saveWorkbook();
        source = page.PrintToFilePath;
        path = NewOutputPath(job, source, savedFilePathList, false);
        if (path.isEmpty()) throw TException(QStringLiteral("No output file is named for Excel."));
        if (!path.endsWith(QStringLiteral(".xlsx"), Qt::CaseInsensitive))
          throw TException(QStringLiteral("Excel 97-2003 workbooks (.xls) cannot be written here. "
                                          "Choose a file name ending in \".xlsx\" instead: \"%1\".")
                               .arg(path));
        rowHeight = RowHeight(ps->DrawParams);
        book = std::make_unique<TXlsxPictureSheet>(GetLangConst(QStringLiteral("cMsg237")),
                                                   ps->OrientationIsLandscape(), rowHeight,
                                                   PictureFolder(), PicturePrefix());
        labelsDrawn = 0;
      }
      const QString caption = TPrintObject::GetSaveAsFileMessage(QStringLiteral("Excel:")) +
                              QStringLiteral("\n\r") + path;
      progress.ShowPage(caption, QStringLiteral("\r\n"), index, begun, caption);
      if (ProgressCancelRequested()) {
        cancelled = true;
        errorText = ExportCancelText(QStringLiteral("Excel"));
        book.reset();
        break;
      }

      TPagePicture picture;
      const QString drawError = DrawPagePicture(job, index, labelsDrawn, picture);
      if (!drawError.isEmpty()) throw TException(drawError);
      try {
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter encoder(&buffer, "png");
        if (!encoder.write(picture.Image)) throw TException(encoder.errorString());
        const int n = book->PictureCount();
        const double top = n * kRowsPerPicture * rowHeight;
        const double right = std::trunc(picture.Image.width() / picture.Scale);
        const double bottom = std::trunc(top + picture.Image.height() / picture.Scale);
        if (n > 0) book->AddPageBreakBeforeRow(n * kRowsPerPicture);
        const QString added =
            book->AddPicture(png, 0, std::trunc(top), right, bottom - std::trunc(top));
        if (!added.isEmpty()) throw TException(added);
      } catch (...) {
        throw TException(QStringLiteral("Error save to Excel (002):") + CurrentExceptionMessage());
      }
    }
    if (book && !cancelled) {
      saveWorkbook();
      SetLastPrintDateTimeNow();
    }
  } catch (...) {
    errorText = CurrentExceptionMessage();
  }
  book.reset();
  if (errorText.isEmpty()) errorText = saveError;
  if (!errorText.isEmpty() && !cancelled)
    RegisterUsage(QStringLiteral("printToXLS::error::error=") + errorText);
  return errorText;
}

}  // namespace kp
