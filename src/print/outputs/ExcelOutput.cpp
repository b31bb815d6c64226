/*
 * Prints pages into Excel workbooks as PNG pictures stacked down one sheet. Print walks the page
 * list on the job's thread, prepares each picture there and hands painting and encoding to the
 * work queue; addOldest takes the results back in page order and puts them into the current
 * TPictureBook, which hides whether the file is .xlsx or .xls. A change of the page's output path
 * saves the current workbook and starts the next. The queue must be emptied into a workbook before
 * that workbook is saved.
 */
#include "print/outputs/ExcelOutput.h"

#include "foundation/Exceptions.h"
#include "foundation/FileUtils.h"
#include "foundation/LangConst.h"
#include "foundation/SafeFile.h"
#include "foundation/UserInteraction.h"
#include "model/settings/AppSettings.h"
#include "model/settings/UsageInfo.h"
#include "platform/spreadsheet/XlsxPictureSheet.h"
#include "print/job/PrintObject.h"
#include "print/outputs/Biff8Writer.h"
#include "print/outputs/OrderedWork.h"
#include "print/outputs/OutputJob.h"
#include "print/outputs/PngEncoder.h"
#include "print/outputs/PrintOutputSupport.h"
#include "print/settings/PrintSettings.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <memory>

namespace kp {

namespace {

constexpr int kRowsPerPicture = 11;

// Every row is this high, in points: a tenth of the page less its bottom margin and 80 points,
// but never so low that eleven rows would not hold a picture (the pictures would overlap).
double RowHeight(const TDrawParams& p) {
  // For a printable height of 842 without margins, byPage is 76 and a picture is 843 high; 843 /
  // 11 rounded up is 77, so 77 wins and eleven rows give 847. At a height of 1200 the first rule
  // wins with 112 against 110. The final 1 keeps the height positive on tiny pages.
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
  // The settings may be absent and the identifier may be empty, also after cleaning; these cases
  // give "kp".
  const TAppSettings* settings = AppSettings();
  const QString sid = settings ? settings->SystemUser.SID : QString();
  const QString name = SanitizeFileName(sid, QStringLiteral("-"), true);
  return name.isEmpty() ? QStringLiteral("kp") : name;
}

// The workbook of one output file: Office Open XML for ".xlsx", Excel 97-2003 otherwise.
class TPictureBook {
 public:
  virtual ~TPictureBook() = default;
  // Position and size are in points from the sheet's corner. Like Save, it returns error text,
  // empty on success.
  virtual QString AddPicture(const QByteArray& png, double leftPt, double topPt, double widthPt,
                             double heightPt) = 0;
  virtual void AddPageBreakBeforeRow(int row) = 0;
  virtual QString Save(const QString& path) = 0;
  // Print places the next picture by this count, so it must grow by one with each picture added.
  virtual int PictureCount() const = 0;
};

class TXlsxPictureBook : public TPictureBook {
 public:
  TXlsxPictureBook(const QString& sheetName, bool landscape, double rowHeightPt)
      : sheet_(sheetName, landscape, rowHeightPt, PictureFolder(), PicturePrefix()) {}
  QString AddPicture(const QByteArray& png, double leftPt, double topPt, double widthPt,
                     double heightPt) override {
    return sheet_.AddPicture(png, leftPt, topPt, widthPt, heightPt);
  }
  void AddPageBreakBeforeRow(int row) override { sheet_.AddPageBreakBeforeRow(row); }
  QString Save(const QString& path) override { return sheet_.Save(path); }
  int PictureCount() const override { return sheet_.PictureCount(); }

 private:
  TXlsxPictureSheet sheet_;
};

// Keeps a one-sheet TBiff8Writer; sheet_ is the index AddSheet returned, and the later calls pass
// it on. Save has Build make the whole file in memory before anything is written.
class TXlsPictureBook : public TPictureBook {
 public:
  TXlsPictureBook(const QString& sheetName, bool landscape, double rowHeightPt) {
    sheet_ = book_.AddSheet(sheetName);
    book_.SetMargins(sheet_, 0, 0, 0, 0);
    book_.SetLandscape(sheet_, landscape);
    book_.SetDefaultRowHeight(sheet_, rowHeightPt);
  }
  QString AddPicture(const QByteArray& png, double leftPt, double topPt, double widthPt,
                     double heightPt) override {
    return book_.AddPicture(sheet_, png, leftPt, topPt, widthPt, heightPt);
  }
  void AddPageBreakBeforeRow(int row) override { book_.AddPageBreakBeforeRow(sheet_, row); }
  QString Save(const QString& path) override {
    // As the .xlsx workbook: the name itself is replaced, always as 0644.
    TSafeFileOptions options;
    options.mode = 0644;
    options.noFollow = true;
    return WriteFileSafely(path, book_.Build(), options);
  }
  int PictureCount() const override { return book_.PictureCount(sheet_); }

 private:
  TBiff8Writer book_;
  int sheet_ = 0;
};

bool IsXlsxPath(const QString& path) {
  return path.endsWith(QStringLiteral(".xlsx"), Qt::CaseInsensitive);
}

// Any other name is written as an Excel 97-2003 workbook, its extension made ".xls".
QString XlsPath(const QString& path) {
  // Only the file name is searched for a dot, so dots in folder names do not count.
  // "out.d/labels.v2.csv" becomes "out.d/labels.v2.xls" and "labels" becomes "labels.xls". A
  // leading dot does not start an extension: ".csv" becomes ".csv.xls".
  const QFileInfo info(path);
  const QString name = info.fileName();
  const qsizetype dot = name.lastIndexOf(u'.');
  const QString stem = dot > 0 ? name.left(dot) : name;
  return path.left(path.size() - name.size()) + stem + QStringLiteral(".xls");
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
  std::unique_ptr<TPictureBook> book;
  QString source;
  QString path;
  double rowHeight = 0;
  int labelsDrawn = 0;
  bool cancelled = false;
  QString saveError;
  // The pictures are painted and encoded on the picture threads and added in page order.
  struct TEncodedPicture {
    int Page = -1;
    QByteArray Png;
    QSize Pixels;
    // Pixels per point: the pixel size is divided by it when the picture is placed.
    double Scale = 1;
    QString Error;
  };
  const int threads = PictureThreadCount();
  TOrderedWork<TEncodedPicture> work(threads, 2 * threads);
  // A failure in here, also one carried over from a picture thread in Error, is rethrown with the
  // same prefix and ends the print in the outer catch.
  const auto addOldest = [&] {
    try {
      const TEncodedPicture picture = work.TakeOldest();
      job.PageDrawn(picture.Page);
      if (!picture.Error.isEmpty()) throw TException(picture.Error);
      const int n = book->PictureCount();
      // With rows of 77 points, the second picture (n = 1) has its top at 847 and its break before
      // row 11. If it is 1684 pixels high at scale 2, bottom is 847 + 842 = 1689 and the height
      // passed on is 842.
      const double top = n * kRowsPerPicture * rowHeight;
      const double right = std::trunc(picture.Pixels.width() / picture.Scale);
      const double bottom = std::trunc(top + picture.Pixels.height() / picture.Scale);
      if (n > 0) book->AddPageBreakBeforeRow(n * kRowsPerPicture);
      const QString added =
          book->AddPicture(picture.Png, 0, std::trunc(top), right, bottom - std::trunc(top));
      if (!added.isEmpty()) throw TException(added);
    } catch (...) {
      throw TException(QStringLiteral("Error save to Excel (002):") + CurrentExceptionMessage());
    }
  };
  const auto saveWorkbook = [&] {
    while (!work.Empty()) addOldest();
    // A simulation saves too, to a temporary file of the same kind that is removed again below;
    // the list still gets its name.
    const QString target = job.SimulatePrint()
                               ? NewTemporaryFileName(IsXlsxPath(path) ? QStringLiteral(".xlsx")
                                                                       : QStringLiteral(".xls"))
                               : path;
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
      // Compared with the previous page's path only, in the form the page gives it, because path
      // may have been changed by NewOutputPath or XlsPath. Pages going to A, A, B, A make three
      // workbooks.
      if (!book || page.PrintToFilePath != source) {
        // Must come before path, rowHeight and labelsDrawn change, as saveWorkbook and addOldest
        // still read them for the old workbook.
        if (book) saveWorkbook();
        source = page.PrintToFilePath;
        path = NewOutputPath(job, source, savedFilePathList, false);
        if (path.isEmpty()) throw TException(QStringLiteral("No output file is named for Excel."));
        if (!IsXlsxPath(path)) path = XlsPath(path);
        rowHeight = RowHeight(ps->DrawParams);
        const QString sheetName = GetLangConst(QStringLiteral("cMsg237"));
        if (IsXlsxPath(path))
          book = std::make_unique<TXlsxPictureBook>(sheetName, ps->OrientationIsLandscape(),
                                                    rowHeight);
        else
          book =
              std::make_unique<TXlsPictureBook>(sheetName, ps->OrientationIsLandscape(), rowHeight);
        labelsDrawn = 0;
      }
      const QString caption = TPrintObject::GetSaveAsFileMessage(QStringLiteral("Excel:")) +
                              QStringLiteral("\n\r") + path;
      progress.ShowPage(caption, QStringLiteral("\r\n"), index, begun, caption);
      if (ProgressCancelRequested()) {
        cancelled = true;
        errorText = ExportCancelText(QStringLiteral("Excel"));
        // A cancel discards the open workbook with its pending pictures; workbooks saved earlier
        // stay in the list.
        work.Drop();
        book.reset();
        break;
      }

      // Opaque: the PNG then has no alpha channel to carry.
      auto picture = std::make_shared<TPagePicture>();
      // A page printed again (a copy) waits for its earlier drawing: its labels are shared.
      while (work.Holds(index)) addOldest();
      const QString drawError =
          PreparePagePicture(job, index, labelsDrawn, *picture, QImage::Format_RGB32);
      if (!drawError.isEmpty()) throw TException(drawError);
      while (work.Full()) addOldest();
      // The task captures only its own picture and the page index, nothing of the job or the book.
      // An encoding error travels back in the result and is raised by addOldest on the job's
      // thread.
      work.Begin(
          [picture, index] {
            picture->Paint();
            TEncodedPicture encoded;
            encoded.Page = index;
            encoded.Pixels = picture->Image.size();
            encoded.Scale = picture->Scale;
            encoded.Error = TPngEncoder().Encode(picture->Image, encoded.Png);
            return encoded;
          },
          index);
    }
    if (book && !cancelled) {
      saveWorkbook();
      SetLastPrintDateTimeNow();
    }
  } catch (...) {
    errorText = CurrentExceptionMessage();
  }
  work.Drop();
  book.reset();
  // The text of an exception or a cancel outranks a failed save, and of several failed saves the
  // last one is reported. A cancel is returned to the caller but not registered as an error.
  if (errorText.isEmpty()) errorText = saveError;
  if (!errorText.isEmpty() && !cancelled)
    RegisterUsage(QStringLiteral("printToXLS::error::error=") + errorText);
  return errorText;
}

}  // namespace kp
