// What the printer and file outputs of a print job share: the template and settings of a page,
// the log level, temporary file names, the document information of written files and the
// progress window of one output run.
#pragma once

#include "foundation/Result.h"
#include "print/job/PreparedPage.h"

#include <QImage>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace kp {

class TDataRec;
class IOutputJob;
class TDesign;
class TFieldProps;
class TPrintObject;
struct TPrintJobResult;
class TPrintPage;
class TPrintSettings;
class TVisualLabel;

// The program's name in document names and document information.
inline const QString kProgramDisplayName = QStringLiteral("Kestrelpad");

// The template of a page (the source of its first label), and that template's print
// settings; none for a page without labels.
TVisualLabel* PageTemplate(const TPrintPage& page);
TPrintSettings* PageSettings(const TPrintPage& page);

// Whether the logged-on user may print (all rights, or the print right). When not, the silent
// insufficient-rights report (logged) fills the refusal.
bool CurrentUserMayPrint(TResult& refusal);

// Runs one script of every design that the job's templates print (the design's script that
// `script` reads; `scriptName` names it in the log) through the script host, logging each run at
// the debug level and each error. After printing, the job's result goes to the script. Calls
// onError with each error text.
void RunDesignPrintScripts(TPrintObject& job, const QString& scriptName,
                           QString (TDesign::*script)() const,
                           const TPrintJobResult* printJobResult,
                           const std::function<void(const QString&)>& onError = {});
// A path in the system's temporary folder that no file has, ending in the extension (with its
// dot); each call gives another.
QString NewTemporaryFileName(const QString& extension);
// The running program's version number: the settings', else the program file's.
int CurrentProgramVersion();
// The record's value of the field as text; empty without a record, a field or a value.
QString FieldText(const TDataRec* record, const TFieldProps* field);
// The folder of a path written with either separator, with its separator; empty for a bare
// file name.
QString FolderOf(const QString& path);
// The program user's name, and "Kestrelpad" with the program's version (major.minor).
QString ProgramUserName();
QString CreatorText();
void SetLastPrintDateTimeNow();

// The threads that paint the pictures of an output: the user's setting, or one per core.
int PictureThreadCount();
// The threads for a job of that many pages: the count chosen in the settings, or else no more
// than one thread for each pagesPerThread pages (at least one), up to PictureThreadCount().
int PictureThreadCountFor(int pages, int pagesPerThread);

// Begins the picture of a page on the job's thread: the page's labels prepared for the image
// (made, not cleared) at scale, moved by the offsets. A page that only the job's thread can
// draw is drawn at once, on the background; then none is given.
std::unique_ptr<TPreparedPage> PreparePagePicture(IOutputJob& job, int pageIndex, int& labelsDrawn,
                                                  QImage& image, const QColor& background,
                                                  float scale, float offsetX, float offsetY);
// Clears the image with the background and paints the prepared page on it; any thread.
void PaintPagePicture(QImage& image, const QColor& background, const TPreparedPage& page);

// The pictures of the PDF and Excel outputs: a page's printable area less its margins, W × H
// points (each truncated, plus one), drawn white at scale (picture resolution over the 72-dpi
// metrics) into W × scale by H × scale pixels (rounded).
struct TPagePicture {
  QImage Image;
  int WidthPt = 0;
  int HeightPt = 0;
  double Scale = 1;
  std::unique_ptr<TPreparedPage> Prepared;  // none once painted

  // Paints the prepared page, when not yet painted; any thread.
  void Paint();
};
// The picture made (of that format) and prepared on the job's thread, to be painted later.
// Error text: cMsg483 when the picture is too large to be made.
QString PreparePagePicture(IOutputJob& job, int pageIndex, int& labelsDrawn, TPagePicture& picture,
                           QImage::Format format = QImage::Format_ARGB32);
// Prepared and painted at once. Error text as above.
QString DrawPagePicture(IOutputJob& job, int pageIndex, int& labelsDrawn, TPagePicture& picture);

// The path a new output file of a page gets: the page's own, unless an earlier file of the run
// took it; then the job's next free variant (numbered "[n]" for images, "{n}" otherwise).
QString NewOutputPath(const IOutputJob& job, const QString& pagePath,
                      const QStringList& savedFilePathList, bool isImage);

// cMsg238 with the save message of the output kind: "... (Save labels as PDF).".
QString ExportCancelText(const QString& kind);

// The shared progress window of one output run, opened only when enabled and closed with the
// object: a caption, then per page the caption, a line break, "#" page number and
// " (begun/count)".
class TOutputProgress {
 public:
  TOutputProgress(bool enabled, const QString& caption, int pageCount);
  TOutputProgress(const TOutputProgress&) = delete;
  TOutputProgress& operator=(const TOutputProgress&) = delete;
  ~TOutputProgress();

  // Shows the page; a window the user closed is opened again with reopenCaption.
  void ShowPage(const QString& caption, const QString& lineBreak, int pageIndex, int pagesBegun,
                const QString& reopenCaption);

 private:
  void Open(const QString& caption);

  const bool fEnabled;
  const int fPageCount;
};

}  // namespace kp
