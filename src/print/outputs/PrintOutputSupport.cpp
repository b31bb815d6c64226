/*
 * Gives the outputs their common steps around a print job: checking the print right, running the
 * designs' scripts, naming files, making page pictures and showing progress. A picture passes
 * through two stages. PreparePagePicture sizes the image and has the job prepare the page on the
 * job's own thread; TPagePicture::Paint then fills and paints it, on whatever thread suits. A page
 * the job cannot prepare is drawn within the first stage, and the empty Prepared pointer tells
 * Paint that nothing is left to do. The current user and the settings may be null, and the
 * functions here carry on without them.
 */
#include "print/outputs/PrintOutputSupport.h"

#include "foundation/ContentType.h"
#include "foundation/Conversions.h"
#include "foundation/LangConst.h"
#include "foundation/LogSaver.h"
#include "foundation/UserInteraction.h"
#include "model/data/DataRec.h"
#include "model/settings/AppSettings.h"
#include "model/users/AccessRights.h"
#include "print/job/PrintObject.h"
#include "print/outputs/OutputJob.h"
#include "print/settings/PrintSettings.h"
#include "render/GraphicsHelpers.h"
#include "render/VisualLabel.h"
#include "scripting/content/ScriptHost.h"
#include "template/Design.h"
#include "template/LabelFileReader.h"

#include <QDir>
#include <QPainter>
#include <QThread>
#include <QUuid>

#include <algorithm>
#include <cmath>

namespace kp {

// The first label stands for the whole page, so the settings found through it are applied to the
// page's other labels too.
TVisualLabel* PageTemplate(const TPrintPage& page) {
  if (page.Labels.empty()) return nullptr;
  return page.Labels.front().Source();
}

TPrintSettings* PageSettings(const TPrintPage& page) {
  TVisualLabel* source = PageTemplate(page);
  return source ? &GetPrintSettingsForPrint(*source) : nullptr;
}

bool CurrentUserMayPrint(TResult& refusal) {
  // Cleared first, so that a result reused from an earlier check holds no old refusal when the
  // user may print.
  refusal.CLear();
  const TUser* user = CurrentUser();
  if (user && (user->HasRole(urAllRights) || user->HasRole(urPrint))) return true;
  ReportInsufficientRights(true, refusal, user);
  return false;
}

// One failing script does not stop the others: its error goes to onError and the log, and the loop
// moves on to the next design.
void RunDesignPrintScripts(TPrintObject& job, const QString& scriptName,
                           QString (TDesign::*script)() const,
                           const TPrintJobResult* printJobResult,
                           const std::function<void(const QString&)>& onError) {
  const bool debug = IsDebugLogLevel();
  for (const auto& t : job.PrintTemplates) {
    for (const int d : t->ActualDesignIndexesToPrint) {
      // An index outside the template's designs is skipped, since Items(d) is dereferenced right
      // below.
      if (d < 0 || d >= t->VisualDesigns->Count()) continue;
      const TDesign& design = *t->VisualDesigns->Items(d)->Source;
      const QString text = (design.*script)();
      // A text with nothing but its content type marker counts as no script. The host still gets
      // the full text, and the type is read from it.
      if (StripContentTypeMarker(text).trimmed().isEmpty()) continue;
      const QString location = u'"' + t->Location() + u'"';
      if (debug)
        AddToLog(QStringLiteral("Run %1. Label location %2; Design \"%3\"")
                     .arg(scriptName, location, design.Name()),
                 lmtInfo);
      TScriptRunResult run;
      // A missing host becomes the run's error text, so it is reported in the same way as a script
      // that failed.
      if (IContentScriptHost* host = ContentScriptHost()) {
        TPrintJobScriptRun request;
        request.Type = GetContentTypeOfText(text);
        request.Script = text;
        request.Caller = t.get();
        request.PrintData = job.PrintData;
        request.PrintPages = &job.PrintPages;
        request.PrintJobResult = printJobResult;
        run = host->EvaluateForPrintJob(request);
      } else {
        run.ErrorText = QStringLiteral("No script host is registered.");
      }
      if (!run.ErrorText.isEmpty()) {
        // The callback is optional, and calling an empty std::function would throw.
        if (onError) onError(run.ErrorText);
        AddToLog(QStringLiteral("Error running %1. Label location %2. Error \"%3\".")
                     .arg(scriptName, location, run.ErrorText),
                 lmtInfo);
      }
      if (debug)
        AddToLog(QStringLiteral("End of %1. Label location %2. Result \"%3\"")
                     .arg(scriptName, location, run.WriteResult),
                 lmtInfo);
    }
  }
}

int CurrentProgramVersion() {
  const TAppSettings* settings = AppSettings();
  return settings && settings->ProgramVersion > 0 ? settings->ProgramVersion
                                                  : ProgramVersionNumber();
}

QString FieldText(const TDataRec* record, const TFieldProps* field) {
  if (record == nullptr || field == nullptr || !record->IsValFilled(field)) return {};
  return record->GetValue(field).toString();
}

QString FolderOf(const QString& path) {
  // lastIndexOf gives -1 for a missing separator, so a bare name yields left(0). For "C:\a/b.pdf"
  // the separators are at 4 and 2, and left(5) gives "C:\a/".
  return path.left(std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\')) + 1);
}

QString NewTemporaryFileName(const QString& extension) {
  // The name is unique through its UUID; no file is created or reserved here.
  return QDir::temp().filePath(QStringLiteral("kp-") +
                               QUuid::createUuid().toString(QUuid::WithoutBraces) + extension);
}

QString ProgramUserName() {
  const TUser* user = CurrentUser();
  return user ? user->Name() : QString();
}

QString CreatorText() {
  const TAppSettings* settings = AppSettings();
  // Without a positive version in the settings the text is the bare program name; unlike
  // CurrentProgramVersion, it does not fall back to the program file's version.
  const int version = settings ? settings->ProgramVersion : 0;
  return kProgramDisplayName + (version > 0 ? VersionToText(version, true) : QString());
}

void SetLastPrintDateTimeNow() {
  if (TUserSettings* user = CurrentUserSettings()) user->LastPrintDateTime = NowDateTime();
}

int PictureThreadCount() {
  const TUserSettings* user = CurrentUserSettings();
  const int chosen = user ? user->PicturePrintThreads : 0;
  return chosen > 0 ? chosen : std::max(QThread::idealThreadCount(), 1);
}

int PictureThreadCountFor(int pages, int pagesPerThread) {
  const TUserSettings* user = CurrentUserSettings();
  // A count chosen by the user is returned as it is, even when the job has fewer pages than
  // threads.
  if (user && user->PicturePrintThreads > 0) return user->PicturePrintThreads;
  const int per = std::max(pagesPerThread, 1);
  // Division rounded up: 10 pages at 4 per thread give (10 + 3) / 4 = 3 threads. Raising both
  // values to at least 1 prevents a division by zero.
  const int wanted = (std::max(pages, 1) + per - 1) / per;
  return std::clamp(wanted, 1, PictureThreadCount());
}

std::unique_ptr<TPreparedPage> PreparePagePicture(IOutputJob& job, int pageIndex, int& labelsDrawn,
                                                  QImage& image, const QColor& background,
                                                  float scale, float offsetX, float offsetY) {
  // The image's resolution goes to the job here, so it must be set on the image before this call.
  std::unique_ptr<TPreparedPage> prepared =
      job.PreparePage(pageIndex, labelsDrawn, scale, offsetX, offsetY, false,
                      QPointF(image.logicalDpiX(), image.logicalDpiY()));
  if (prepared) return prepared;
  image.fill(background);
  QPainter painter(&image);
  SetupGraphicsQuality(painter, false);
  job.DrawPage(painter, pageIndex, labelsDrawn, scale, offsetX, offsetY, false);
  return nullptr;
}

void PaintPagePicture(QImage& image, const QColor& background, const TPreparedPage& page) {
  // A newly made QImage has uninitialised pixels, so the fill must come before any drawing.
  image.fill(background);
  QPainter painter(&image);
  SetupGraphicsQuality(painter, false);
  page.Paint(painter);
}

void TPagePicture::Paint() {
  if (!Prepared) return;
  PaintPagePicture(Image, Qt::white, *Prepared);
  // Letting the page go frees what was prepared and turns a second Paint into a no-op.
  Prepared.reset();
}

QString PreparePagePicture(IOutputJob& job, int pageIndex, int& labelsDrawn, TPagePicture& picture,
                           QImage::Format format) {
  const TPrintSettings* ps = PageSettings(job.Page(pageIndex));
  if (ps == nullptr) return QStringLiteral("The page has no labels.");
  const TDrawParams& p = ps->DrawParams;
  // A picture resolution of 300 over a DpiX of 72 gives a scale of about 4.17. A zero on either
  // side ends as scale 1.
  picture.Scale = p.DpiX > 0 ? double(ps->SaveAsImages_DPI) / p.DpiX : 1;
  if (picture.Scale <= 0) picture.Scale = 1;
  // Truncating and adding one keeps a fractional last point: 600.5 less margins of 10 and 10 is
  // 580.5, which becomes 581.
  picture.WidthPt = static_cast<int>(p.PrintableWidth - p.MarginsPx.Right - p.MarginsPx.Left) + 1;
  picture.HeightPt = static_cast<int>(p.PrintableHeight - p.MarginsPx.Bottom - p.MarginsPx.Top) + 1;
  // Kept as doubles so that the size check below cannot overflow: 23170 × 23170 pixels at 4 bytes
  // pass, 23171 × 23171 do not. An area below one pixel gets the same error text.
  const double width = std::nearbyint(picture.WidthPt * picture.Scale);
  const double height = std::nearbyint(picture.HeightPt * picture.Scale);
  const QString tooLarge = GetLangConst(QStringLiteral("cMsg483"));
  // QImage holds at most 2^31 bytes.
  if (width < 1 || height < 1 || width * height * 4 >= 2147483647.0) return tooLarge;
  picture.Image = QImage(static_cast<int>(width), static_cast<int>(height), format);
  if (picture.Image.isNull()) return tooLarge;
  // The picture's own resolution, so that labels are laid out at the pixels they get.
  const int dotsPerMeter = static_cast<int>(std::lround(ps->SaveAsImages_DPI / 0.0254));
  // For 300 dpi this is 300 / 0.0254, rounded to 11811. It has to be set before the page is
  // prepared, because preparing reads the image's logical resolution.
  if (dotsPerMeter > 0) {
    picture.Image.setDotsPerMeterX(dotsPerMeter);
    picture.Image.setDotsPerMeterY(dotsPerMeter);
  }
  // The negative margins shift the page so that the area inside them starts at the image's corner.
  // A null result here is still a success: the page is then already drawn.
  picture.Prepared =
      PreparePagePicture(job, pageIndex, labelsDrawn, picture.Image, Qt::white,
                         static_cast<float>(picture.Scale), -p.MarginsPx.Left, -p.MarginsPx.Top);
  return {};
}

QString DrawPagePicture(IOutputJob& job, int pageIndex, int& labelsDrawn, TPagePicture& picture) {
  const QString error = PreparePagePicture(job, pageIndex, labelsDrawn, picture);
  if (error.isEmpty()) picture.Paint();
  return error;
}

QString NewOutputPath(const IOutputJob& job, const QString& pagePath,
                      const QStringList& savedFilePathList, bool isImage) {
  // Only files saved in this run count; one that is already on disk does not change the name.
  if (!savedFilePathList.contains(pagePath)) return pagePath;
  return job.UniqueOutputPath(pagePath, savedFilePathList, isImage);
}

QString ExportCancelText(const QString& kind) {
  return GetLangConst(QStringLiteral("cMsg238")) + QStringLiteral(" (") +
         TPrintObject::GetSaveAsFileMessage(kind) + QStringLiteral(").");
}

TOutputProgress::TOutputProgress(bool enabled, const QString& caption, int pageCount)
    : fEnabled(enabled), fPageCount(pageCount) {
  if (fEnabled) Open(caption);
}

TOutputProgress::~TOutputProgress() {
  if (fEnabled) Progress::CloseForm();
}

void TOutputProgress::Open(const QString& caption) {
  Progress::Execute(QString(), caption, true, -1);
  Progress::SetMaxMinPos(fPageCount, 0, true);
}

void TOutputProgress::ShowPage(const QString& caption, const QString& lineBreak, int pageIndex,
                               int pagesBegun, const QString& reopenCaption) {
  if (!fEnabled) return;
  // Page index 4 with 2 of 10 pages begun shows "#5 (2/10)". A reopened window shows reopenCaption
  // until the next page.
  if (Progress::IsFormShowing())
    Progress::SetCaption(caption + lineBreak + u'#' + QString::number(pageIndex + 1) +
                         QStringLiteral(" (") + QString::number(pagesBegun) + u'/' +
                         QString::number(fPageCount) + u')');
  else
    Open(reopenCaption);
  // Set after both branches, so that a reopened window, whose position starts at 0, catches up at
  // once.
  Progress::SetPos(pagesBegun + 1);
}

}  // namespace kp
