// A print job: what is printed (one label with every design that prints, one set of print
// records, the templates taken for them with their print settings, the counters) and the pages
// of placed label copies that page filling lays out; the print-settings problems it found. Page
// filling, drawing, printing and the job file are classes of their own that work on the job.
#pragma once

#include "foundation/Conversions.h"
#include "foundation/JsonHelpers.h"
#include "foundation/Result.h"
#include "foundation/UserInteraction.h"
#include "print/job/Counter.h"
#include "print/job/PrintJobFile.h"
#include "print/job/PrintPage.h"
#include "print/job/PrintResult.h"
#include "print/settings/ErrorUnitStorage.h"
#include "render/RenderTypes.h"

#include <QList>
#include <QRectF>
#include <QSet>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <utility>
#include <vector>

class QPainter;

namespace Poppler {
class Document;
}

namespace kp {

class IOpenOutputFile;

// A location and its template key (TPrintObject::GetTemplateIDForPrintEngine).
struct TLocationKeyMemo {
  bool Made = false;
  QString Location;
  QString Key;
};
class IPrintSpooler;
class TAPIPrintOptions;
class TDataRec;
class TDataRecords;
class TFieldProps;
class TPrintDataBatches;
struct TMasterLabelText;
class TVisualDesign;
class TVisualLabel;
enum TAPIPrinterType : std::uint8_t;

class TPrintObject {
 public:
  // The records and the label stay the caller's; with no records the job makes an empty list
  // of its own.
  TPrintObject(TDataRecords* printData, TVisualLabel* readyLabelTemplate);
  TPrintObject(TDataRecords* printData, TVisualLabel* readyLabelTemplate,
               std::unique_ptr<Poppler::Document> externalPdf);
  // The job takes the records or the label over and frees them with itself.
  void TakeOverPrintData(std::unique_ptr<TDataRecords> printData);
  void TakeOverReadyLabelTemplate(std::unique_ptr<TVisualLabel> label);
  TPrintObject(const TPrintObject&) = delete;
  TPrintObject& operator=(const TPrintObject&) = delete;
  ~TPrintObject();

  // The job's templates: one label copy per group of designs that print together, taken from
  // the template cache under the program-wide critical section. Error text.
  QString FillPrintTemplates();
  void FillAllPrintSettingsPageFormats();
  // Lays the labels on pages (TPageFiller).
  TResult FillPrintPages(bool setTemplatePrinter, bool dontAbortOnFormulaErrors, int copiesPerLabel,
                         const std::vector<int>* copiesPerSerialNumberList, bool isPreview,
                         const QString& previewSelectedPrinterName = QString(),
                         TVisualLabel* previewSelectedLabel = nullptr);

  bool AnyPrintSettingsErrors() const;
  bool AnyPrintSettingsErrorsOrWarnings() const;
  // With genNewIfExists, a path that a page uses already becomes "name{n}.ext" (n from 2;
  // "[n]" for a print copy), the first that no page uses and the exclude list lacks.
  QString GetUniqueSaveToFilePathForPage(const QString& originSaveToFilePath, bool genNewIfExists,
                                         const QStringList* excludeList, bool isItAPrintCopy) const;
  // The path with "{n}" ("[n]" for a print copy) before its extension.
  static QString NumberedPath(const QString& path, int n, bool isItAPrintCopy);
  static QString GetSaveAsFileMessage(const QString& fileType);
  // The key that tells the job's templates apart: the whole location (folder macros expanded,
  // the path cleaned), then the printer and the output file that the record names for the
  // design. Compared ignoring case. A memo keeps the last location's key for the next call: the
  // records of a job mostly name one.
  static QString GetTemplateIDForPrintEngine(const TVisualLabel* visualLabel, const TDataRec* DR,
                                             const QString& location, int designIndex,
                                             TLocationKeyMemo* memo = nullptr);
  QString GetFillingPrintPagesErrors() const;
  QString GetPrintSettingsErrorsAsText() const;
  TErrorUnitType GetPrintSettingsMaxErrorType() const;
  int GetCopiesPerLabel() const { return ApplyCopiesPerLabel && Copies > 1 ? Copies : 1; }
  int CopiesPerLabel() const { return GetCopiesPerLabel(); }

  // The job as a print job file (TPrintJobFile, which says what each does).
  static constexpr const char* kOldPrintJobFormat = TPrintJobFile::kOldPrintJobFormat;
  QString ToJSON(Json& json) const { return TPrintJobFile::ToJSON(*this, json); }
  QString ToJSON() const;  // compact, one line; raises as the other
  QString SaveToFile(const QString& fileName) const {
    return TPrintJobFile::SaveToFile(*this, fileName);
  }
  QString FromJSON(const Json& json) { return TPrintJobFile::FromJSON(*this, json); }
  QString FromJSON(const QString& jsonData) { return TPrintJobFile::FromJSON(*this, jsonData); }
  QString LoadFromFile(const QString& fileName) {
    return TPrintJobFile::LoadFromFile(*this, fileName);
  }

  // Prints the filled job (TPrintJobRunner): checks the user's right and the printers, splits
  // the pages by the kind of printer of their template (the printers, or the PDF, Excel and
  // image outputs), names the output files, repeats pages for copies, runs each kind's output,
  // the after-print event and scripts, and records the job in the print history. The pages
  // stay as page filling left them, so the job can print again. Dialogs (the save dialog, the
  // folder picker) go to parentWindow through the user-interaction seam.
  TPrintResult Print(TWindowHandle parentWindow = 0);
  // The pages through the output of the print kind (TPrintJobRunner::PrintPagesTo).
  QString PrintPagesTo(TAPIPrinterType kind, const QList<int>& pageNumberList,
                       QStringList& savedFilePathList);
  // One page of placed labels on any surface (TPageDrawer::DrawPage; the background colour is
  // not used).
  void DrawPage(QPainter& graphics, bool isPreview, int page, int& printedLabelsCount, float scale,
                float offsetX, float offsetY, TColor backColor, bool isDrawImagesAsGDI,
                bool showNonPrintedArea, bool showMargins);

  // A job holds this many pages at most: page filling stops before a record that does not fit
  // whole (one larger than a job is cut) and leaves the rest to a next filling of the job, one
  // that ContinuesEarlierJob.
  static constexpr int kMaxPagesPerJob = 9999;
  // Set by page filling: the records that this and the earlier fillings did not place (0 when
  // all are placed), and those that were larger than a job and printed only in part.
  int RecordsLeft = 0;
  int RecordsCut = 0;
  // Page filling places only what earlier fillings left; cleared, every filling starts anew.
  bool ContinuesEarlierJob = false;
  // The job's outputs may leave their last file open for the next job (see IOutputJob).
  bool GoesOnInNextJob = false;
  std::unique_ptr<IOpenOutputFile> OpenOutputFile;
  // The records that fillings placed, with their templates.
  std::set<std::pair<const void*, const void*>> PlacedRecords;

  std::vector<std::unique_ptr<TVisualLabel>> PrintTemplates;
  // The templates that FillPrintTemplates copied from an unchanged master of the template cache,
  // with the master's text: the print history's job copy takes that text for a template that
  // neither it nor its master changed since.
  std::vector<std::pair<const TVisualLabel*, std::shared_ptr<TMasterLabelText>>> CopiedFromMasters;
  std::vector<std::unique_ptr<TPrintPage>> PrintPages;
  TCounterPool CounterPool;
  TDataRecords* PrintData = nullptr;
  // The rest of the print data, read a batch at a time as pages are filled: PrintData holds the
  // current batch only. Page filling reads it all at once when the job needs every record.
  std::shared_ptr<TPrintDataBatches> PrintDataBatches;
  // The print data's records in all: those of PrintData and those still to be read.
  int TotalRecordCount() const;
  // Appends the next batch of records to PrintData, prepared as FillPrintTemplates prepares
  // the records it is given. Error text.
  QString ReadNextRecords();
  // Reads the records still to be read into PrintData and lets the batches go. Error text.
  QString ReadAllRecords();
  TVisualLabel* ReadyLabelTemplate = nullptr;
  // The text of the cached master that ReadyLabelTemplate was copied from, when it was: a copy
  // that is still unchanged leaves the master's text to the master that the cache makes of it.
  std::shared_ptr<TMasterLabelText> ReadyLabelMasterText;
  QString APIOutputFile;
  // The files that earlier jobs of the same print operation wrote: a page whose path is among
  // them gets the next free name, as one whose path this job wrote already does.
  QStringList EarlierOutputFiles;
  // The paths that pages of the earlier jobs of a print past the page limit of one job took:
  // the names of this job's pages go on from them.
  QSet<QString> EarlierPagePaths;
  // Run once by the next fill, when it has settled the first template's print settings (its
  // printer, resolution and page) and before it places a label; taken by that fill.
  std::function<void()> SettingsSettled;
  std::unique_ptr<Poppler::Document> ExternalPdf;
  QString ExternalPdfFileName;  // the file the document was opened from, when one
  QString APIPDFFileBase64;
  bool IsPrintJob = false;
  int TotalLabels = 0;
  bool IsPrintingOfPagesRange = false;
  int FirstPage = 1;
  int LastPage = 9999;
  int Copies = 1;
  bool Collate = false;
  bool ApplyCopiesPerLabel = false;
  QString CurrentLabelLocationOld;
  bool NowPrinting = false;
  bool CancelDrawPage = false;
  bool CancelFillingPrintPages = false;
  bool EnableUI = true;
  QString APIPrinter;
  std::unique_ptr<TAPIPrintOptions> APIPrintOptions;
  std::unique_ptr<TFieldProps> GroupingField;
  bool GroupByLabelTemplate = true;
  bool PrintSelectedDesignOnly = false;
  TOnAfterPrint OnAfterPrint;
  bool SimulatePrint = false;
  bool ReturnPrintResult = false;
  bool IgnoreNonPrintJobError = false;
  IPrintSpooler* Spooler = nullptr;  // not owned; none: the CUPS spooler

 private:
  QString AddTemplatesForLocation(const QString& location, const TDataRec* DR);
  void SetTemplatePrinter(TVisualLabel& copy, const TDataRec* DR);
  QString FillPdfTemplate();

  std::unique_ptr<TDataRecords> ownPrintData_;
  QString batchLocation_;  // what FillPrintTemplates set as the label of the batches' records   //
                           // PrintData when the job owns it
  std::unique_ptr<TVisualLabel> ownReadyLabel_;  // ReadyLabelTemplate when the job owns it
};

// The print-job templates that a label carries in an older print-job form (print data kept
// with the label) are printed as they are.
bool HasOldPrintJobData(const TVisualLabel* label);

}  // namespace kp
