// The print operation: the labels of the configuration, each label's print data (the caller's,
// the request's, the label's embedded data or an import), its prepare script and records
// mapping, the data entry where it is allowed, and one job per label, record or entry.
#pragma once

#include "print/job/PrintConfig.h"
#include "print/job/PrintResult.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace kp {

class TAPIParams;
class TDataRec;
class TDataRecords;
class TVisualLabel;

class TPrintOperation {
 public:
  explicit TPrintOperation(TPrintConfig config);
  TPrintOperation(const TPrintOperation&) = delete;
  TPrintOperation& operator=(const TPrintOperation&) = delete;
  ~TPrintOperation();

  // The whole operation, once. The result carries the error text and its kind, or the job
  // results; may raise (TPrintHelper::RunPrintOperation catches).
  TPrintResult Run();

 private:
  struct TLabelSlot;
  struct TRecordList;
  class TRequestFieldSettingsScope;

  TPrintResult PrintExternalPdf();
  void TakeRequest();
  QString ImportRequestData();
  // Appends the label of the location; error text.
  QString LoadLabel(const QString& location);
  TPrintResult PrintLabel(TLabelSlot& slot, TRecordList& list);
  void RunPrepareScript(TVisualLabel& label, TDataRecords& records);
  QString ImportLabelData(TVisualLabel& label, TRecordList& list);
  void ApplyDataRecToRecords(TDataRecords& records, const TDataRec* dataRec) const;
  TPrintResult PrintRecordByRecord(TLabelSlot& slot, TRecordList& list);
  TPrintResult PrintWithDataEntry(TLabelSlot& slot, TRecordList& list);
  TPrintResult PrintDataRecords(TRecordList& list, TLabelSlot* slot, bool forceModal,
                                bool freeRecords, bool freeVisualLabel);
  bool EnableUI() const;
  // Reads the records still in the batches (TPrintConfig::PrintDataBatches) into the records
  // they belong to, for a print that needs every record at once. Error text.
  QString ReadAllBatches();

  TPrintConfig config_;
  // The records that the batches go on (the first batch of them), while there are batches.
  TDataRecords* batchRecords_ = nullptr;
  // The operation's print data: the caller's or the request's records, taken over.
  std::unique_ptr<TDataRecords> printData_;
  std::vector<TLabelSlot> labels_;
  std::unique_ptr<TAPIParams> ownRequest_;  // made when a data-entry form chose a printer
  // The files the operation's jobs wrote so far: a later job gives its pages other names.
  QStringList writtenFiles_;
  // Set while a request's field settings are in the catalogue; gives them back at the end.
  std::unique_ptr<TRequestFieldSettingsScope> requestFieldSettings_;
};

}  // namespace kp
