// Page filling: which template prints which record, how many labels each record yields, where
// each label sits on the sheet, when a page begins and which file it goes to; then the counting
// fields, the counter values and the designs' before-print scripts.
#pragma once

#include "foundation/Result.h"
#include "model/data/DataPrintHelpers.h"
#include "print/job/PrintObject.h"
#include "render/DrawParams.h"
#include "template/TemplateTypes.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <array>
#include <chrono>
#include <future>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace kp {

class TAllFieldsMain;
class TDataRec;
class TFieldProps;
class TPrintObject;
class TPrintPage;
class TVisualLabel;

// One filling of a job's pages (TPrintObject::FillPrintPages): the job's earlier pages go, and
// its records are laid out anew, or only those an earlier filling left when the job
// ContinuesEarlierJob.
class TPageFiller {
 public:
  TPageFiller(TPrintObject& job, bool setTemplatePrinter, bool dontAbortOnFormulaErrors,
              int copiesPerLabel, const std::vector<int>* copiesPerSerialNumberList, bool isPreview,
              const QString& previewSelectedPrinterName, TVisualLabel* previewSelectedLabel);
  ~TPageFiller();

  // Fills the job's pages; the error text of a stop in the result (a name formula that failed
  // gives Val "<ErrorToGetPathFromFormula>").
  TResult Run();

 private:
  void FillPdfJob();
  void FillLabelJob();
  void FillTemplate(TVisualLabel& t, const TDataRec* outerRecord);
  void FillGroup(TVisualLabel& t, const TDataRec* outerRecord, const QString& groupValue);
  // A record prepared (PrepareBatch) has its print quantity in batchQuantity_.
  void PlaceRecord(TVisualLabel& t, TDataRec& record, int recordIndex, const QString& path,
                   bool prepared);
  void PlaceRecordLabels(TVisualLabel& t, TDataRec& record, int recordIndex, const QString& path,
                         bool prepared);
  void PlaceLabel(TVisualLabel& t, TDataRec& record, int recordIndex, int designIndex,
                  const QString& path);
  // Whether the job's records may be read in batches (TPrintObject::PrintDataBatches): one
  // template of plain labels, no grouping, no scripts, no copies by serial number.
  bool FillsInBatches() const;
  // At the end of the records at hand: lets them go (all are placed) and reads the next batch
  // for the path; index goes back to the batch's first record. False when none is left.
  bool ReadNextBatch(TVisualLabel& t, const QString& path, int& index);
  bool CheckLimits();
  // Sets the field of the record to the number's text, one text shared by every record given
  // that number (numberValues_): a job's labels hold many counting values alike.
  void SetNumber(TDataRec* DR, TFieldProps* field, qint64 value);
  // The same with the texts of the cache given (a thread's own).
  static void SetNumber(QHash<qint64, QVariant>& numbers, TDataRec* DR, TFieldProps* field,
                        qint64 value);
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
  // What FillCommonDynamicValuesOf gives a record of the template and design (see
  // commonValues_).
  const TDataRec& CommonValues(const TVisualLabel& t, int designIndex);
  bool IsPlaced(const TVisualLabel& t, const TDataRec& record, const TFieldProps* groupField,
                const QString& groupValue, const QString& path, const QStringList& paths) const;
  const QString& OwnTemplateId(const TVisualLabel& t) const;
  // Whether the record's template key (the location it names, kept in the memo) is the
  // template's own.
  bool NamesTemplate(const TVisualLabel& t, const TDataRec& record,
                     TLocationKeyMemo& location) const;
  // The values PlaceRecordLabels gives a record before its labels: the print quantity when the
  // record has none, and the common values. Returns the quantity; safe on several threads.
  QString PrepareRecord(const TVisualLabel& t, TDataRec& record) const;
  void MakeRecordCommonValues(TVisualLabel& t);
  // Checks which records of the batch just read the template places, and prepares those, on
  // several threads (batchPlaced_).
  void PrepareBatch(TVisualLabel& t);
  void Finish();
  // Makes the records of the labels placed without one (deferred_), on several threads, before
  // the records they copy go.
  void CopyDeferredRecords();
  void WriteCountingFields();
  void UpdateCounters();
  TResult MeasureSerialCopies();
  void RunBeforePrintScripts();

  TPrintObject& job_;
  TAllFieldsMain* fields_;
  const bool setTemplatePrinter_;
  const bool dontAbortOnFormulaErrors_;
  const int copiesPerLabel_;
  const std::vector<int>* serialCopies_;
  const bool isPreview_;
  const QString previewPrinter_;
  TVisualLabel* const previewLabel_;

  TResult result_;
  bool stopped_ = false;  // no further label is placed
  // The job holds as many pages as it may: the records still to place are counted, not placed.
  bool full_ = false;
  int recordsPlaced_ = 0;        // by this filling
  bool namedByFormula_ = false;  // the output files' names are made by a formula
  int recordsCut_ = 0;
  std::vector<std::pair<const void*, const void*>> placedNow_;
  bool measuring_ = false;
  std::chrono::steady_clock::time_point startTime_;
  QString progressText_;

  // The template of the page being laid out and the layout cursor.
  TPrintPage* page_ = nullptr;
  const TVisualLabel* pageTemplate_ = nullptr;
  TDrawParams params_;
  TPrintDirection direction_ = pdLeftToRightAndTopToBottom;
  bool printerLanguage_ = false;
  bool imagesOutput_ = false;
  QString groupValue_;
  float x_ = 0, y_ = 0, startX_ = 0, startY_ = 0;
  int column_ = 0, row_ = 0;
  QString pagePath_;

  // What the previous template started a page with.
  const TVisualLabel* previousTemplate_ = nullptr;
  QString previousPrinter_;
  TPointF previousPageSize_;
  bool previousLandscape_ = false;

  int dataRecordCounter_ = 0;
  int recordLabelNumber_ = 0;

  // How many pages use each output path, and the number a path's next variant is tried from.
  QHash<QString, int> pathUses_;
  // Each template's own key for the print engine (GetTemplateIDForPrintEngine), made once.
  mutable QHash<const TVisualLabel*, QString> templateIds_;
  // The values FillCommonDynamicValuesOf gives each placed label of a template and design,
  // made once a group.
  struct TCommonValues {
    const TVisualLabel* Template = nullptr;
    int DesignIndex = 0;
    std::unique_ptr<TDataRec> Values;
  };
  std::vector<TCommonValues> commonValues_;
  // The values FillCommonDynamicValues gives the records of a template, design and printer,
  // made once for all of them.
  struct TRecordCommonValues {
    const TVisualLabel* Template = nullptr;
    const TVisualDesign* Design = nullptr;
    QString Printer;
    TCommonDynamicValues Values;
  };
  std::optional<TRecordCommonValues> recordCommon_;
  // The key of the location the records named last (GetTemplateIDForPrintEngine's).
  mutable TLocationKeyMemo recordLocation_;
  // For the batch read last, by index, whether the template places the record (it is prepared
  // then); empty when the records were not read so.
  std::vector<char> batchPlaced_;
  std::vector<QString> batchQuantity_;
  QHash<QString, int> nextNumber_;
  QHash<qint64, QVariant> numberValues_;

  // A label placed whose record is copied later, with the others of its batch: the copies are
  // most of a long job's filling, and each is its own.
  struct TDeferredRecord {
    std::size_t Page = 0;
    std::size_t Label = 0;
    const TVisualLabel* Template = nullptr;
    int DesignIndex = 0;
    const TDataRec* Source = nullptr;
    const TDataRec* Common = nullptr;
    // The counting values PlaceLabel gives the record, in the order of CopyDeferredRecords.
    std::array<qint64, 7> Numbers{};
  };
  // Whether labels are placed without their records first (records read in batches, one label
  // a copy).
  bool deferRecords_ = false;
  std::vector<TDeferredRecord> deferred_;
  // The records of the batch before, let go on a thread of their own while the filling goes on.
  std::future<void> batchGone_;
};

}  // namespace kp
