// Page filling: which template prints which record, how many labels each record yields, where
// each label sits on the sheet, when a page begins and which file it goes to; then the counting
// fields, the counter values and the designs' before-print scripts.
#include "print/job/PrintObject.h"

#include "foundation/ContentType.h"
#include "foundation/Exceptions.h"
#include "foundation/FileUtils.h"
#include "foundation/LangConst.h"
#include "foundation/LangFormat.h"
#include "foundation/LogSaver.h"
#include "foundation/ProgramCriticalSection.h"
#include "foundation/UserInteraction.h"
#include "model/data/AllFieldsMain.h"
#include "model/data/DataFieldHelpers.h"
#include "model/data/DataPrintHelpers.h"
#include "model/data/DataRecords.h"
#include "model/data/FieldProps.h"
#include "model/requests/APIPrintOptions.h"
#include "model/settings/AppSettings.h"
#include "print/job/TemplateCache.h"
#include "print/outputs/PrintOutputSupport.h"
#include "print/settings/PrintSettings.h"
#include "printdata/ImportSettings.h"
#include "printdata/TemplateImportSettings.h"
#include "render/VisualLabel.h"
#include "render/VisualLabelElement.h"
#include "scripting/content/ScriptHost.h"
#include "scripting/formula/Formula.h"
#include "template/Design.h"

#include <QFileInfo>

#include <poppler-qt6.h>

#include <algorithm>
#include <chrono>
#include <cmath>

namespace kp {

namespace {

// Every placed label carries a copy of all its template's designs, so the work of a label of
// many designs grows with the square of their number.
constexpr int kMaxPrintedDesigns = 1000;
// CheckLimits measures this from the start of one filling and applies it only in the
// lmPrintServerDesktop launch mode. A filling that runs longer ends with an error.
constexpr int kDesktopServerLimitSec = 300;
// The values FillCommonDynamicValues gives a record.
constexpr std::size_t kCommonValues = 6;
// GetPrintToFilePath puts this in result.Val beside the error text when a name formula fails and
// formula errors are not tolerated.
const QString kPathFormulaErrorMark = QStringLiteral("<ErrorToGetPathFromFormula>");

// Whether the file name's own extension names the output's format (given with its dot): in
// any letter case, and in either spelling of the formats that have two. ".xls" counts for
// Excel, so that the Excel output can refuse it and name ".xlsx" instead.
bool NameEndsInFormat(const QString& fileName, const QString& extension) {
  // Only the text after the last dot counts, so "a.b.pdf" is judged by "pdf". A name without a
  // dot, or a format that is empty or a bare dot, gives false.
  const qsizetype dot = fileName.lastIndexOf(u'.');
  if (dot < 0 || extension.size() < 2) return false;
  const QString own = fileName.mid(dot + 1).toLower();
  const QString format = extension.mid(1).toLower();
  // Each pair works both ways: "photo.JPG" against ".jpeg" gives "jpg" and "jpeg", which stand in
  // one list, so the name keeps its own spelling.
  static const QList<QStringList> kSpellings = {
      {QStringLiteral("jpeg"), QStringLiteral("jpg")},
      {QStringLiteral("tiff"), QStringLiteral("tif")},
      {QStringLiteral("xlsx"), QStringLiteral("xls")},
  };
  if (own == format) return true;
  for (const QStringList& spellings : kSpellings)
    if (spellings.contains(format) && spellings.contains(own)) return true;
  return false;
}

// Why an output file cannot be written at the path, or empty: the name as given, or the path
// made of it, is a folder or a device. A bare file name is not looked at: its folder comes later.
QString OutputPathRefusal(const QString& given, const QString& path) {
  // The name as given is looked at first, so when both are refused the message shows what was
  // asked for. A path that does not exist yet passes both tests.
  for (const QString& name : {given, path}) {
    if (FolderOf(name).isEmpty()) continue;
    const QFileInfo info(name);
    if (info.isDir())
      return QStringLiteral("The output file \"%1\" is a folder. Name a file in it instead.")
          .arg(name);
    if (info.exists() && !info.isFile())
      return QStringLiteral(
                 "The output file \"%1\" is a device or another special file, not a "
                 "file.")
          .arg(name);
  }
  return {};
}

// A null record or field is passed over, so callers can write every counting field without
// checking which ones are defined.
void SetNumber(TDataRec* DR, TFieldProps* field, qint64 value) {
  if (DR && field) DR->SetValue(field, QString::number(value));
}

// One call of FillPrintPages.
class TPageFiller {
 public:
  // The list of serial copies is kept as a pointer, so it must outlive the filler. A
  // copiesPerLabel below 1 counts as 1.
  TPageFiller(TPrintObject& job, bool setTemplatePrinter, bool dontAbortOnFormulaErrors,
              int copiesPerLabel, const std::vector<int>* copiesPerSerialNumberList, bool isPreview,
              const QString& previewSelectedPrinterName, TVisualLabel* previewSelectedLabel)
      : job(job),
        fields(AllFieldsMain()),
        setTemplatePrinter(setTemplatePrinter),
        dontAbortOnFormulaErrors(dontAbortOnFormulaErrors),
        copiesPerLabel(std::max(copiesPerLabel, 1)),
        serialCopies(copiesPerSerialNumberList),
        isPreview(isPreview),
        previewPrinter(previewSelectedPrinterName),
        previewLabel(previewSelectedLabel) {}

  TResult Run();

 private:
  void FillPdfJob();
  void FillLabelJob();
  void FillTemplate(TVisualLabel& t, const TDataRec* outerRecord);
  void FillGroup(TVisualLabel& t, const TDataRec* outerRecord, const QString& groupValue);
  void PlaceRecord(TVisualLabel& t, TDataRec& record, int recordIndex, const QString& path);
  void PlaceRecordLabels(TVisualLabel& t, TDataRec& record, int recordIndex, const QString& path);
  void PlaceLabel(TVisualLabel& t, TDataRec& record, int recordIndex, int designIndex,
                  const QString& path);
  bool CheckLimits();
  // False when the job holds as many pages as it may: the job is full then.
  bool AddNewPage(const TVisualLabel* t);
  void NamePage(const QString& path);
  bool PageIsFull() const;
  void Advance();
  bool PlaceNextLabel();
  QStringList GetPrintToFilePath(TVisualLabel& t);
  QStringList CollectGroupingValues(const TVisualLabel& t, const TFieldProps* groupField) const;
  const TFieldProps* GroupingFieldOf(TVisualLabel& t) const;
  // False when the printer's metrics could not be read: the job's error says why, and
  // nothing more is placed.
  bool GetPrintSettingsForLabel(TVisualLabel& t, const QString& printerName);
  bool IsPlaced(const TVisualLabel& t, const TDataRec& record, const TFieldProps* groupField,
                const QString& groupValue, const QString& path, const QStringList& paths) const;
  void Finish();
  void WriteCountingFields();
  void UpdateCounters();
  TResult MeasureSerialCopies();
  void RunBeforePrintScripts();

  TPrintObject& job;
  TAllFieldsMain* fields;
  const bool setTemplatePrinter;
  const bool dontAbortOnFormulaErrors;
  const int copiesPerLabel;
  const std::vector<int>* serialCopies;
  const bool isPreview;
  const QString previewPrinter;
  TVisualLabel* const previewLabel;

  TResult result;
  // Unlike full, this ends the loops over templates, paths and records, so records not reached are
  // not counted in RecordsLeft.
  bool stopped = false;  // no further label is placed
  // The job holds as many pages as it may: the records still to place are counted, not placed.
  bool full = false;
  int recordsPlaced = 0;  // by this filling
  // Records too large for a whole job, of which only the labels that fitted were placed.
  int recordsCut = 0;
  // Template and record addresses of what this filling placed. Run merges them into
  // job.PlacedRecords only at its end, so a measuring pass leaves that set as it found it.
  std::vector<std::pair<const void*, const void*>> placedNow;
  // True in the first of two fillings, which places every label once to find out how many copies
  // each serial number needs.
  bool measuring = false;
  std::chrono::steady_clock::time_point startTime;
  QString progressText;

  // The template of the page being laid out and the layout cursor.
  TPrintPage* page = nullptr;
  // The template the newest page was begun for. FillGroup completes a page with empty positions
  // only if it still belongs to its own template.
  const TVisualLabel* pageTemplate = nullptr;
  // A copy of the current template's draw parameters. It must be set before AddNewPage, which
  // works out the start position from it.
  TDrawParams params;
  TPrintDirection direction = pdLeftToRightAndTopToBottom;
  bool printerLanguage = false;
  bool imagesOutput = false;
  // AddNewPage stamps this on each page it makes, so it has to be set before the first page of a
  // group.
  QString groupValue;
  // The corner of the next position, and the corner of the first position on the page, in device
  // pixels.
  float x = 0, y = 0, startX = 0, startY = 0;
  // Counted from 0 on pages with a grid. Both being 0 means that no position of the page is taken
  // yet, which FillGroup uses to reuse a fresh page.
  int column = 0, row = 0;
  QString pagePath;

  // What the previous template started a page with.
  const TVisualLabel* previousTemplate = nullptr;
  QString previousPrinter;
  TPointF previousPageSize;
  bool previousLandscape = false;

  // Runs through the whole job and does not restart with a template, while recordLabelNumber
  // restarts at 0 for each record.
  int dataRecordCounter = 0;
  int recordLabelNumber = 0;

  // How many pages use each output path, and the number a path's next variant is tried from.
  QHash<QString, int> pathUses;
  QHash<QString, int> nextNumber;
};

// Resets the job's counts, fills the pages, then lets Finish drop what stayed unused and write the
// numbers. A measuring pass ends in MeasureSerialCopies, which fills again; otherwise the placed
// records are handed to the job and the scripts run last, when the pages and numbers stand.
TResult TPageFiller::Run() {
  result.CLear();
  ClearProgressCancel();
  job.CancelFillingPrintPages = false;
  job.TotalLabels = 0;
  // A job that continues an earlier one needs the earlier set to pass over those records.
  // RecordsLeft restarts in either case, because it tells what remains after this filling alone.
  if (!job.ContinuesEarlierJob) job.PlacedRecords.clear();
  job.RecordsLeft = 0;
  if (!job.ContinuesEarlierJob) job.RecordsCut = 0;
  for (const auto& t : job.PrintTemplates)
    for (TVisualDesign* design : *t->VisualDesigns) design->DesignPrintedCount = 0;
  // UpdateCounters pairs the k-th value with the k-th matching label, so values left from an
  // earlier filling would shift every number.
  for (const auto& counter : job.CounterPool.Items) counter->Values.clear();
  job.PrintPages.clear();
  if (job.PrintTemplates.empty()) return result;

  startTime = std::chrono::steady_clock::now();
  if (job.EnableUI) {
    progressText = GetLangConst(QStringLiteral("cMsg239"));
    Progress::SetCaption(progressText);
  }
  // An exception becomes the error text and Finish still runs, so the progress form is closed and
  // the pages made so far are brought in order.
  try {
    if (job.ExternalPdf)
      FillPdfJob();
    else
      FillLabelJob();
  } catch (...) {
    result.ErrS = CurrentExceptionMessage();
  }
  Finish();
  // This returns before the placed records are handed over; otherwise the second filling would
  // take them for printed and pass over them.
  if (measuring) return MeasureSerialCopies();
  job.PlacedRecords.insert(placedNow.begin(), placedNow.end());
  job.RecordsCut += recordsCut;
  RunBeforePrintScripts();
  return result;
}

// Makes one page for each page of the PDF, all from the first template with design 0 and no
// record. Each page gets a single position of the label's size.
void TPageFiller::FillPdfJob() {
  TVisualLabel& t = *job.PrintTemplates.front();
  t.IsLabelUsedForPrint = true;
  if (!GetPrintSettingsForLabel(t, GetPrintSettingsForPrint(t).PrinterName())) return;
  job.PrintData->Clear();
  // GetPrintToFilePath works out a path per record, so one empty record stands in while it runs
  // and is taken out again right after.
  job.PrintData->Add(std::make_unique<TDataRec>());
  const QStringList paths = GetPrintToFilePath(t);
  job.PrintData->Clear();
  if (!result.ErrS.isEmpty()) return;
  params = GetPrintSettingsForPrint(t).DrawParams;
  const int pageCount = job.ExternalPdf->numPages();
  // Run has emptied the page list, so with this test passed AddNewPage cannot reach its page limit
  // in the loop below, and its result needs no check there.
  if (pageCount > TPrintObject::kMaxPagesPerJob) {
    result.ErrS = QStringLiteral("The PDF has %1 pages; at most %2 pages can be printed at once.")
                      .arg(pageCount)
                      .arg(TPrintObject::kMaxPagesPerJob);
    stopped = true;
    return;
  }
  for (int i = 0; i < pageCount; ++i) {
    AddNewPage(&t);
    page->AddCoordinate(QRectF(startX, startY, params.LabelSizePx.X, params.LabelSizePx.Y));
    if (!paths.isEmpty() && !paths.front().isEmpty()) NamePage(paths.front());
    page->AddToLabelsAsCopy(&t, 0, nullptr, -1);
  }
}

// Fills in one of two orders. Grouped by template, each template takes all its records in turn (a
// null outerRecord); otherwise the records lead, and each goes to the template of its location.
void TPageFiller::FillLabelJob() {
  if (job.ReadyLabelTemplate && job.ReadyLabelTemplate->TemplateType() == ttMeta)
    job.GroupByLabelTemplate = job.ReadyLabelTemplate->MetaLabelStructure().GroupByTemplate();
  if (!job.GroupByLabelTemplate) {
    // Templates of one location (its designs printing apart) are kept together anyway.
    QStringList seen;
    // The record order below finds only the first template of a location, so a second one with the
    // same location would never print. Two locations that differ only in letter case count as the
    // same.
    for (const auto& t : job.PrintTemplates) {
      if (t->TemplateType() == ttMeta) break;
      if (seen.contains(t->Location(), Qt::CaseInsensitive)) {
        job.GroupByLabelTemplate = true;
        break;
      }
      seen << t->Location();
    }
  }
  // A list that is given means the measuring is done. Testing for it keeps the second filling from
  // measuring again without end.
  if (serialCopies == nullptr)
    measuring = std::any_of(job.PrintTemplates.begin(), job.PrintTemplates.end(),
                            [](const std::unique_ptr<TVisualLabel>& t) {
                              return t->IsThereElementForCopiesPerSerialNumberFeature();
                            });

  if (job.GroupByLabelTemplate) {
    for (const auto& t : job.PrintTemplates) {
      if (stopped) break;
      FillTemplate(*t, nullptr);
    }
    return;
  }
  const TFieldProps* labelField = fields ? fields->label : nullptr;
  for (const auto& record : job.PrintData->Items) {
    if (stopped) break;
    const QString location = FieldText(record.get(), labelField);
    // The first template whose location matches in any letter case takes the record. A record with
    // no such template is passed over.
    const auto it = std::find_if(job.PrintTemplates.begin(), job.PrintTemplates.end(),
                                 [&](const std::unique_ptr<TVisualLabel>& t) {
                                   return t->Location().compare(location, Qt::CaseInsensitive) == 0;
                                 });
    if (it != job.PrintTemplates.end()) FillTemplate(**it, record.get());
  }
}

// The job's own grouping field goes before the one in the template's import settings. The result
// is looked up again among AllFieldsMain by its variable name, and null means no grouping.
const TFieldProps* TPageFiller::GroupingFieldOf(TVisualLabel& t) const {
  const TFieldProps* field = job.GroupingField.get();
  if (field == nullptr)
    if (const TImportSettings* settings = ImportSettingsOf(t))
      field = settings->GetField_GroupPrintedPagesByThisField();
  if (field == nullptr || fields == nullptr) return nullptr;
  return fields->GetFieldByTemplateVarName(field->TemplateVarName());
}

QStringList TPageFiller::CollectGroupingValues(const TVisualLabel& t,
                                               const TFieldProps* groupField) const {
  // One empty value makes FillTemplate run FillGroup exactly once when there is no grouping.
  if (groupField == nullptr) return {QString()};
  QStringList values;
  const TFieldProps* labelField = fields ? fields->label : nullptr;
  for (const auto& record : job.PrintData->Items) {
    const QString location = FieldText(record.get(), labelField);
    if (location.isEmpty() || location != t.Location()) continue;
    const QString value = FieldText(record.get(), groupField);
    // Values keep the order and spelling of their first appearance: "A", "b", "a" gives "A", "b".
    // IsPlaced compares without letter case too, so the record with "a" lands in group "A".
    if (!values.contains(value, Qt::CaseInsensitive)) values << value;
  }
  return values;
}

// Runs FillGroup once per grouping value, also for a single outer record; IsPlaced then lets the
// record through only in the group of its own value.
void TPageFiller::FillTemplate(TVisualLabel& t, const TDataRec* outerRecord) {
  const TFieldProps* groupField = GroupingFieldOf(t);
  for (const QString& value : CollectGroupingValues(t, groupField)) {
    if (stopped) return;
    FillGroup(t, outerRecord, value);
  }
}

// Places the records of one template and one grouping value: it settles the printer, begins a page
// where the sheet changes, works out the output paths and then goes through the records once per
// path. An error here stops the whole job, not just this template.
void TPageFiller::FillGroup(TVisualLabel& t, const TDataRec* outerRecord, const QString& value) {
  if (t.TemplateType() == ttMeta || t.TemplateType() == ttUnknown) return;
  if (t.VisualDesigns->Count() > kMaxPrintedDesigns) {
    result.ErrS = QStringLiteral(
                      "The label \"%1\" has %2 designs; a label with more than %3 "
                      "designs cannot be printed.")
                      .arg(t.GetName())
                      .arg(t.VisualDesigns->Count())
                      .arg(kMaxPrintedDesigns);
    stopped = true;
    return;
  }
  groupValue = value;
  TPrintSettings& ps = GetPrintSettingsForPrint(t);
  if (setTemplatePrinter) {
    const TUserSettings* user = CurrentUserSettings();
    QString printer;
    // With different printers allowed, or a printer named in the data record, each template keeps
    // its own printer and the preview's choice applies only to the previewed label. Otherwise all
    // templates share one: the preview's, or else that of the first template.
    if ((user && user->IsPrintDifferentTemplatesOnDifferentPrinters) ||
        !t.PrinterNameSpecifiedInDataRecord.isEmpty())
      printer =
          (previewLabel == &t && !previewPrinter.isEmpty()) ? previewPrinter : ps.PrinterName();
    else
      printer = !previewPrinter.isEmpty()
                    ? previewPrinter
                    : GetPrintSettingsForPrint(*job.PrintTemplates.front()).PrinterName();
    if (!GetPrintSettingsForLabel(t, printer)) return;
  }

  // Such a template has no grid: every label gets a page of its own in PlaceLabel, and one empty
  // path carries all its records.
  printerLanguage = t.TemplateType() == ttPrinterLanguage;
  imagesOutput = ps.PrinterType == printImages;
  QStringList paths;
  if (printerLanguage) {
    paths << QString();
  } else {
    params = ps.DrawParams;
    // Without a resolution there is nothing to lay out with, so the whole filling ends here.
    if (params.DpiX == 0) {
      stopped = true;
      return;
    }
    direction = ps.PrintDirection;
    // A change of printer, paper size or orientation needs a new sheet. A change of template needs
    // one only when grouping by template; otherwise templates that agree on these three share a
    // page.
    const bool newPage = previousTemplate == nullptr || ps.PrinterName() != previousPrinter ||
                         !(ps.PageSize == previousPageSize) ||
                         ps.OrientationIsLandscape() != previousLandscape ||
                         (job.GroupByLabelTemplate && previousTemplate != &t);
    if (newPage && !AddNewPage(&t)) {
      // The records of the template are counted for the next job.
      for (const auto& record : job.PrintData->Items) {
        if (outerRecord && record.get() != outerRecord) continue;
        // The empty path with an empty list lets every record through the path test, so only the
        // group and the template decide. Records that an earlier job placed are not counted as
        // left.
        if (IsPlaced(t, *record, GroupingFieldOf(t), value, QString(), {}) &&
            job.PlacedRecords.count({&t, record.get()}) == 0)
          ++job.RecordsLeft;
      }
      return;
    }
    previousTemplate = &t;
    previousPrinter = ps.PrinterName();
    previousPageSize = ps.PageSize;
    previousLandscape = ps.OrientationIsLandscape();
    if (page == nullptr) return;

    // Only the job's very first page skips positions, before anything stands on it: page
    // drawing counts on them at its start.
    const TPoint start = ps.Layout_StartPrintingWith;
    if (job.PrintPages.size() == 1 && page->CoordinateCount() == 0 &&
        !(start.X == 1 && start.Y == 1)) {
      const int across = std::max(params.LabelCount.X, 1);
      const int down = std::max(params.LabelCount.Y, 1);
      // With 3 positions across and 4 down, a start at X=2, Y=3 skips (3-1)*3+2-1 = 7 positions
      // when going along rows and (2-1)*4+3-1 = 6 when going down columns.
      int skip = direction == pdLeftToRightAndTopToBottom ? (start.Y - 1) * across + start.X - 1
                                                          : (start.X - 1) * down + start.Y - 1;
      // At least one position of the sheet stays free: 3 by 4 positions allow 11 skips at most.
      skip = std::clamp(skip, 0, across * down - 1);
      // Skipped positions get a rectangle but no label, so on this page the label at index i has
      // the rectangle at index skip + i.
      for (int i = 0; i < skip; ++i) PlaceNextLabel();
    }
    // This also writes PrintToFilePath into the records, and IsPlaced compares against it. It must
    // therefore run before the record loop, and again for each template, as each call overwrites
    // the paths of the one before.
    paths = GetPrintToFilePath(t);
    if (!result.ErrS.isEmpty()) {
      stopped = true;
      return;
    }
  }

  const TFieldProps* groupField = GroupingFieldOf(t);
  for (int k = 0; k < paths.size() && !stopped; ++k) {
    const QString& path = paths[k];
    // Each path after the first begins a page of its own; the empty one among others (the
    // rows whose name formula failed) too, so that no label lands in another row's file.
    if (k > 0 && (column != 0 || row != 0)) AddNewPage(&t);
    if (!path.isEmpty()) NamePage(path);
    pagePath = path;
    for (int i = 0; i < job.PrintData->Count() && !stopped; ++i) {
      TDataRec& record = *job.PrintData->Items[static_cast<std::size_t>(i)];
      if (outerRecord && &record != outerRecord) continue;
      // An earlier filling's records are passed over first: the test is cheap.
      if (job.ContinuesEarlierJob && job.PlacedRecords.count({&t, &record}) > 0) continue;
      if (IsPlaced(t, record, groupField, value, path, paths)) PlaceRecord(t, record, i, path);
    }
  }
  // The rest of the page is filled with empty positions. PageIsFull then holds, so the next
  // grouping value of the same template begins on a new page, which carries its own
  // GroupingFieldValue.
  if (!printerLanguage && job.GroupByLabelTemplate && page && pageTemplate == &t &&
      result.ErrS.isEmpty())
    while (PlaceNextLabel()) {
    }
}

// A record belongs here when three things agree: its grouping value, the template ID it asks for
// and its output path. The first two are compared without letter case, the path exactly.
bool TPageFiller::IsPlaced(const TVisualLabel& t, const TDataRec& record,
                           const TFieldProps* groupField, const QString& value, const QString& path,
                           const QStringList& paths) const {
  if (groupField && FieldText(&record, groupField).compare(value, Qt::CaseInsensitive) != 0)
    return false;
  const QString own = TPrintObject::GetTemplateIDForPrintEngine(&t, nullptr, QString(), -1);
  const QString asked =
      TPrintObject::GetTemplateIDForPrintEngine(nullptr, &record, QString(), t.DesignIndex());
  if (own.compare(asked, Qt::CaseInsensitive) != 0) return false;
  // The empty path takes the records that have no path of this list (no output file, or a
  // name formula that failed for them), so a record is never placed twice.
  if (path.isEmpty())
    return !paths.contains(record.PrintToFilePath) || record.PrintToFilePath.isEmpty();
  return path == record.PrintToFilePath;
}

// Places a record whole or not at all: if the job runs full midway, everything the record added is
// taken back and it counts as left for the next job. The one exception is a record that is too
// large for a job by itself.
void TPageFiller::PlaceRecord(TVisualLabel& t, TDataRec& record, int recordIndex,
                              const QString& path) {
  const std::pair<const void*, const void*> key(&t, &record);
  // The set holds what earlier fillings placed; the records of this filling are in placedNow.
  if (job.PlacedRecords.count(key) > 0) return;
  if (full) {
    ++job.RecordsLeft;
    return;
  }
  // Where the filling stood: a record that does not fit in the job whole goes to the next one.
  const std::size_t pagesBefore = job.PrintPages.size();
  // The pointer stays good while pages are added, because the job holds each page through its own
  // unique_ptr.
  TPrintPage* const pageBefore = page;
  const int labelsBefore = page ? page->LabelCount() : 0;
  const int cellsBefore = page ? page->CoordinateCount() : 0;
  const TVisualLabel* const pageTemplateBefore = pageTemplate;
  const float xBefore = x, yBefore = y, startXBefore = startX, startYBefore = startY;
  const int columnBefore = column, rowBefore = row;
  const int totalBefore = job.TotalLabels;
  const int recordsBefore = dataRecordCounter;
  std::vector<int> printedBefore;
  for (const TVisualDesign* design : *t.VisualDesigns)
    printedBefore.push_back(design->DesignPrintedCount);

  PlaceRecordLabels(t, record, recordIndex, path);
  if (!full) {
    ++recordsPlaced;
    placedNow.push_back(key);
    return;
  }
  // This filling has placed nothing yet, so putting the record off would bring the next job to the
  // same point again, without end. It counts as placed and as cut.
  if (recordsPlaced == 0) {
    // Larger than a job: what fitted prints.
    ++recordsCut;
    ++recordsPlaced;
    placedNow.push_back(key);
    return;
  }
  ++job.RecordsLeft;
  while (job.PrintPages.size() > pagesBefore) {
    // The pages to be removed give back their path uses before they go; the name refers into the
    // page, so it is looked up before pop_back.
    const QString& named = job.PrintPages.back()->PrintToFilePath;
    auto it = pathUses.find(named);
    if (it != pathUses.end() && --*it <= 0) pathUses.erase(it);
    job.PrintPages.pop_back();
  }
  page = pageBefore;
  if (page) {
    // The page the record began on stays and loses only this record's labels and positions.
    // Leaving the positions would put empty places on the sheet.
    page->Labels.resize(static_cast<std::size_t>(labelsBefore));
    page->TrimCoordinates(cellsBefore);
  }
  pageTemplate = pageTemplateBefore;
  x = xBefore;
  y = yBefore;
  startX = startXBefore;
  startY = startYBefore;
  column = columnBefore;
  row = rowBefore;
  // The counters go back too, so that the totals written later by WriteCountingFields count only
  // labels that are on pages. The full flag stays set, and later records only add to RecordsLeft.
  job.TotalLabels = totalBefore;
  dataRecordCounter = recordsBefore;
  for (int d = 0; d < t.VisualDesigns->Count() && d < static_cast<int>(printedBefore.size()); ++d)
    t.VisualDesigns->Items(d)->DesignPrintedCount = printedBefore[static_cast<std::size_t>(d)];
}

// Works out how many labels each design gives for the record and places them design by design or
// in turns. It leaves early once the filling is stopped or the job is full; PlaceRecord then
// decides what stays.
void TPageFiller::PlaceRecordLabels(TVisualLabel& t, TDataRec& record, int recordIndex,
                                    const QString& path) {
  TFieldProps* quantityField = fields ? fields->PrintQuantity : nullptr;
  QString quantity = FieldText(&record, quantityField).trimmed();
  if (quantity.isEmpty()) {
    if (const TImportSettings* settings = ImportSettingsOf(t))
      quantity = settings->PrintDataSettings->DefaultPrintQuantity;
    // The default quantity is written back, so the record shows the quantity that was really used.
    if (quantityField) record.SetValue(quantityField, quantity);
  }
  TLabelDynamicFacts facts;
  facts.PrinterName = t.PrintSettingsForPrint().PrinterNameForShow();
  facts.Location = t.Location();
  if (const TVisualDesign* design = t.GetDesign()) facts.DesignName = design->Source->Name();
  facts.CreateDate = t.CreateDate();
  // The record keeps these values: room for them alone, not a doubled list, as records add up.
  record.FieldsValues.reserve(record.FieldsValues.size() + kCommonValues);
  FillCommonDynamicValues(&record, &facts, AppSettings());
  ++dataRecordCounter;

  // Sets PrintQuantity on the designs, which the totals and both placing loops below read, so it
  // has to come first.
  t.SetDesignsPrintQuantity(quantity);
  // The labels this template places for the record: the quantities of its own designs.
  int total = 0;
  int largest = 0;
  for (const int d : t.PrintDesignIndexes) {
    if (d < 0 || d >= t.VisualDesigns->Count()) continue;
    // A negative quantity counts as 0. Quantities of 3 and 1 give a total of 4 and a largest of 3.
    const int q = std::max(t.VisualDesigns->Items(d)->PrintQuantity, 0);
    total += q;
    largest = std::max(largest, q);
  }
  // Has to be set before the first label, since PlaceLabel writes it into each one and counts down
  // from it.
  record.TotalLabelsPerRecord = total;
  recordLabelNumber = 0;

  // Design by design: with A printed 3 times and B once, the order is A A A B.
  if (!t.IsAlternatingPrint) {
    for (const int d : t.PrintDesignIndexes) {
      if (d < 0 || d >= t.VisualDesigns->Count()) continue;
      for (int n = 0; n < t.VisualDesigns->Items(d)->PrintQuantity && !stopped && !full; ++n)
        PlaceLabel(t, record, recordIndex, d, path);
    }
    return;
  }
  // In turns: each pass places one label of every design that still has some due. With A printed 3
  // times and B once, the order is A B A A.
  for (int pass = 1; pass <= largest && !stopped && !full; ++pass)
    for (const int d : t.PrintDesignIndexes)
      if (d >= 0 && d < t.VisualDesigns->Count() &&
          t.VisualDesigns->Items(d)->PrintQuantity >= pass && !stopped && !full)
        PlaceLabel(t, record, recordIndex, d, path);
}

// Runs before every single copy, so a cancel or the time limit takes effect within a record. False
// means that stopped is set and the caller must place nothing more.
bool TPageFiller::CheckLimits() {
  const TAppSettings* settings = AppSettings();
  const auto elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - startTime);
  if (settings && settings->StartParams.LaunchMode == lmPrintServerDesktop &&
      elapsed.count() > kDesktopServerLimitSec) {
    result.ErrS = FormatLangText(GetLangConst(QStringLiteral("cMsg261")),
                                 {QString::number(std::lround(elapsed.count()))});
    stopped = true;
    return false;
  }
  const int pages = static_cast<int>(job.PrintPages.size());
  // The page count shows only above 100 pages and at multiples of 20, so first at 120.
  if (job.EnableUI && pages > 100 && pages % 20 == 0)
    Progress::SetCaption(progressText + QStringLiteral("\r\n") + QString::number(pages));
  // A cancel through the job's own flag ends the filling without an error text, while a cancel
  // from the progress form below reports one.
  if (job.CancelFillingPrintPages) {
    stopped = true;
    return false;
  }
  if (ProgressCancelRequested()) {
    result.ErrS = GetLangConst(QStringLiteral("cMsg257")) + u'.';
    stopped = true;
    return false;
  }
  return true;
}

// Places one counted label together with its repeats. The first copy raises the counters; the
// repeats carry the same numbers but take positions of their own.
void TPageFiller::PlaceLabel(TVisualLabel& t, TDataRec& record, int recordIndex, int designIndex,
                             const QString& path) {
  int serial = 1;
  // TotalLabels is not raised yet, so the label counted as number 1 takes entry 0. This works only
  // because both fillings place labels in the same order. A label beyond the list, or an entry
  // below 1, gives one copy.
  if (serialCopies && job.TotalLabels < static_cast<int>(serialCopies->size()))
    serial = std::max((*serialCopies)[static_cast<std::size_t>(job.TotalLabels)], 1);
  // Measuring places each label once, so that its list gets one entry per counted label. Otherwise
  // the two multiply: 3 per serial number and 2 per label make 6.
  const int repeats = serial * (measuring ? 1 : copiesPerLabel);
  const TPlacedLabel* previous = nullptr;
  for (int copy = 0; copy < repeats; ++copy) {
    if (!CheckLimits()) return;
    if (printerLanguage) {
      if (!AddNewPage(&t)) return;
    } else {
      // The new page is begun only when a label needs it, so a record that ends exactly at the end
      // of a sheet leaves no blank page behind.
      if (PageIsFull()) {
        if (!AddNewPage(&t)) return;
        if (!path.isEmpty()) NamePage(path);
      }
      page->AddCoordinate(QRectF(x, y, params.LabelSizePx.X, params.LabelSizePx.Y));
      Advance();
    }
    // Finish drops every template that lacks this mark, together with its pages, unless the job is
    // full.
    t.IsLabelUsedForPrint = true;
    TPlacedLabel* placed = nullptr;
    if (previous == nullptr) {
      ++job.TotalLabels;
      ++recordLabelNumber;
      // Raised before the copy is made, because the placed label takes its printed count from the
      // template's design.
      ++t.VisualDesigns->Items(designIndex)->DesignPrintedCount;
      placed = &page->AddToLabelsAsCopy(&t, designIndex, &record, recordIndex);
    } else {
      std::unique_ptr<TDataRec> shown;
      if (const TDataRec* before = previous->Record()) {
        // Each repeat needs its own record: WriteCountingFields later gives it a place on the page
        // that differs from its neighbour's.
        shown = std::make_unique<TDataRec>();
        shown->Assign(before);
      }
      page->Labels.emplace_back(&t, designIndex, std::move(shown), recordIndex,
                                previous->PrintedCount());
      placed = &page->Labels.back();
    }
    // Taken anew for each copy, since adding to Labels may move its elements and leave an older
    // pointer dangling.
    previous = placed;
    TDataRec* DR = placed->Record();
    if (fields && DR) {
      const int totalRecords = job.PrintData->Count();
      SetNumber(DR, fields->LabelCounter, job.TotalLabels);
      SetNumber(DR, fields->TotalLabelsPerRecord, record.TotalLabelsPerRecord);
      SetNumber(DR, fields->LabelCounterPerRecord, recordLabelNumber);
      // Counts down to 1: label 2 of 5 gets 5-2+1 = 4. The numbers that need the totals of the
      // whole job or page follow in WriteCountingFields.
      SetNumber(DR, fields->LabelCounterPerRecordDec,
                record.TotalLabelsPerRecord - recordLabelNumber + 1);
      SetNumber(DR, fields->TotalDataRecords, totalRecords);
      SetNumber(DR, fields->DataRecordCounter, dataRecordCounter);
      SetNumber(DR, fields->DataRecordCounterDec, totalRecords - dataRecordCounter + 1);
    }
  }
}

// Adds a page that the job owns, makes it the current one and puts the cursor at its start. At the
// page limit it sets full, which nothing clears in this filling, and leaves the current page and
// cursor as they were.
bool TPageFiller::AddNewPage(const TVisualLabel* t) {
  if (full) return false;
  if (static_cast<int>(job.PrintPages.size()) >= TPrintObject::kMaxPagesPerJob) {
    full = true;
    return false;
  }
  auto created = std::make_unique<TPrintPage>();
  created->GroupingFieldValue = groupValue;
  page = created.get();
  job.PrintPages.push_back(std::move(created));
  pageTemplate = t;
  if (t && t->TemplateType() == ttNormal) {
    // Positions are relative to the printer's physical offset: a margin of 100 pixels with an
    // offset of 30 starts at 70.
    startX = params.MarginsPx.Left - params.PhysicalOffsetX;
    startY = params.MarginsPx.Top - params.PhysicalOffsetY;
    x = startX;
    y = startY;
    column = 0;
    row = 0;
  } else if (t && t->TemplateType() == ttPrinterLanguage) {
    startX = startY = x = y = 0;
    column = row = 1;
  }
  return true;
}

void TPageFiller::NamePage(const QString& path) {
  // Once the job is full, page is still the last page that fitted, and it must keep the name it
  // has.
  if (page == nullptr || full) return;
  // As GetUniqueSaveToFilePathForPage names it, counting the pages' paths as they are given.
  const auto used = [this](const QString& candidate) {
    return pathUses.value(candidate) > 0 || job.EarlierPagePaths.contains(candidate);
  };
  QString named = path;
  // Only an image output numbers its pages apart. For other outputs, several pages may carry the
  // same path.
  if (imagesOutput && !path.isEmpty() && used(path)) {
    // A path's first variant is tried with 2. The reference keeps the number reached, so a long
    // job does not test all earlier numbers again for each page.
    int& n = nextNumber[path];
    n = std::max(n, 2);
    while (used(TPrintObject::NumberedPath(path, n, false))) ++n;
    named = TPrintObject::NumberedPath(path, n, false);
  }
  // A page that is renamed gives up its old path first; otherwise that path would count as used
  // with no page holding it.
  if (!page->PrintToFilePath.isEmpty()) {
    auto it = pathUses.find(page->PrintToFilePath);
    if (it != pathUses.end() && --*it <= 0) pathUses.erase(it);
  }
  page->PrintToFilePath = named;
  if (!named.isEmpty()) ++pathUses[named];
}

// True without a page as well, so PlaceLabel begins one. Advance leaves the last row or column by
// stepping past it, which is the state tested here; a label count below 1 is taken as 1.
bool TPageFiller::PageIsFull() const {
  if (page == nullptr) return true;
  return direction == pdLeftToRightAndTopToBottom ? row >= std::max(params.LabelCount.Y, 1)
                                                  : column >= std::max(params.LabelCount.X, 1);
}

// Moves the cursor to the next position. With 2 across, labels 100 pixels wide and a gap of 10, x
// goes from startX to startX+110, then back to startX while y moves down one label height and gap.
void TPageFiller::Advance() {
  const int across = std::max(params.LabelCount.X, 1);
  const int down = std::max(params.LabelCount.Y, 1);
  if (direction == pdLeftToRightAndTopToBottom) {
    x += params.LabelSizePx.X + params.GapPx.X;
    if (++column >= across) {
      column = 0;
      ++row;
      x = startX;
      y += params.LabelSizePx.Y + params.GapPx.Y;
    }
  } else {
    y += params.LabelSizePx.Y + params.GapPx.Y;
    if (++row >= down) {
      row = 0;
      ++column;
      y = startY;
      x += params.LabelSizePx.X + params.GapPx.X;
    }
  }
}

// Takes the next position without putting a label on it, and never begins a page: false at the end
// of the sheet is what ends the completing loop in FillGroup.
bool TPageFiller::PlaceNextLabel() {
  if (PageIsFull()) return false;
  page->AddCoordinate(QRectF(x, y, params.LabelSizePx.X, params.LabelSizePx.Y));
  Advance();
  return true;
}

// Gives the distinct output paths in order of first use and stores each record's own path in the
// record. A single empty path means no output file; an empty list comes only with an error in
// result.
QStringList TPageFiller::GetPrintToFilePath(TVisualLabel& t) {
  TPrintSettings& ps = GetPrintSettingsForPrint(t);
  // The file named in the data record goes first, then the one of the request, then the name
  // formula of the print settings.
  QString source = t.OutputFileSpecifiedInDataRecord;
  if (source.isEmpty()) source = job.APIOutputFile;
  if (source.isEmpty()) source = ps.PrintToFile_NameFormula;
  if (!ps.IsPrinterTypeBuiltIn() || StripContentTypeMarker(source).trimmed().isEmpty())
    return {QString()};

  const QString extension = ps.GetFileExtensionForPrinterType(false);
  const bool byFormula =
      GetContentTypeOfText(source) != ctText || StripContentTypeMarker(source).isEmpty();
  QString formulaText = ps.PrintToFile_NameFormula;
  // The source itself is run when it is a formula with content; any other source that is not plain
  // text falls back to the formula of the print settings.
  if (byFormula && GetContentTypeOfText(source) == ctFormula &&
      !StripContentTypeMarker(source, ctFormula).isEmpty())
    formulaText = source;
  QStringList paths;
  for (int i = 0; i < job.PrintData->Count(); ++i) {
    TDataRec& record = *job.PrintData->Items[static_cast<std::size_t>(i)];
    QString name;
    bool formulaError = false;
    if (byFormula) {
      QString message;
      try {
        TFormula formula;
        formula.SetSourceStr(formulaText);
        formula.Parse(true);
        formula.Exec(&record);
        // A formula can fail by its result or by throwing; both end in the same flag and message.
        if (formula.ResultValueType == ptError) {
          formulaError = true;
          message = formula.ResultValue.toString();
        } else {
          name = formula.ResultValue.toString();
        }
      } catch (...) {
        formulaError = true;
        message = CurrentExceptionMessage();
      }
      // Without tolerance the first failing record ends the work, and the message gives its number
      // counted from 1.
      if (formulaError && !dontAbortOnFormulaErrors) {
        result.ErrS =
            FormatLangText(GetLangConst(QStringLiteral("cMsg280")),
                           {QString::number(i + 1), StripContentTypeMarker(formulaText)}) +
            QStringLiteral("\r\nError: ") + message;
        result.Val = kPathFormulaErrorMark;
        return {};
      }
      name = SanitizeFileName(name, QStringLiteral("-"), false);
    } else {
      name = SanitizeFileName(source, QStringLiteral("-"), false);
      if (FolderOf(name).isEmpty()) {
        result.ErrS = QStringLiteral("Error to get file path from file name. File name:\r\n") +
                      job.APIOutputFile;
        return {};
      }
    }
    if (formulaError) {
      // A tolerated failure adds the empty path once, whatever the number of failing records;
      // FillGroup places those records under it.
      if (!paths.contains(QString())) paths << QString();
      continue;
    }
    const QString folder = FolderOf(name);
    QString fileName = name.mid(folder.size());
    const bool named = NameEndsInFormat(fileName, extension);
    if (!extension.isEmpty() && !named) {
      // A name that ends in another extension loses the format's extension from its middle and
      // gets it at the end: "a.pdf.txt" for ".pdf" becomes "a.txt.pdf". A name that already ends
      // in the format is kept.
      const qsizetype at = fileName.indexOf(extension);
      if (at >= 0) fileName.remove(at, extension.size());
    }
    fileName = SanitizeFileName(fileName, QStringLiteral("-"), true);
    const QString path = folder + fileName + (named ? QString() : extension);
    const QString refusal = OutputPathRefusal(name, path);
    if (!refusal.isEmpty()) {
      result.ErrS = refusal;
      return {};
    }
    if (!paths.contains(path)) paths << path;
    record.PrintToFilePath = path;
  }
  // With no records there is still one path to go through, the empty one.
  if (paths.isEmpty()) paths << QString();
  return paths;
}

// Takes the template's print settings from one of three places, then computes the draw parameters
// from them. Trouble in the first step is only logged and the present settings stay, while a
// failure in the second stops the job.
bool TPageFiller::GetPrintSettingsForLabel(TVisualLabel& t, const QString& printerName) {
  TPrintSettings& ps = GetPrintSettingsForPrint(t);
  const TVisualDesign* design = t.GetDesign();
  const QString designName = design ? design->Source->Name() : QString();
  try {
    const TProgramLock lock(ProgramCriticalSection());
    const TAPIPrintOptions* options = job.APIPrintOptions.get();
    // The label's own settings are used when the request has options and names "label" as their
    // source or names none.
    const bool fromLabel = options && (!options->PrintSettingsSource.HasValue ||
                                       options->PrintSettingsSource.Value.compare(
                                           QStringLiteral("label"), Qt::CaseInsensitive) == 0);
    if (fromLabel) {
      // Settings that are already filled are not read again; the options of the request then go on
      // top of them.
      if (ps.IsSettingsEmpty()) ps.ReadParamsFromTemplate(designName);
      ps.MergeWithAPIPrintOptions(*options);
    } else if (HasOldPrintJobData(&t)) {
      if (ps.IsSettingsEmpty()) ps.ReadParamsFromTemplate(designName);
    } else {
      TTemplateCache* cache = TemplateCache();
      const TPrintSettings* cached =
          cache ? cache->GetPrintSettings(t.Location(), designName, printerName) : nullptr;
      // The exception is caught just below, so missing settings end as a log entry and not as an
      // error of the job.
      if (cached == nullptr)
        throw TException(QStringLiteral("Print settings not found. Template location=\"%1\"; "
                                        "Printer name=%2")
                             .arg(t.Location(), printerName));
      // The request's options go into the job's copy only; the cached settings stay as saved.
      ps.Assign(cached, false);
      if (options) ps.MergeWithAPIPrintOptions(*options);
    }
  } catch (...) {
    // Not used by the caller: the template keeps the settings it has.
    AddToLog(QStringLiteral("The print settings of \"%1\" cannot be taken: %2")
                 .arg(t.Location(), CurrentExceptionMessage()),
             lmtError);
  }
  try {
    // Comes last, since the steps above may change the settings that the draw parameters are made
    // from.
    ps.FillDrawParams();
  } catch (...) {
    result.ErrS = QStringLiteral("The printer \"%1\" cannot be used: %2")
                      .arg(ps.PrinterName(), CurrentExceptionMessage());
    stopped = true;
    return false;
  }
  return true;
}

// Drops templates that placed nothing and pages without labels, then writes the numbers. The order
// matters: counts per page and counter values must come from the pages that remain. The pages of a
// PDF job all stay.
void TPageFiller::Finish() {
  if (job.EnableUI) Progress::CloseForm();
  if (!job.ExternalPdf) {
    // Goes backwards, so that erasing a template does not shift those still to be looked at.
    for (std::size_t i = job.PrintTemplates.size(); i-- > 0;) {
      TVisualLabel* t = job.PrintTemplates[i].get();
      // A full job keeps the templates that the next job prints.
      if (t->IsLabelUsedForPrint || full) continue;
      // The pages go before their template, as their labels still point to it. The test for an
      // empty page comes first and keeps front() from being called on one.
      std::erase_if(job.PrintPages, [t](const std::unique_ptr<TPrintPage>& p) {
        return p->Labels.empty() || p->Labels.front().Source() == t;
      });
      job.PrintTemplates.erase(job.PrintTemplates.begin() + static_cast<std::ptrdiff_t>(i));
    }
    std::erase_if(job.PrintPages,
                  [](const std::unique_ptr<TPrintPage>& p) { return p->Labels.empty(); });
  }
  WriteCountingFields();
  UpdateCounters();
}

// Writes the numbers that could not be known while labels were still being placed: the totals of
// the job, design and page, and the counts down from them.
void TPageFiller::WriteCountingFields() {
  if (fields == nullptr) return;
  for (const auto& p : job.PrintPages) {
    const int onPage = p->LabelCount();
    for (int i = 0; i < onPage; ++i) {
      const TPlacedLabel& label = p->Labels[static_cast<std::size_t>(i)];
      TDataRec* DR = label.Record();
      // Labels of a PDF job have no record and so get no numbers.
      if (DR == nullptr) continue;
      const qint64 counter = StrToInt64Lenient(FieldText(DR, fields->LabelCounter));
      SetNumber(DR, fields->TotalLabels, job.TotalLabels);
      // The label's own number is read back from its record: number 3 of 10 gives 10-3+1 = 8.
      // Repeated copies share a number and so share this one too.
      SetNumber(DR, fields->LabelCounterDec, job.TotalLabels - counter + 1);
      const int d = label.DesignIndex();
      const int perDesign = label.PrintedCount();
      const TVisualLabel* source = label.Source();
      // The template's design holds the final count, the placed label the count at its own
      // placing. Without a template design the label's own count serves as the total, and the
      // count down gives 1.
      const int designTotal = source && d < source->VisualDesigns->Count()
                                  ? source->VisualDesigns->Items(d)->DesignPrintedCount
                                  : perDesign;
      SetNumber(DR, fields->TotalLabelsPerDesign, designTotal);
      SetNumber(DR, fields->LabelCounterPerDesign, perDesign);
      SetNumber(DR, fields->LabelCounterPerDesignDec, designTotal - perDesign + 1);
      SetNumber(DR, fields->TotalLabelsPerPage, onPage);
      // Counts labels, not positions, so skipped places do not matter. On a page of 4, the first
      // label gets 1 and 4, the last 4 and 1.
      SetNumber(DR, fields->LabelCounterPerPage, i + 1);
      SetNumber(DR, fields->LabelCounterPerPageDec, onPage - i);
    }
  }
}

// Goes through the labels in page order for each counter, gathers a value for each matching label
// and then writes the values into the counter's field of those labels.
void TPageFiller::UpdateCounters() {
  for (const auto& counter : job.CounterPool.Items) {
    const bool saved = !counter->CounterSettings->UseDefaultStartNumber() &&
                       counter->CounterSettings->StoreLastPrintedNumber();
    // Pointers into the pages' label lists, in step with counter->Values. The pages must not
    // change until the values are written.
    std::vector<const TPlacedLabel*> matching;
    for (const auto& p : job.PrintPages)
      for (const TPlacedLabel& label : p->Labels) {
        // The template tells the label and its designs without a copy of the label.
        const TVisualLabel* owner = label.Source() ? label.Source() : label.get();
        const TVisualDesign* design = label.SourceDesign();
        if (design == nullptr ||
            !counter->IsCounterMatch(owner->Guid(), design->Source->Guid(), QString(), -1))
          continue;
        counter->CalculateAndAddValue(label.Record(), saved);
        matching.push_back(&label);
      }
    // A counter that goes on from its stored number first gets its values without that base, which
    // is added here. A measuring pass leaves the base out, and a preview passes 0 as the next
    // value.
    if (saved && !measuring) {
      counter->SetStartNumberFromSaved(isPreview ? 0 : counter->CalculateNextValueFromZeroBase());
      counter->AddBaseToValues(counter->StartNumber);
    }
    TFieldProps* field = GetCounterFieldProps(counter->NameOrAutoName());
    // Ends at the shorter of the two lists, so a label without a value keeps its field as it is.
    for (std::size_t k = 0; k < matching.size() && k < counter->Values.size(); ++k)
      SetNumber(matching[k]->Record(), field, counter->Values[k]);
  }
}

// Finds for each placed label how many copies its serial number needs, then fills the job again
// with that list. It gives one entry per label in page order, which PlaceLabel relies on.
TResult TPageFiller::MeasureSerialCopies() {
  for (const auto& t : job.PrintTemplates)
    for (TVisualDesign* design : *t->VisualDesigns)
      design->CopiesPerSerialNumberCounter_Value.clear();
  std::vector<int> copies;
  for (const auto& p : job.PrintPages)
    for (const auto& label : p->Labels) {
      label->SetShowDynamicData(true);
      TVisualDesign* design = label->GetDesign();
      TVisualLabelElement* element =
          design ? design->GetElementForCopiesPerSerialNumberFeature() : nullptr;
      TVisualLabel* source = label->LabelTemplateSource;
      const int d = label->DesignIndex();
      if (element == nullptr || source == nullptr || d >= source->VisualDesigns->Count()) {
        // A label without such an element still needs its entry; leaving it out would shift the
        // copies of all labels after it.
        copies.push_back(1);
        continue;
      }
      element->EvaluateDynamicData(true);
      TVisualDesign* sourceDesign = source->VisualDesigns->Items(d);
      // Only a text that differs from the last one of the same design starts a new serial number.
      // With 3 copies per number, the texts 001, 001, 002 give 3, 1, 3.
      if (element->OutputText != sourceDesign->CopiesPerSerialNumberCounter_Value) {
        const int n = element->Source()->CounterSettings().CopiesPerSerialNumber();
        copies.push_back(n < 2 ? 1 : n);
        sourceDesign->CopiesPerSerialNumberCounter_Value = element->OutputText;
      } else {
        copies.push_back(1);
      }
    }
  // The list is a local one, which is enough as the second filling ends before this returns. That
  // filling resets the job's pages and counts itself.
  return job.FillPrintPages(setTemplatePrinter, dontAbortOnFormulaErrors, copiesPerLabel, &copies,
                            isPreview);
}

void TPageFiller::RunBeforePrintScripts() {
  RunDesignPrintScripts(job, QStringLiteral("OnBeforePrintScript"), &TDesign::OnBeforePrintScript,
                        nullptr);
  // Only ever lowers the last page to print, to the number of pages that were really made.
  job.LastPage = std::min(job.LastPage, static_cast<int>(job.PrintPages.size()));
}

}  // namespace

TResult TPrintObject::FillPrintPages(bool setTemplatePrinter, bool dontAbortOnFormulaErrors,
                                     int copiesPerLabel,
                                     const std::vector<int>* copiesPerSerialNumberList,
                                     bool isPreview, const QString& previewSelectedPrinterName,
                                     TVisualLabel* previewSelectedLabel) {
  // Every call gets a filler of its own, so the cursor, path uses and counts start afresh; what
  // has to last between fillings is kept in the job.
  TPageFiller filler(*this, setTemplatePrinter, dontAbortOnFormulaErrors, copiesPerLabel,
                     copiesPerSerialNumberList, isPreview, previewSelectedPrinterName,
                     previewSelectedLabel);
  return filler.Run();
}

}  // namespace kp
