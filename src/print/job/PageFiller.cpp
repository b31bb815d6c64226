/*
 * Lays a job's records out as label cells on print pages, and gives each placed label its record
 * with the numbers it may show. Run resets the job, then goes template by template, or record by
 * record when templates may share pages, down to the single label. The open page, the next cell's
 * position and the flags stopped_ (an error or a cancel) and full_ (the page limit) are shared by
 * the whole chain. Numbers that need totals are written after the last label stands, when unused
 * templates and empty pages are gone. A job with copies per serial number is filled twice, the
 * first time to measure.
 */
#include "print/job/PageFiller.h"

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
#include "print/PrintContext.h"
#include "print/job/PageRanges.h"
#include "print/job/PrintObject.h"
#include "print/job/TemplateCache.h"
#include "print/outputs/PrintOutputSupport.h"
#include "print/settings/PrintSettings.h"
#include "printdata/ImportSettings.h"
#include "printdata/PrintDataBatches.h"
#include "printdata/TemplateImportSettings.h"
#include "render/VisualLabel.h"
#include "render/VisualLabelElement.h"
#include "render/VisualLabelElements.h"
#include "scripting/content/ScriptHost.h"
#include "scripting/formula/Formula.h"
#include "template/Design.h"
#include "template/LabelElement.h"

#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <poppler-qt6.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <future>
#include <iterator>
#include <utility>

namespace kp {

namespace {

// Every placed label carries a copy of all its template's designs, so the work of a label of
// many designs grows with the square of their number.
constexpr int kMaxPrintedDesigns = 1000;
// The values FillCommonDynamicValues gives a record.
constexpr std::size_t kCommonValues = 6;
// The least pages whose counting values a thread of its own writes.
constexpr std::size_t kPagesPerCountingRange = 256;
// The labels whose records a thread copies at least, and the threads that copy a batch's.
constexpr std::size_t kLabelsPerCopyRange = 128;
constexpr int kCopyThreads = 8;
// The records of a batch that a thread checks and prepares at least (PrepareBatch).
constexpr std::size_t kRecordsPerPrepareRange = 128;
// Put into the result's Val beside the error text when a name formula fails and the filling aborts
// for it. No other failure in the filling sets Val.
const QString kPathFormulaErrorMark = QStringLiteral("<ErrorToGetPathFromFormula>");

// Whether the file name's own extension names the output's format (given with its dot): in
// any letter case, and in either spelling of the formats that have two. ".xls" counts for
// Excel, whose output writes it as an Excel 97-2003 workbook.
bool NameEndsInFormat(const QString& fileName, const QString& extension) {
  // The text after the last dot is compared: "Photo.JPEG" against ".jpg" gives "jpeg" and "jpg",
  // which differ but stand in one spelling list, so the name keeps its own ending. A name without
  // a dot, or a format of fewer than two characters, has nothing to compare.
  const qsizetype dot = fileName.lastIndexOf(u'.');
  if (dot < 0 || extension.size() < 2) return false;
  const QString own = fileName.mid(dot + 1).toLower();
  const QString format = extension.mid(1).toLower();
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
  // The two can differ, since the path may have got an extension: "out/report" can be a folder
  // while "out/report.pdf" is not there yet. Looking at the path alone would miss that.
  for (const QString& name : {given, path}) {
    if (FolderOf(name).isEmpty()) continue;
    const QFileInfo info(name);
    if (info.isDir())
      return QStringLiteral("The output file \"%1\" is a folder. Name a file in it instead.")
          .arg(name);
    // A file that is not there yet is no regular file either, so its existence is asked first;
    // otherwise each new output file would be refused.
    if (info.exists() && !info.isFile())
      return QStringLiteral(
                 "The output file \"%1\" is a device or another special file, not a "
                 "file.")
          .arg(name);
  }
  return {};
}

}  // namespace

// A copy count below 1 is raised to 1, so a label is placed at least once. The list of serial
// copies is kept as a pointer and read while labels are placed, so it must outlive the filling.
TPageFiller::TPageFiller(TPrintObject& job, bool setTemplatePrinter, bool dontAbortOnFormulaErrors,
                         int copiesPerLabel, const std::vector<int>* copiesPerSerialNumberList,
                         bool isPreview, const QString& previewSelectedPrinterName,
                         TVisualLabel* previewSelectedLabel)
    : job_(job),
      fields_(AllFieldsMain()),
      setTemplatePrinter_(setTemplatePrinter),
      dontAbortOnFormulaErrors_(dontAbortOnFormulaErrors),
      copiesPerLabel_(std::max(copiesPerLabel, 1)),
      serialCopies_(copiesPerSerialNumberList),
      isPreview_(isPreview),
      previewPrinter_(previewSelectedPrinterName),
      previewLabel_(previewSelectedLabel) {}

TPageFiller::~TPageFiller() = default;

// Runs one whole filling and can be run for a job that continues an earlier one: the earlier
// placed records and the count of cut ones are then kept, while pages, totals and counter values
// begin anew. With no templates it returns an empty result before any progress is shown.
TResult TPageFiller::Run() {
  result_.CLear();
  ClearProgressCancel();
  job_.CancelFillingPrintPages = false;
  job_.TotalLabels = 0;
  if (!job_.ContinuesEarlierJob) job_.PlacedRecords.clear();
  job_.RecordsLeft = 0;
  if (!job_.ContinuesEarlierJob) job_.RecordsCut = 0;
  for (const auto& t : job_.PrintTemplates)
    for (TVisualDesign* design : *t->VisualDesigns) design->DesignPrintedCount = 0;
  // UpdateCounters pairs these values with the labels by position, so values left from an earlier
  // filling would shift the numbers of this one.
  for (const auto& counter : job_.CounterPool.Items) counter->Values.clear();
  job_.PrintPages.clear();
  if (job_.PrintTemplates.empty()) return result_;

  startTime_ = std::chrono::steady_clock::now();
  if (job_.EnableUI) {
    progressText_ = GetLangConst(QStringLiteral("cMsg239"));
    Progress::SetCaption(progressText_);
  }
  // An exception becomes the result's error text and goes no further, so Finish still runs and the
  // pages placed so far get their records and numbers.
  try {
    // Records read in batches are let go once placed; a job that needs them all reads them now.
    const bool batches = FillsInBatches();
    if (job_.PrintDataBatches && !batches) result_.ErrS = job_.ReadAllRecords();
    // Copying records later is left to jobs of one copy per label: a repeated label takes its
    // record from the copy before it, which must therefore have one already.
    deferRecords_ = job_.PrintDataBatches && batches && copiesPerLabel_ <= 1;
    if (!result_.ErrS.isEmpty())
      stopped_ = true;
    else if (job_.ExternalPdf)
      FillPdfJob();
    else
      FillLabelJob();
  } catch (...) {
    result_.ErrS = CurrentExceptionMessage();
  }
  Finish();
  // The pages of a measuring pass serve only to find the copies per label. Its placed records are
  // not noted and its scripts not run; the second filling does both.
  if (measuring_) return MeasureSerialCopies();
  // Noted after the filling, so that its own records do not count as placed by an earlier job
  // while it still runs.
  job_.PlacedRecords.insert(placedNow_.begin(), placedNow_.end());
  job_.RecordsCut += recordsCut_;
  RunBeforePrintScripts();
  return result_;
}

// Makes one page with one cell and one label without a record for each page of the PDF. The first
// template only lends its print settings and its output file name.
void TPageFiller::FillPdfJob() {
  TVisualLabel& t = *job_.PrintTemplates.front();
  t.IsLabelUsedForPrint = true;
  if (!GetPrintSettingsForLabel(t, GetPrintSettingsForPrint(t).PrinterName())) return;
  // GetPrintToFilePath makes its paths by going through the records, so one empty record stands in
  // for the data while the name is made and is taken away again afterwards.
  job_.PrintData->Clear();
  job_.PrintData->Add(std::make_unique<TDataRec>());
  const QStringList paths = GetPrintToFilePath(t);
  job_.PrintData->Clear();
  if (!result_.ErrS.isEmpty()) return;
  params_ = GetPrintSettingsForPrint(t).DrawParams;
  const int pageCount = job_.ExternalPdf->numPages();
  // A PDF over the limit is refused whole before its first page is made. Label jobs differ: they
  // fill up to the limit and leave the other records for the next job.
  if (pageCount > TPrintObject::kMaxPagesPerJob) {
    result_.ErrS = QStringLiteral("The PDF has %1 pages; at most %2 pages can be printed at once.")
                       .arg(pageCount)
                       .arg(TPrintObject::kMaxPagesPerJob);
    stopped_ = true;
    return;
  }
  for (int i = 0; i < pageCount; ++i) {
    AddNewPage(&t);
    page_->AddCoordinate(QRectF(startX_, startY_, params_.LabelSizePx.X, params_.LabelSizePx.Y));
    if (!paths.isEmpty() && !paths.front().isEmpty()) NamePage(paths.front());
    page_->AddToLabelsAsCopy(&t, 0, nullptr, -1);
  }
}

// Chooses between two orders. Grouped, each template takes its records from the whole data in
// turn; ungrouped, the records are taken in data order, each with its own template, so labels of
// different templates may share a page when printer, page size and orientation agree.
void TPageFiller::FillLabelJob() {
  if (job_.ReadyLabelTemplate && job_.ReadyLabelTemplate->TemplateType() == ttMeta)
    job_.GroupByLabelTemplate = job_.ReadyLabelTemplate->MetaLabelStructure().GroupByTemplate();
  if (!job_.GroupByLabelTemplate) {
    // Templates of one location (its designs printing apart) are kept together anyway.
    QStringList seen;
    for (const auto& t : job_.PrintTemplates) {
      if (t->TemplateType() == ttMeta) break;
      if (seen.contains(t->Location(), Qt::CaseInsensitive)) {
        job_.GroupByLabelTemplate = true;
        break;
      }
      seen << t->Location();
    }
  }
  // The second filling brings the list that the first one measured, and so does not measure again.
  // Without this test the two would call each other without end.
  if (serialCopies_ == nullptr)
    measuring_ = std::any_of(job_.PrintTemplates.begin(), job_.PrintTemplates.end(),
                             [](const std::unique_ptr<TVisualLabel>& t) {
                               return t->IsThereElementForCopiesPerSerialNumberFeature();
                             });

  if (job_.GroupByLabelTemplate) {
    for (const auto& t : job_.PrintTemplates) {
      if (stopped_) break;
      FillTemplate(*t, nullptr);
    }
    return;
  }
  const TFieldProps* labelField = fields_ ? fields_->label : nullptr;
  for (const auto& record : job_.PrintData->Items) {
    if (stopped_) break;
    const QString location = FieldText(record.get(), labelField);
    // The first template of that location wins, in any letter case. A record whose location names
    // none of the job's templates places nothing and is no error.
    const auto it = std::find_if(job_.PrintTemplates.begin(), job_.PrintTemplates.end(),
                                 [&](const std::unique_ptr<TVisualLabel>& t) {
                                   return t->Location().compare(location, Qt::CaseInsensitive) == 0;
                                 });
    if (it != job_.PrintTemplates.end()) FillTemplate(**it, record.get());
  }
}

// The job's own grouping field goes before the one of the template's import settings. It is then
// looked up by its variable name in the main field list; null, when either is missing, means the
// pages are not grouped.
const TFieldProps* TPageFiller::GroupingFieldOf(TVisualLabel& t) const {
  const TFieldProps* field = job_.GroupingField.get();
  if (field == nullptr)
    if (const TImportSettings* settings = ImportSettingsOf(t))
      field = settings->GetField_GroupPrintedPagesByThisField();
  if (field == nullptr || fields_ == nullptr) return nullptr;
  return fields_->GetFieldByTemplateVarName(field->TemplateVarName());
}

QStringList TPageFiller::CollectGroupingValues(const TVisualLabel& t,
                                               const TFieldProps* groupField) const {
  // Without a grouping field the one empty value makes FillTemplate run FillGroup once, and
  // IsPlaced then makes no test of the value.
  if (groupField == nullptr) return {QString()};
  QStringList values;
  const TFieldProps* labelField = fields_ ? fields_->label : nullptr;
  for (const auto& record : job_.PrintData->Items) {
    const QString location = FieldText(record.get(), labelField);
    if (location.isEmpty() || location != t.Location()) continue;
    const QString value = FieldText(record.get(), groupField);
    // Letter case is ignored and the first spelling is kept, in the order of the data: "Red",
    // "blue", "RED" give the two groups "Red" and "blue". IsPlaced compares in the same way, so
    // the "RED" record falls into the first group.
    if (!values.contains(value, Qt::CaseInsensitive)) values << value;
  }
  return values;
}

void TPageFiller::FillTemplate(TVisualLabel& t, const TDataRec* outerRecord) {
  const TFieldProps* groupField = GroupingFieldOf(t);
  for (const QString& value : CollectGroupingValues(t, groupField)) {
    if (stopped_) return;
    FillGroup(t, outerRecord, value);
  }
}

// Fills the pages of one template for one grouping value: settles the printer and its measures,
// opens a page when needed, makes the output paths and then places the matching records path by
// path. With an outer record given, only that record is considered. A failure sets stopped_, which
// ends the callers' loops too.
void TPageFiller::FillGroup(TVisualLabel& t, const TDataRec* outerRecord, const QString& value) {
  if (t.TemplateType() == ttMeta || t.TemplateType() == ttUnknown) return;
  if (t.VisualDesigns->Count() > kMaxPrintedDesigns) {
    result_.ErrS = QStringLiteral(
                       "The label \"%1\" has %2 designs; a label with more than %3 "
                       "designs cannot be printed.")
                       .arg(t.GetName())
                       .arg(t.VisualDesigns->Count())
                       .arg(kMaxPrintedDesigns);
    stopped_ = true;
    return;
  }
  groupValue_ = value;
  // The group may take another printer: the labels' common values are made anew.
  CopyDeferredRecords();
  // Labels whose records are not copied yet point into these values. Their records must be made
  // before the values go, or the pointers would be left hanging.
  commonValues_.clear();
  TPrintSettings& ps = GetPrintSettingsForPrint(t);
  // Templates keep their own printers when the user's settings or the data record ask for it, and
  // the preview's printer then replaces that of the previewed template alone. Otherwise one
  // printer serves the whole job: the preview's, or else the first template's.
  if (setTemplatePrinter_) {
    const TUserSettings* user = CurrentUserSettings();
    QString printer;
    if ((user && user->IsPrintDifferentTemplatesOnDifferentPrinters) ||
        !t.PrinterNameSpecifiedInDataRecord.isEmpty())
      printer =
          (previewLabel_ == &t && !previewPrinter_.isEmpty()) ? previewPrinter_ : ps.PrinterName();
    else
      printer = !previewPrinter_.isEmpty()
                    ? previewPrinter_
                    : GetPrintSettingsForPrint(*job_.PrintTemplates.front()).PrinterName();
    if (!GetPrintSettingsForLabel(t, printer)) return;
  }
  // The callback is taken out of the job before it is called, so it runs once, for the first group
  // whose settings are ready, and not again for later groups.
  if (job_.SettingsSettled) std::exchange(job_.SettingsSettled, nullptr)();

  // Labels in a printer's own language get a page each and no cells. They skip the measures, the
  // start position and the file names below, and go through the records with one empty path.
  printerLanguage_ = t.TemplateType() == ttPrinterLanguage;
  imagesOutput_ = ps.PrinterType == printImages;
  QStringList paths;
  if (printerLanguage_) {
    paths << QString();
  } else {
    params_ = ps.DrawParams;
    if (params_.DpiX == 0) {
      stopped_ = true;
      return;
    }
    direction_ = ps.PrintDirection;
    // A change of printer, page size or orientation always needs a new page. A change of template
    // needs one only in a grouped job; in an ungrouped one the next template goes on in the open
    // page's next cell.
    const bool newPage = previousTemplate_ == nullptr || ps.PrinterName() != previousPrinter_ ||
                         !(ps.PageSize == previousPageSize_) ||
                         ps.OrientationIsLandscape() != previousLandscape_ ||
                         (job_.GroupByLabelTemplate && previousTemplate_ != &t);
    if (newPage && !AddNewPage(&t)) {
      // The records of the template are counted for the next job.
      for (const auto& record : job_.PrintData->Items) {
        if (outerRecord && record.get() != outerRecord) continue;
        if (IsPlaced(t, *record, GroupingFieldOf(t), value, QString(), {}) &&
            job_.PlacedRecords.count({&t, record.get()}) == 0)
          ++job_.RecordsLeft;
      }
      return;
    }
    previousTemplate_ = &t;
    previousPrinter_ = ps.PrinterName();
    previousPageSize_ = ps.PageSize;
    previousLandscape_ = ps.OrientationIsLandscape();
    if (page_ == nullptr) return;

    // Only the job's very first page skips positions, before anything stands on it: page
    // drawing counts on them at its start.
    const TPoint start = ps.Layout_StartPrintingWith;
    if (job_.PrintPages.size() == 1 && page_->CoordinateCount() == 0 &&
        !(start.X == 1 && start.Y == 1)) {
      const int across = std::max(params_.LabelCount.X, 1);
      const int down = std::max(params_.LabelCount.Y, 1);
      // The skipped cells are counted in the direction of printing. To start at column 2, row 2 of
      // a page 3 across and 5 down, rows first skips (2-1)*3+2-1 = 4 cells and columns first
      // (2-1)*5+2-1 = 6.
      int skip = direction_ == pdLeftToRightAndTopToBottom ? (start.Y - 1) * across + start.X - 1
                                                           : (start.X - 1) * down + start.Y - 1;
      // A start position outside the layout is brought back into it, so that at least the page's
      // last cell stays free for a label.
      skip = std::clamp(skip, 0, across * down - 1);
      for (int i = 0; i < skip; ++i) PlaceNextLabel();
    }
    paths = GetPrintToFilePath(t);
    // namedByFormula_ is set by the call just before, so the test has to follow it. That call saw
    // only the records read so far; after the rest are read, the paths are made again for the full
    // data.
    if (result_.ErrS.isEmpty() && job_.PrintDataBatches && namedByFormula_) {
      // Names that a formula makes sort the pages by file over every record.
      result_.ErrS = job_.ReadAllRecords();
      if (result_.ErrS.isEmpty()) paths = GetPrintToFilePath(t);
    }
    if (!result_.ErrS.isEmpty()) {
      stopped_ = true;
      return;
    }
  }

  const TFieldProps* groupField = GroupingFieldOf(t);
  for (int k = 0; k < paths.size() && !stopped_; ++k) {
    const QString& path = paths[k];
    // Each path after the first begins a page of its own; the empty one among others (the
    // rows whose name formula failed) too, so that no label lands in another row's file.
    if (k > 0 && (column_ != 0 || row_ != 0)) AddNewPage(&t);
    if (!path.isEmpty()) NamePage(path);
    pagePath_ = path;
    // While this list is empty, the records are tested one by one with IsPlaced. ReadNextBatch
    // fills it for the batches it reads, whose tests are already done.
    batchPlaced_.clear();
    for (int i = 0; !stopped_; ++i) {
      // At the end of the records in memory the next batch takes their place and i goes back to 0,
      // so the same loop runs on over the new records. It ends when no batch follows.
      if (i >= job_.PrintData->Count() && !ReadNextBatch(t, path, i)) break;
      TDataRec& record = *job_.PrintData->Items[static_cast<std::size_t>(i)];
      if (outerRecord && &record != outerRecord) continue;
      // An earlier filling's records are passed over first: the test is cheap.
      if (job_.ContinuesEarlierJob && job_.PlacedRecords.count({&t, &record}) > 0) continue;
      if (!batchPlaced_.empty()) {
        if (batchPlaced_[static_cast<std::size_t>(i)]) PlaceRecord(t, record, i, path, true);
      } else if (IsPlaced(t, record, groupField, value, path, paths)) {
        PlaceRecord(t, record, i, path, false);
      }
    }
  }
  // The cells left on the template's last page are added without labels. The page then counts as
  // full, so the next grouping value of the same template begins a new page although its printer
  // settings have not changed.
  if (!printerLanguage_ && job_.GroupByLabelTemplate && page_ && pageTemplate_ == &t &&
      result_.ErrS.isEmpty())
    while (PlaceNextLabel()) {
    }
}

// Tells whether a record can be let go once its labels are placed. That needs one normal template
// without grouping, without copies per serial number and with no preview or after-print callback,
// as these would come back to the records or sort them. An element without its source cannot be
// checked for scripts and so counts against it.
bool TPageFiller::FillsInBatches() const {
  if (job_.ExternalPdf || !job_.GroupByLabelTemplate || isPreview_ || serialCopies_ ||
      job_.OnAfterPrint || job_.PrintTemplates.size() != 1)
    return false;
  TVisualLabel& t = *job_.PrintTemplates.front();
  if (t.TemplateType() != ttNormal || GroupingFieldOf(t) != nullptr ||
      t.IsThereElementForCopiesPerSerialNumberFeature() ||
      !t.OutputFileSpecifiedInDataRecord.isEmpty())
    return false;
  // Scripts may reach every record of the job.
  for (TVisualDesign* design : *t.VisualDesigns) {
    const TDesign& source = *design->Source;
    if (!StripContentTypeMarker(source.OnBeforePrintScript()).trimmed().isEmpty() ||
        !StripContentTypeMarker(source.OnAfterPrintScript()).trimmed().isEmpty() ||
        !design->VisualElements)
      return false;
    for (const TVisualLabelElement* element : *design->VisualElements) {
      const TLabelElement* own = element->Source();
      if (own == nullptr) return false;
      const TContentType type = own->ContentType();
      if (type == ctPascal || type == ctJavaScript) return false;
    }
  }
  return true;
}

// Replaces the placed records by the next batch, sets the caller's index back to 0 and prepares
// the new records. False means the loop is over: no batches are left, the job is full or stopped,
// the read failed or it brought nothing.
bool TPageFiller::ReadNextBatch(TVisualLabel& t, const QString& path, int& index) {
  if (!job_.PrintDataBatches || job_.PrintDataBatches->AtEnd() || full_ || stopped_) return false;
  batchPlaced_.clear();
  // Labels still waiting for their copies point at the records that are about to go, so they are
  // copied first. Only then do the labels hold records of their own.
  CopyDeferredRecords();
  // Every record of the batch is placed (FillsInBatches): their labels hold copies of them.
  QSet<const void*> released;
  released.reserve(job_.PrintData->Items.size());
  for (const auto& record : job_.PrintData->Items) {
    // Placed records are known by their address, and a record of the next batch may be created at
    // an address that has become free. A key left behind would make that new record look placed
    // and lose its labels.
    job_.PlacedRecords.erase({&t, record.get()});
    released.insert(record.get());
  }
  // In one pass: a filling reads many batches.
  std::erase_if(placedNow_, [&](const std::pair<const void*, const void*>& key) {
    return key.first == &t && released.contains(key.second);
  });
  // The new records are appended behind the old ones, so the old count tells which to take off the
  // front. With 500 old and 500 new, entries 0 to 499 go and the new ones begin at 0.
  const auto placed = static_cast<std::ptrdiff_t>(job_.PrintData->Items.size());
  const QString error = job_.ReadNextRecords();
  auto& items = job_.PrintData->Items;
  const auto placedEnd = items.begin() + std::min(placed, std::ssize(items));
  // Nothing refers to them any more: they go beside the next batch's placing.
  auto gone = std::make_shared<std::vector<std::unique_ptr<TDataRec>>>(
      std::make_move_iterator(items.begin()), std::make_move_iterator(placedEnd));
  items.erase(items.begin(), placedEnd);
  // The destroying of the batch before is waited for first, so that at most one batch is being
  // destroyed beside the filling.
  if (batchGone_.valid()) batchGone_.get();
  batchGone_ = RunBeside([gone] { gone->clear(); });
  if (!error.isEmpty()) {
    result_.ErrS = error;
    stopped_ = true;
    return false;
  }
  // As GetPrintToFilePath names the records of a name that no formula makes.
  for (const auto& record : job_.PrintData->Items) record->PrintToFilePath = path;
  index = 0;
  if (job_.PrintData->Items.empty()) return false;
  PrepareBatch(t);
  return true;
}

// Makes the values that the labels of one design share and keeps them per template and design
// until FillGroup clears them. Each set is held by its own pointer, so the addresses that deferred
// labels keep stay good when the list grows.
const TDataRec& TPageFiller::CommonValues(const TVisualLabel& t, int designIndex) {
  for (const TCommonValues& known : commonValues_)
    if (known.Template == &t && known.DesignIndex == designIndex) return *known.Values;
  auto values = std::make_unique<TDataRec>();
  t.FillCommonDynamicValuesOf(*values, designIndex);
  commonValues_.push_back({&t, designIndex, std::move(values)});
  return *commonValues_.back().Values;
}

// A record is taken when it has the grouping value, names this template and has this output path.
// The first two tests ignore letter case; the path must match exactly. With an empty path and an
// empty list the path excludes nothing, which is how the records left by a full job are counted.
bool TPageFiller::IsPlaced(const TVisualLabel& t, const TDataRec& record,
                           const TFieldProps* groupField, const QString& value, const QString& path,
                           const QStringList& paths) const {
  if (groupField && FieldText(&record, groupField).compare(value, Qt::CaseInsensitive) != 0)
    return false;
  if (!NamesTemplate(t, record, recordLocation_)) return false;
  // The empty path takes the records that have no path of this list (no output file, or a
  // name formula that failed for them), so a record is never placed twice.
  if (path.isEmpty())
    return !paths.contains(record.PrintToFilePath) || record.PrintToFilePath.isEmpty();
  return path == record.PrintToFilePath;
}

// The key is made at the first request and then kept by the template's address. That first request
// writes to the table, so it must not come from several threads at once.
const QString& TPageFiller::OwnTemplateId(const TVisualLabel& t) const {
  auto known = templateIds_.constFind(&t);
  if (known == templateIds_.constEnd())
    known = templateIds_.insert(
        &t, TPrintObject::GetTemplateIDForPrintEngine(&t, nullptr, QString(), -1));
  return *known;
}

// The record's key is made with this template's design index, so that both keys are of the same
// form. The location memo is changed on the way, so each thread needs one of its own.
bool TPageFiller::NamesTemplate(const TVisualLabel& t, const TDataRec& record,
                                TLocationKeyMemo& location) const {
  const QString asked = TPrintObject::GetTemplateIDForPrintEngine(nullptr, &record, QString(),
                                                                  t.DesignIndex(), &location);
  return OwnTemplateId(t).compare(asked, Qt::CaseInsensitive) == 0;
}

void TPageFiller::PrepareBatch(TVisualLabel& t) {
  const auto& items = job_.PrintData->Items;
  // Both lists get their full size before the threads start. Each thread then writes only the
  // entries of its own range, and no lock is needed. A record of another template keeps its 0 and
  // is passed over by FillGroup.
  batchPlaced_.assign(items.size(), 0);
  batchQuantity_.assign(items.size(), QString());
  // In a batch filling no field groups the records and every record of a batch has its path
  // (ReadNextBatch): whether IsPlaced takes one is its template key alone. The template's own
  // key is made here, before the threads read it.
  OwnTemplateId(t);
  // PrepareRecord reads these shared values from several threads, so they must be ready before the
  // first of them starts.
  MakeRecordCommonValues(t);
  ForEachPageRange(
      items.size(), kRecordsPerPrepareRange,
      [&](std::size_t, std::size_t begin, std::size_t end) {
        TLocationKeyMemo location;
        for (std::size_t i = begin; i < end; ++i) {
          TDataRec& record = *items[i];
          if (!NamesTemplate(t, record, location)) continue;
          batchPlaced_[i] = 1;
          batchQuantity_[i] = PrepareRecord(t, record);
        }
      },
      kCopyThreads);
}

// Settles how many labels the record asks for and writes the common values into it. It changes
// nothing but the record, so different records can be prepared side by side;
// MakeRecordCommonValues must have run for the template before.
QString TPageFiller::PrepareRecord(const TVisualLabel& t, TDataRec& record) const {
  TFieldProps* quantityField = fields_ ? fields_->PrintQuantity : nullptr;
  QString quantity = FieldText(&record, quantityField).trimmed();
  // An empty quantity takes the default of the template's import settings. It is written back into
  // the record, so that a label showing the quantity shows the one that was used.
  if (quantity.isEmpty()) {
    if (const TImportSettings* settings = ImportSettingsOf(t))
      quantity = settings->PrintDataSettings->DefaultPrintQuantity;
    if (quantityField) record.SetValue(quantityField, quantity);
  }
  // The record keeps these values: room for them alone, not a doubled list, as records add up.
  record.FieldsValues.reserve(record.FieldsValues.size() + kCommonValues);
  SetCommonDynamicValues(record, recordCommon_->Values);
  return quantity;
}

void TPageFiller::MakeRecordCommonValues(TVisualLabel& t) {
  const TPrintSettings& ps = GetPrintSettingsForPrint(t);
  const TVisualDesign* design = t.GetDesign();
  // The values are made again only when the template, its current design or the printer differs
  // from last time. A run of records of one template thus shares one set.
  if (recordCommon_ && recordCommon_->Template == &t && recordCommon_->Design == design &&
      recordCommon_->Printer == ps.PrinterName())
    return;
  recordCommon_ = TRecordCommonValues{&t, design, ps.PrinterName(),
                                      MakeCommonDynamicValues(t.DynamicFacts(design), AppSettings())};
}

// Places a record whole or not at all. If the page limit is met halfway, the pages, cells and
// counts go back to where they stood and the record is counted for the next job. Whatever placing
// a label changes has to be noted here and put back below, or the next job's pages would not
// follow on from this one's.
void TPageFiller::PlaceRecord(TVisualLabel& t, TDataRec& record, int recordIndex,
                              const QString& path, bool prepared) {
  const std::pair<const void*, const void*> key(&t, &record);
  if (job_.PlacedRecords.count(key) > 0) return;
  // Once the job is full, the records still to come are only counted and no page is touched.
  if (full_) {
    ++job_.RecordsLeft;
    return;
  }
  // Where the filling stood: a record that does not fit in the job whole goes to the next one.
  const std::size_t pagesBefore = job_.PrintPages.size();
  TPrintPage* const pageBefore = page_;
  const int labelsBefore = page_ ? page_->LabelCount() : 0;
  const int cellsBefore = page_ ? page_->CoordinateCount() : 0;
  const TVisualLabel* const pageTemplateBefore = pageTemplate_;
  const float xBefore = x_, yBefore = y_, startXBefore = startX_, startYBefore = startY_;
  const int columnBefore = column_, rowBefore = row_;
  const int totalBefore = job_.TotalLabels;
  const int recordsBefore = dataRecordCounter_;
  const std::size_t deferredBefore = deferred_.size();
  std::vector<int> printedBefore;
  for (const TVisualDesign* design : *t.VisualDesigns)
    printedBefore.push_back(design->DesignPrintedCount);

  PlaceRecordLabels(t, record, recordIndex, path, prepared);
  if (!full_) {
    ++recordsPlaced_;
    placedNow_.push_back(key);
    return;
  }
  // The job's first record cannot be put off: the next job would start with it again and be full
  // at the same place. Its labels up to the limit are kept and it counts as placed, but cut.
  if (recordsPlaced_ == 0) {
    // Larger than a job: what fitted prints.
    ++recordsCut_;
    ++recordsPlaced_;
    placedNow_.push_back(key);
    return;
  }
  ++job_.RecordsLeft;
  // Each page taken back also gives up its file name, so that the name counts match the pages that
  // remain. The count is lowered before the page goes, as the name is read from the page itself.
  while (job_.PrintPages.size() > pagesBefore) {
    const QString& named = job_.PrintPages.back()->PrintToFilePath;
    auto it = pathUses_.find(named);
    if (it != pathUses_.end() && --*it <= 0) pathUses_.erase(it);
    job_.PrintPages.pop_back();
  }
  page_ = pageBefore;
  if (page_) {
    page_->Labels.resize(static_cast<std::size_t>(labelsBefore));
    page_->TrimCoordinates(cellsBefore);
  }
  pageTemplate_ = pageTemplateBefore;
  x_ = xBefore;
  y_ = yBefore;
  startX_ = startXBefore;
  startY_ = startYBefore;
  column_ = columnBefore;
  row_ = rowBefore;
  job_.TotalLabels = totalBefore;
  dataRecordCounter_ = recordsBefore;
  // The waiting entries name their labels by page and position. Those of the labels just taken
  // back would point at places that are gone.
  deferred_.resize(deferredBefore);
  for (int d = 0; d < t.VisualDesigns->Count() && d < static_cast<int>(printedBefore.size()); ++d)
    t.VisualDesigns->Items(d)->DesignPrintedCount = printedBefore[static_cast<std::size_t>(d)];
}

// Places the labels of one record. With design A wanted 2 times and B once, the total is 3 and the
// largest quantity 2: the plain order gives A, A, B, and the alternating one A, B in its first
// pass and A in the second.
void TPageFiller::PlaceRecordLabels(TVisualLabel& t, TDataRec& record, int recordIndex,
                                    const QString& path, bool prepared) {
  QString quantity;
  if (prepared) {
    quantity = batchQuantity_[static_cast<std::size_t>(recordIndex)];
  } else {
    MakeRecordCommonValues(t);
    quantity = PrepareRecord(t, record);
  }
  ++dataRecordCounter_;

  t.SetDesignsPrintQuantity(quantity);
  // The labels this template places for the record: the quantities of its own designs.
  int total = 0;
  int largest = 0;
  // Only the designs chosen for printing count towards the record's total, and a negative quantity
  // counts as 0. The total is set before the first label is placed, since the labels' numbers are
  // reckoned from it.
  for (const int d : t.PrintDesignIndexes) {
    if (d < 0 || d >= t.VisualDesigns->Count()) continue;
    const int q = std::max(t.VisualDesigns->Items(d)->PrintQuantity, 0);
    total += q;
    largest = std::max(largest, q);
  }
  record.TotalLabelsPerRecord = total;
  recordLabelNumber_ = 0;

  if (!t.IsAlternatingPrint) {
    for (const int d : t.PrintDesignIndexes) {
      if (d < 0 || d >= t.VisualDesigns->Count()) continue;
      for (int n = 0; n < t.VisualDesigns->Items(d)->PrintQuantity && !stopped_ && !full_; ++n)
        PlaceLabel(t, record, recordIndex, d, path);
    }
    return;
  }
  for (int pass = 1; pass <= largest && !stopped_ && !full_; ++pass)
    for (const int d : t.PrintDesignIndexes)
      if (d >= 0 && d < t.VisualDesigns->Count() &&
          t.VisualDesigns->Items(d)->PrintQuantity >= pass && !stopped_ && !full_)
        PlaceLabel(t, record, recordIndex, d, path);
}

// Asked before each cell, so a long filling can end between any two labels. A limit of 0 seconds
// or less means no limit. The job's own cancel flag stops without an error text, while a cancel in
// the progress window gives one.
bool TPageFiller::CheckLimits() {
  const int limitSec = PrintContext().PageFillingLimitSec;
  const auto elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - startTime_);
  if (limitSec > 0 && elapsed.count() > limitSec) {
    result_.ErrS = FormatLangText(GetLangConst(QStringLiteral("cMsg261")),
                                  {QString::number(std::lround(elapsed.count()))});
    stopped_ = true;
    return false;
  }
  const int pages = static_cast<int>(job_.PrintPages.size());
  // Beyond 100 pages the caption is renewed at each full twenty, so first at 120 and then at 140.
  if (job_.EnableUI && pages > 100 && pages % 20 == 0)
    Progress::SetCaption(progressText_ + QStringLiteral("\r\n") + QString::number(pages));
  if (job_.CancelFillingPrintPages) {
    stopped_ = true;
    return false;
  }
  if (ProgressCancelRequested()) {
    result_.ErrS = GetLangConst(QStringLiteral("cMsg257")) + u'.';
    stopped_ = true;
    return false;
  }
  return true;
}

// Places one label with its copies. The first copy raises the counters; the others get a cell each
// but keep the first one's record, numbers and printed count. It ends early when a limit is met or
// no page can be added, and PlaceRecord then decides what stays.
void TPageFiller::PlaceLabel(TVisualLabel& t, TDataRec& record, int recordIndex, int designIndex,
                             const QString& path) {
  int serial = 1;
  // TotalLabels has not been raised yet, so it is this label's place in the list counted from 0.
  // With the list 1, 3 and two copies per label, the second label gets 3*2 = 6 cells. A label
  // beyond the list's end counts as 1.
  if (serialCopies_ && job_.TotalLabels < static_cast<int>(serialCopies_->size()))
    serial = std::max((*serialCopies_)[static_cast<std::size_t>(job_.TotalLabels)], 1);
  const int repeats = serial * (measuring_ ? 1 : copiesPerLabel_);
  const TPlacedLabel* previous = nullptr;
  for (int copy = 0; copy < repeats; ++copy) {
    if (!CheckLimits()) return;
    if (printerLanguage_) {
      if (!AddNewPage(&t)) return;
    } else {
      if (PageIsFull()) {
        if (!AddNewPage(&t)) return;
        if (!path.isEmpty()) NamePage(path);
      }
      page_->AddCoordinate(QRectF(x_, y_, params_.LabelSizePx.X, params_.LabelSizePx.Y));
      Advance();
    }
    t.IsLabelUsedForPrint = true;
    TPlacedLabel* placed = nullptr;
    if (previous == nullptr) {
      ++job_.TotalLabels;
      ++recordLabelNumber_;
      ++t.VisualDesigns->Items(designIndex)->DesignPrintedCount;
      const TDataRec& common = CommonValues(t, designIndex);
      // The label is placed without a record and noted for CopyDeferredRecords, which can copy
      // many at once on several threads. The page must be the job's last, because its number is
      // taken from the count of pages.
      if (deferRecords_ && repeats == 1 && fields_ && page_ == job_.PrintPages.back().get()) {
        page_->AddToLabelsAsCopy(&t, designIndex, nullptr, recordIndex);
        const qint64 totalRecords = job_.TotalRecordCount();
        const qint64 perRecord = record.TotalLabelsPerRecord;
        // The seven numbers are fixed now, because the counters have moved on by the time the
        // record is copied. Their order must match the field list in CopyDeferredRecords. For the
        // second of 5 labels, the number counted down is 5-2+1 = 4.
        deferred_.push_back(
            {job_.PrintPages.size() - 1,
             page_->Labels.size() - 1,
             &t,
             designIndex,
             &record,
             &common,
             {job_.TotalLabels, perRecord, recordLabelNumber_, perRecord - recordLabelNumber_ + 1,
              totalRecords, dataRecordCounter_, totalRecords - dataRecordCounter_ + 1}});
        return;
      }
      placed = &page_->AddToLabelsAsCopy(&t, designIndex, &record, recordIndex, &common);
    } else {
      // A repeat copies the record of the label before it, which already holds the numbers,
      // instead of making a new one from the source. If that label has no record, neither has the
      // repeat.
      std::unique_ptr<TDataRec> shown;
      if (const TDataRec* before = previous->Record()) {
        shown = std::make_unique<TDataRec>();
        shown->Assign(before);
      }
      page_->Labels.emplace_back(&t, designIndex, std::move(shown), recordIndex,
                                 previous->PrintedCount());
      placed = &page_->Labels.back();
    }
    previous = placed;
    TDataRec* DR = placed->Record();
    if (fields_ && DR) {
      const int totalRecords = job_.TotalRecordCount();
      SetNumber(DR, fields_->LabelCounter, job_.TotalLabels);
      SetNumber(DR, fields_->TotalLabelsPerRecord, record.TotalLabelsPerRecord);
      SetNumber(DR, fields_->LabelCounterPerRecord, recordLabelNumber_);
      SetNumber(DR, fields_->LabelCounterPerRecordDec,
                record.TotalLabelsPerRecord - recordLabelNumber_ + 1);
      SetNumber(DR, fields_->TotalDataRecords, totalRecords);
      SetNumber(DR, fields_->DataRecordCounter, dataRecordCounter_);
      SetNumber(DR, fields_->DataRecordCounterDec, totalRecords - dataRecordCounter_ + 1);
    }
  }
}

// Gives the waiting labels their records. It has to run before the common values are cleared,
// before a batch's records are let go and before the final numbers are written. Labels wait only
// when there is a field list, so past the first test the fields can be read.
void TPageFiller::CopyDeferredRecords() {
  if (deferred_.empty()) return;
  TFieldProps* const counted[] = {fields_->LabelCounter,          fields_->TotalLabelsPerRecord,
                                  fields_->LabelCounterPerRecord, fields_->LabelCounterPerRecordDec,
                                  fields_->TotalDataRecords,      fields_->DataRecordCounter,
                                  fields_->DataRecordCounterDec};
  // As PlaceLabel makes them; each range of labels with its own texts of the numbers.
  ForEachPageRange(
      deferred_.size(), kLabelsPerCopyRange,
      [&](std::size_t range, std::size_t begin, std::size_t end) {
        QHash<qint64, QVariant> own;
        // The first range uses the filling's own table of number texts and the others a table
        // each, so that no two threads change the same one.
        QHash<qint64, QVariant>& numbers = range == 0 ? numberValues_ : own;
        for (std::size_t i = begin; i < end; ++i) {
          const TDeferredRecord& d = deferred_[i];
          std::unique_ptr<TDataRec> record =
              TPrintPage::LabelRecord(*d.Template, d.DesignIndex, *d.Source, d.Common);
          for (std::size_t n = 0; n < d.Numbers.size(); ++n)
            SetNumber(numbers, record.get(), counted[n], d.Numbers[n]);
          job_.PrintPages[d.Page]->Labels[d.Label].GiveRecord(std::move(record));
        }
      },
      kCopyThreads);
  deferred_.clear();
}

void TPageFiller::SetNumber(TDataRec* DR, TFieldProps* field, qint64 value) {
  SetNumber(numberValues_, DR, field, value);
}

// Keeps one text per number, so that records with equal numbers share it: the same total is
// written into each label of a job. A missing record or field is passed over.
void TPageFiller::SetNumber(QHash<qint64, QVariant>& numbers, TDataRec* DR, TFieldProps* field,
                            qint64 value) {
  if (DR == nullptr || field == nullptr) return;
  auto known = numbers.constFind(value);
  if (known == numbers.constEnd()) known = numbers.insert(value, QVariant(QString::number(value)));
  DR->SetValue(field, *known);
}

// Opens an empty page and sets the next cell to its first position. At the page limit it opens
// none and sets full_, which stays set for the rest of the filling, so later calls fail at once
// and page_ still points at the last page.
bool TPageFiller::AddNewPage(const TVisualLabel* t) {
  if (full_) return false;
  if (static_cast<int>(job_.PrintPages.size()) >= TPrintObject::kMaxPagesPerJob) {
    full_ = true;
    return false;
  }
  auto created = std::make_unique<TPrintPage>();
  created->GroupingFieldValue = groupValue_;
  page_ = created.get();
  job_.PrintPages.push_back(std::move(created));
  pageTemplate_ = t;
  if (t && t->TemplateType() == ttNormal) {
    // The first cell stands at the margin less the offset that the printer adds by itself: a
    // margin of 40 pixels and an offset of 12 give 28.
    startX_ = params_.MarginsPx.Left - params_.PhysicalOffsetX;
    startY_ = params_.MarginsPx.Top - params_.PhysicalOffsetY;
    x_ = startX_;
    y_ = startY_;
    column_ = 0;
    row_ = 0;
  } else if (t && t->TemplateType() == ttPrinterLanguage) {
    startX_ = startY_ = x_ = y_ = 0;
    column_ = row_ = 1;
  }
  return true;
}

// Gives the open page its output file. Image outputs write a file per page, so a path that is
// taken, here or by an earlier job, gets a number; other outputs let many pages share one path.
void TPageFiller::NamePage(const QString& path) {
  if (page_ == nullptr || full_) return;
  // As GetUniqueSaveToFilePathForPage names it, counting the pages' paths as they are given.
  const auto used = [this](const QString& candidate) {
    return pathUses_.value(candidate) > 0 || job_.EarlierPagePaths.contains(candidate);
  };
  QString named = path;
  if (imagesOutput_ && !path.isEmpty() && used(path)) {
    // Numbers begin at 2, as the first page keeps the plain name. The number reached is remembered
    // for each path, so a job of many pages does not search from 2 again for each one.
    int& n = nextNumber_[path];
    n = std::max(n, 2);
    while (used(TPrintObject::NumberedPath(path, n, false))) ++n;
    named = TPrintObject::NumberedPath(path, n, false);
  }
  // A page that is renamed gives its old name up first, so that the counts tell how many pages
  // bear each name now.
  if (!page_->PrintToFilePath.isEmpty()) {
    auto it = pathUses_.find(page_->PrintToFilePath);
    if (it != pathUses_.end() && --*it <= 0) pathUses_.erase(it);
  }
  page_->PrintToFilePath = named;
  if (!named.isEmpty()) ++pathUses_[named];
}

// No page at all counts as full, so the first label opens one. Otherwise the slower index decides:
// on a page 3 across and 4 down filled by rows, row_ becomes 4 after the twelfth cell and the page
// is full.
bool TPageFiller::PageIsFull() const {
  if (page_ == nullptr) return true;
  return direction_ == pdLeftToRightAndTopToBottom ? row_ >= std::max(params_.LabelCount.Y, 1)
                                                   : column_ >= std::max(params_.LabelCount.X, 1);
}

// Moves to the next cell without looking whether it is still on the page; PageIsFull tells that.
// With two labels of 100 pixels across, a gap of 10 and a start at 28, x_ goes 28, 138 and back to
// 28, one label height and gap further down.
void TPageFiller::Advance() {
  const int across = std::max(params_.LabelCount.X, 1);
  const int down = std::max(params_.LabelCount.Y, 1);
  if (direction_ == pdLeftToRightAndTopToBottom) {
    x_ += params_.LabelSizePx.X + params_.GapPx.X;
    if (++column_ >= across) {
      column_ = 0;
      ++row_;
      x_ = startX_;
      y_ += params_.LabelSizePx.Y + params_.GapPx.Y;
    }
  } else {
    y_ += params_.LabelSizePx.Y + params_.GapPx.Y;
    if (++row_ >= down) {
      row_ = 0;
      ++column_;
      y_ = startY_;
      x_ += params_.LabelSizePx.X + params_.GapPx.X;
    }
  }
}

// Adds a cell that has no label, for the positions skipped at the start and those left over at the
// end. It never opens a page: a full one gives false, which ends the filling-up loop.
bool TPageFiller::PlaceNextLabel() {
  if (PageIsFull()) return false;
  page_->AddCoordinate(QRectF(x_, y_, params_.LabelSizePx.X, params_.LabelSizePx.Y));
  Advance();
  return true;
}

// Returns the different output paths in the order they first come up and notes in each record the
// path it goes to, which IsPlaced compares later. The name comes from the data record, then the
// request, then the print settings. An empty list goes with an error; one empty path means that no
// file is named.
QStringList TPageFiller::GetPrintToFilePath(TVisualLabel& t) {
  TPrintSettings& ps = GetPrintSettingsForPrint(t);
  QString source = t.OutputFileSpecifiedInDataRecord;
  if (source.isEmpty()) source = job_.APIOutputFile;
  if (source.isEmpty()) source = ps.PrintToFile_NameFormula;
  if (!ps.IsPrinterTypeBuiltIn() || StripContentTypeMarker(source).trimmed().isEmpty())
    return {QString()};

  const QString extension = ps.GetFileExtensionForPrinterType(false);
  const bool byFormula =
      GetContentTypeOfText(source) != ctText || StripContentTypeMarker(source).isEmpty();
  namedByFormula_ = byFormula;
  // The source serves as the formula when it is marked as one and has text behind its mark. In the
  // other cases that are not plain text, the name formula of the print settings is used.
  QString formulaText = ps.PrintToFile_NameFormula;
  if (byFormula && GetContentTypeOfText(source) == ctFormula &&
      !StripContentTypeMarker(source, ctFormula).isEmpty())
    formulaText = source;
  QStringList paths;
  QSet<QString> listed;  // paths' own entries, so that many files take no quadratic look-up
  // A name that no formula makes is the same for every record: its path is made and checked
  // once. A formula's names are checked once each.
  QString fixedPath;
  QHash<QString, QString> refusals;
  for (int i = 0; i < job_.PrintData->Count(); ++i) {
    TDataRec& record = *job_.PrintData->Items[static_cast<std::size_t>(i)];
    if (!byFormula && i > 0) {
      record.PrintToFilePath = fixedPath;
      continue;
    }
    QString name;
    bool formulaError = false;
    if (byFormula) {
      QString message;
      try {
        TFormula formula;
        formula.SetSourceStr(formulaText);
        formula.Parse(true);
        formula.Exec(&record);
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
      // The message names the record counted from 1. When formula errors are to be passed over,
      // the filling goes on and the failed records share one empty path instead.
      if (formulaError && !dontAbortOnFormulaErrors_) {
        result_.ErrS =
            FormatLangText(GetLangConst(QStringLiteral("cMsg280")),
                           {QString::number(i + 1), StripContentTypeMarker(formulaText)}) +
            QStringLiteral("\r\nError: ") + message;
        result_.Val = kPathFormulaErrorMark;
        return {};
      }
      name = SanitizeFileName(name, QStringLiteral("-"), false);
    } else {
      name = SanitizeFileName(source, QStringLiteral("-"), false);
      if (FolderOf(name).isEmpty()) {
        result_.ErrS = QStringLiteral("Error to get file path from file name. File name:\r\n") +
                       job_.APIOutputFile;
        return {};
      }
    }
    if (formulaError) {
      if (!listed.contains(QString())) {
        listed.insert(QString());
        paths << QString();
      }
      continue;
    }
    const QString folder = FolderOf(name);
    QString fileName = name.mid(folder.size());
    // With ".pdf", "report" becomes "report.pdf" and "report.PDF" stays as written. "inv.pdf.1"
    // does not end in the format: its ".pdf" is taken out and added at the end, which gives
    // "inv.1.pdf".
    const bool named = NameEndsInFormat(fileName, extension);
    if (!extension.isEmpty() && !named) {
      const qsizetype at = fileName.indexOf(extension);
      if (at >= 0) fileName.remove(at, extension.size());
    }
    fileName = SanitizeFileName(fileName, QStringLiteral("-"), true);
    const QString path = folder + fileName + (named ? QString() : extension);
    auto refused = refusals.constFind(name);
    if (refused == refusals.constEnd())
      refused = refusals.insert(name, OutputPathRefusal(name, path));
    if (!refused->isEmpty()) {
      result_.ErrS = *refused;
      return {};
    }
    if (!listed.contains(path)) {
      listed.insert(path);
      paths << path;
    }
    record.PrintToFilePath = path;
    fixedPath = path;
  }
  // Without records there is still one empty path, so the caller's loop runs once and can reach a
  // batch that has yet to be read.
  if (paths.isEmpty()) paths << QString();
  return paths;
}

// Takes the template's print settings from the label itself, from old job data or from the cache
// for the printer, and reckons the drawing measures from them. Settings that cannot be taken are
// logged and the template goes on with those it has; a printer that gives no measures stops the
// filling.
bool TPageFiller::GetPrintSettingsForLabel(TVisualLabel& t, const QString& printerName) {
  TPrintSettings& ps = GetPrintSettingsForPrint(t);
  const TVisualDesign* design = t.GetDesign();
  const QString designName = design ? design->Source->Name() : QString();
  try {
    // Held until the cached settings are copied: the pointer leads into the shared cache, which
    // another thread could change in the meantime.
    const TProgramLock lock(ProgramCriticalSection());
    const TAPIPrintOptions* options = job_.APIPrintOptions.get();
    const bool fromLabel = options && (!options->PrintSettingsSource.HasValue ||
                                       options->PrintSettingsSource.Value.compare(
                                           QStringLiteral("label"), Qt::CaseInsensitive) == 0);
    if (fromLabel) {
      // Settings that are already there are kept, so a later group of the same template does not
      // lose what was set before.
      if (ps.IsSettingsEmpty()) ps.ReadParamsFromTemplate(designName);
      ps.MergeWithAPIPrintOptions(*options);
    } else if (HasOldPrintJobData(&t)) {
      if (ps.IsSettingsEmpty()) ps.ReadParamsFromTemplate(designName);
    } else {
      TTemplateCache* cache = TemplateCache();
      const TPrintSettings* cached =
          cache ? cache->GetPrintSettings(t.Location(), designName, printerName) : nullptr;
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
    ps.FillDrawParams();
  } catch (...) {
    result_.ErrS = QStringLiteral("The printer \"%1\" cannot be used: %2")
                       .arg(ps.PrinterName(), CurrentExceptionMessage());
    stopped_ = true;
    return false;
  }
  return true;
}

// Completes the pages after any filling, a failed or cancelled one too. The order matters: records
// first, because the numbers are written into them; then the pages without use go, because the
// numbers per page and the counters follow the pages that remain.
void TPageFiller::Finish() {
  try {
    CopyDeferredRecords();
  } catch (...) {
    // The labels without records show none.
    deferred_.clear();
    if (result_.ErrS.isEmpty()) result_.ErrS = CurrentExceptionMessage();
  }
  if (job_.EnableUI) Progress::CloseForm();
  if (!job_.ExternalPdf) {
    // Going backwards keeps the indexes still to come right when a template is erased.
    for (std::size_t i = job_.PrintTemplates.size(); i-- > 0;) {
      TVisualLabel* t = job_.PrintTemplates[i].get();
      // A full job keeps the templates that the next job prints.
      if (t->IsLabelUsedForPrint || full_) continue;
      // The pages go before their template does, since their labels point at it. The first label
      // tells whose page it is.
      std::erase_if(job_.PrintPages, [t](const std::unique_ptr<TPrintPage>& p) {
        return p->Labels.empty() || p->Labels.front().Source() == t;
      });
      job_.PrintTemplates.erase(job_.PrintTemplates.begin() + static_cast<std::ptrdiff_t>(i));
    }
    std::erase_if(job_.PrintPages,
                  [](const std::unique_ptr<TPrintPage>& p) { return p->Labels.empty(); });
  }
  WriteCountingFields();
  UpdateCounters();
}

// Writes the numbers that count down or need a total, which are known only when the last label
// stands. For label 4 of 10, the number counted down is 10-4+1 = 7; for the second label of a page
// of 6, at i = 1, it is 6-1 = 5.
void TPageFiller::WriteCountingFields() {
  if (fields_ == nullptr) return;
  // Each page's records are its labels' own (a transient field's scope takes its own lock): the
  // pages are numbered on several threads, each range with its own texts of the numbers.
  ForEachPageRange(
      job_.PrintPages.size(), kPagesPerCountingRange,
      [this](std::size_t range, std::size_t begin, std::size_t end) {
        QHash<qint64, QVariant> own;
        QHash<qint64, QVariant>& numbers = range == 0 ? numberValues_ : own;
        for (std::size_t pageIndex = begin; pageIndex < end; ++pageIndex) {
          TPrintPage& p = *job_.PrintPages[pageIndex];
          const int onPage = p.LabelCount();
          for (int i = 0; i < onPage; ++i) {
            const TPlacedLabel& label = p.Labels[static_cast<std::size_t>(i)];
            TDataRec* DR = label.Record();
            if (DR == nullptr) continue;
            // The label's own number is read back from its record, where it was written at
            // placing. Repeats of a label carry the same number, so it cannot be reckoned from the
            // position on the pages.
            const qint64 counter = StrToInt64Lenient(FieldText(DR, fields_->LabelCounter));
            const auto set = [&](TFieldProps* field, qint64 value) {
              SetNumber(numbers, DR, field, value);
            };
            set(fields_->TotalLabels, job_.TotalLabels);
            set(fields_->LabelCounterDec, job_.TotalLabels - counter + 1);
            const int d = label.DesignIndex();
            const int perDesign = label.PrintedCount();
            const TVisualLabel* source = label.Source();
            const int designTotal = source && d < source->VisualDesigns->Count()
                                        ? source->VisualDesigns->Items(d)->DesignPrintedCount
                                        : perDesign;
            set(fields_->TotalLabelsPerDesign, designTotal);
            set(fields_->LabelCounterPerDesign, perDesign);
            set(fields_->LabelCounterPerDesignDec, designTotal - perDesign + 1);
            set(fields_->TotalLabelsPerPage, onPage);
            set(fields_->LabelCounterPerPage, i + 1);
            set(fields_->LabelCounterPerPageDec, onPage - i);
          }
        }
      });
}

// Goes through the labels in page order for each counter, collects a value for each match and
// writes the values only at the end, because a saved counter's start number is added to them all
// once the whole run is known.
void TPageFiller::UpdateCounters() {
  for (const auto& counter : job_.CounterPool.Items) {
    const bool saved = !counter->CounterSettings->UseDefaultStartNumber() &&
                       counter->CounterSettings->StoreLastPrintedNumber();
    std::vector<const TPlacedLabel*> matching;
    for (const auto& p : job_.PrintPages)
      for (const TPlacedLabel& label : p->Labels) {
        // The template tells the label and its designs without a copy of the label.
        const TVisualLabel* owner = label.Source() ? label.Source() : label.get();
        const TVisualDesign* design = label.SourceDesign();
        if (design == nullptr ||
            !counter->IsCounterMatch(owner->Guid(), design->Source->Guid(), QString(), -1))
          continue;
        counter->CalculateAndAddValue(label.Record(), saved);
        // Each value added gets its label here at once, so that entry k of this list belongs to
        // value k. A label skipped above must add neither.
        matching.push_back(&label);
      }
    // Left out while measuring, as the same labels are counted again in the second filling. A
    // preview passes 0 in place of the next value.
    if (saved && !measuring_) {
      counter->SetStartNumberFromSaved(isPreview_ ? 0 : counter->CalculateNextValueFromZeroBase());
      counter->AddBaseToValues(counter->StartNumber);
    }
    TFieldProps* field = GetCounterFieldProps(counter->NameOrAutoName());
    for (std::size_t k = 0; k < matching.size() && k < counter->Values.size(); ++k)
      SetNumber(matching[k]->Record(), field, counter->Values[k]);
  }
}

// Finds how many copies each label needs and fills the job again with that list. A label whose
// serial text differs from the one before it in the same design gets the element's number of
// copies, the others 1: the texts A, A, B with 3 copies give 3, 1, 3, so 7 labels.
TResult TPageFiller::MeasureSerialCopies() {
  // The last text seen is kept in the template's design. One left from an earlier measuring could
  // match the first label's and cost it its copies.
  for (const auto& t : job_.PrintTemplates)
    for (TVisualDesign* design : *t->VisualDesigns)
      design->CopiesPerSerialNumberCounter_Value.clear();
  std::vector<int> copies;
  for (const auto& p : job_.PrintPages)
    for (const auto& label : p->Labels) {
      label->SetShowDynamicData(true);
      TVisualDesign* design = label->GetDesign();
      TVisualLabelElement* element =
          design ? design->GetElementForCopiesPerSerialNumberFeature() : nullptr;
      TVisualLabel* source = label->LabelTemplateSource;
      const int d = label->DesignIndex();
      // A label without such an element still gets its entry, since PlaceLabel finds the copies by
      // the label's number; a gap would shift the counts of the labels after it.
      if (element == nullptr || source == nullptr || d >= source->VisualDesigns->Count()) {
        copies.push_back(1);
        continue;
      }
      element->EvaluateDynamicData(true);
      TVisualDesign* sourceDesign = source->VisualDesigns->Items(d);
      if (element->OutputText != sourceDesign->CopiesPerSerialNumberCounter_Value) {
        const int n = element->Source()->CounterSettings().CopiesPerSerialNumber();
        copies.push_back(n < 2 ? 1 : n);
        sourceDesign->CopiesPerSerialNumberCounter_Value = element->OutputText;
      } else {
        copies.push_back(1);
      }
    }
  // The call fills the pages anew in place of the measured ones. The list lives in this function,
  // which is enough because the filling is over when the call returns.
  return job_.FillPrintPages(setTemplatePrinter_, dontAbortOnFormulaErrors_, copiesPerLabel_,
                             &copies, isPreview_);
}

// Runs once the pages are final, so the scripts meet labels with their records and numbers. The
// last page to print is then brought down to the pages there are: 50 asked of a job of 12 becomes
// 12.
void TPageFiller::RunBeforePrintScripts() {
  RunDesignPrintScripts(job_, QStringLiteral("OnBeforePrintScript"), &TDesign::OnBeforePrintScript,
                        nullptr);
  job_.LastPage = std::min(job_.LastPage, static_cast<int>(job_.PrintPages.size()));
}

}  // namespace kp
