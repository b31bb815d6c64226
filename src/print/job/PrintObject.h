// A print job: one label with every design that prints, one set of print records and one
// printing run, laid out on pages of placed label copies; the templates the job prints, its
// counters, and the print-settings problems it found.
#pragma once

#include "foundation/Conversions.h"
#include "foundation/JsonHelpers.h"
#include "foundation/Result.h"
#include "foundation/UserInteraction.h"
#include "print/job/Counter.h"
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
class IPrintSpooler;
class TAPIPrintOptions;
class TDataRec;
class TDataRecords;
class TFieldProps;
class TPreparedPage;
class TVisualDesign;
class TVisualLabel;
enum TAPIPrinterType : std::uint8_t;

// Called after printing with the print data and what the output did.
using TOnAfterPrint =
    std::function<void(TDataRecords* printData, const TPrintJobResult& printJobResult)>;

// A label placed on a page: the template, design and record it shows. The label copy that
// draws it is made when first asked for (through ->, * or get()); Release lets the copy go after
// drawing and keeps what its elements showed, so that a page's labels need not all be held.
// A label placed ready (a print job file's) is kept as it is.
class TPlacedLabel {
 public:
  TPlacedLabel() = default;
  TPlacedLabel(std::unique_ptr<TVisualLabel> ready);  // NOLINT: a ready label is placed as is
  TPlacedLabel(TVisualLabel* source, int designIndex, std::unique_ptr<TDataRec> record,
               int indexInPrintData, int printedCount);
  TPlacedLabel(TPlacedLabel&&) noexcept;
  TPlacedLabel& operator=(TPlacedLabel&&) noexcept;
  ~TPlacedLabel();

  TVisualLabel* get() const;
  // The copy when it is made (or the ready label); null otherwise.
  TVisualLabel* Made() const { return fLabel.get(); }
  TVisualLabel* operator->() const { return get(); }
  TVisualLabel& operator*() const { return *get(); }

  // Without making the copy: the template, the design, the record with the job's counting
  // values, and the design's printed count when the label was placed.
  TVisualLabel* Source() const;
  int DesignIndex() const;
  TDataRec* Record() const;
  int PrintedCount() const;
  // The template's visual design that the label shows (a ready label's own without a template).
  TVisualDesign* SourceDesign() const;
  // Drops the copy of a label placed by page filling, keeping the elements' shown values.
  void Release();
  // What the elements showed when the copy was let go; null before.
  const Json* ShownElements() const { return fShown.get(); }

 private:
  mutable std::unique_ptr<TVisualLabel> fLabel;
  TVisualLabel* fSource = nullptr;
  int fDesignIndex = 0;
  mutable std::unique_ptr<TDataRec> fRecord;  // while the copy is not made
  int fIndexInPrintData = -1;
  int fPrintedCount = 0;
  bool fLazy = false;
  std::unique_ptr<Json> fShown;
};

// What the elements of the label's design show, as a print job file keeps it.
Json ShownElementsToJSON(const TVisualLabel& label);

class TPrintPage {
 public:
  TPrintPage();
  TPrintPage(const TPrintPage&) = delete;
  TPrintPage& operator=(const TPrintPage&) = delete;
  ~TPrintPage();

  // A copy of the label for the design and record, placed next on the page: it shows the
  // record and remembers the template it came from. A valid design takes the template's
  // printed count and joins the designs the template actually prints.
  TPlacedLabel& AddToLabelsAsCopy(TVisualLabel* visualLabel, int designIndex,
                                  const TDataRec* dynamicData, int indexInPrintData);
  // The rectangle of a position, in device pixels. A page of a print job file is corrected for
  // the printer the job prints on now: its physical offsets, and its resolution against the
  // file's.
  QRectF GetCoordinate(int index) const;
  void SetCoordinate(int index, const QRectF& value);
  // The rectangle as stored, without the correction of a print job file's page.
  QRectF StoredCoordinate(int index) const { return fCoordinates.at(std::size_t(index)); }
  void AddCoordinate(const QRectF& value) { fCoordinates.push_back(value); }
  void TrimCoordinates(int count) { fCoordinates.resize(std::size_t(std::max(count, 0))); }
  int CoordinateCount() const { return static_cast<int>(fCoordinates.size()); }
  int LabelCount() const { return static_cast<int>(Labels.size()); }

  // The placed labels in placing order.
  std::vector<TPlacedLabel> Labels;
  QString GroupingFieldValue;
  QString PrintToFilePath;

 private:
  // The skipped positions at the start of the job's first page, one per label, then the empty
  // positions that complete the page.
  std::vector<QRectF> fCoordinates;
};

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
  // Lays the labels on pages (see PrintPages.cpp).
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
  // design. Compared ignoring case.
  static QString GetTemplateIDForPrintEngine(const TVisualLabel* visualLabel, const TDataRec* DR,
                                             const QString& location, int designIndex);
  QString GetFillingPrintPagesErrors() const;
  QString GetPrintSettingsErrorsAsText() const;
  TErrorUnitType GetPrintSettingsMaxErrorType() const;
  int GetCopiesPerLabel() const { return ApplyCopiesPerLabel && Copies > 1 ? Copies : 1; }
  int CopiesPerLabel() const { return GetCopiesPerLabel(); }

  // Print job files (".kpjb", JSON): the templates with their print settings and resolution,
  // the pages with the values their labels showed and the label rectangles measured from the
  // sheet corner, the page range and copies. A read job is a print job (IsPrintJob): its
  // labels show the stored values. The readers append to the lists of a new job.
  static constexpr const char* kOldPrintJobFormat = "<OldPrintJobFormat>";
  // Adds the job's keys to the object; the result is always empty. Raises as
  // TLabelTemplate::ToJSON does.
  QString ToJSON(Json& json) const;
  QString ToJSON() const;  // compact, one line; raises as above
  // One line of compact JSON, UTF-8 with a byte-order mark and CR LF, written through a
  // temporary file renamed into place; the name is used as it is. Error text.
  QString SaveToFile(const QString& fileName) const;
  // Error text "Error reading print object: ...", or kOldPrintJobFormat for a label file of
  // the older form (nothing read then). What was read before a failure stays in the job.
  QString FromJSON(const Json& json);
  QString FromJSON(const QString& jsonData);
  // The name with its folder macros expanded. Error text.
  QString LoadFromFile(const QString& fileName);

  // Prints the filled job (PrintJobRun.cpp): checks the user's right and the printers, splits
  // the pages by the kind of printer of their template (the printers, or the PDF, Excel and
  // image outputs), names the output files, repeats pages for copies, runs each kind's output,
  // the after-print event and scripts, and records the job in the print history. The pages
  // stay as page filling left them, so the job can print again. Dialogs (the save dialog, the
  // folder picker) go to parentWindow through the user-interaction seam.
  TPrintResult Print(TWindowHandle parentWindow = 0);

  // The pages (indexes into PrintPages in output order) through the output of the print kind
  // (PrintOutputs.h); the files it finishes are appended to savedFilePathList in the order they
  // were finished. Error text, empty on success; a kind without an output prints nothing.
  QString PrintPagesTo(TAPIPrinterType kind, const QList<int>& pageNumberList,
                       QStringList& savedFilePathList);
  // One page of placed labels on any surface (DrawPage.cpp), in device pixels of the page's
  // metrics times scale, moved by the offsets; a preview also draws the empty cells of a fixed
  // layout and the guides of the margins and the printable area. Raises the count per cell drawn
  // when not a preview.
  void DrawPage(QPainter& graphics, bool isPreview, int page, int& printedLabelsCount, float scale,
                float offsetX, float offsetY, TColor backColor, bool isDrawImagesAsGDI,
                bool showNonPrintedArea, bool showMargins);
  // DrawPage's work for an output less the painting, on the job's thread: the page's labels
  // prepared for a surface of that resolution, and their cells. Raises the count as DrawPage
  // does. None for a page that only DrawPage can draw (the pages of an external PDF).
  std::unique_ptr<TPreparedPage> PreparePage(int page, int& printedLabelsCount, float scale,
                                             float offsetX, float offsetY, bool isDrawImagesAsGDI,
                                             const TDpi& surfaceDpi);
  // A printed page's labels give their copies up (see TPlacedLabel::Release); on the job's
  // thread, once the page is drawn.
  void ReleasePageLabels(int page);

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
  std::vector<std::unique_ptr<TPrintPage>> PrintPages;
  TCounterPool CounterPool;
  TDataRecords* PrintData = nullptr;
  TVisualLabel* ReadyLabelTemplate = nullptr;
  QString APIOutputFile;
  // The files that earlier jobs of the same print operation wrote: a page whose path is among
  // them gets the next free name, as one whose path this job wrote already does.
  QStringList EarlierOutputFiles;
  // The paths that pages of the earlier jobs of a print past the page limit of one job took:
  // the names of this job's pages go on from them.
  QSet<QString> EarlierPagePaths;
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
  // The cells of a page into `prepared`; the pages of an external PDF are drawn on the
  // painter instead, when there is one.
  void PreparePageCells(QPainter* graphics, TPreparedPage& prepared, bool isPreview, int page,
                        int& printedLabelsCount, float scale, float offsetX, float offsetY,
                        bool isDrawImagesAsGDI, const TDpi& surfaceDpi);
  QString AddTemplatesForLocation(const QString& location, const TDataRec* DR);
  void SetTemplatePrinter(TVisualLabel& copy, const TDataRec* DR);
  QString FillPdfTemplate();

  std::unique_ptr<TDataRecords> fOwnPrintData;   // PrintData when the job owns it
  std::unique_ptr<TVisualLabel> fOwnReadyLabel;  // ReadyLabelTemplate when the job owns it
};

// The print-job templates that a label carries in an older print-job form (print data kept
// with the label) are printed as they are.
bool HasOldPrintJobData(const TVisualLabel* label);

}  // namespace kp
