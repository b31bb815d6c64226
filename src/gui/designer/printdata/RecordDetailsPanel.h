// The record details beside the designer's print-data table: the detail records of the focused
// record, one row each with the record-details field set as columns, edited in place.
#pragma once

#include <vector>

class QLabel;
class QTableWidget;
class QTimer;
class QWidget;

namespace kp {

class TDataRec;
class TDesignerPrintData;
class TFieldProps;

class TRecordDetailsPanel {
 public:
  explicit TRecordDetailsPanel(TDesignerPrintData& data);

  // Fills the table from the focused record when the current import settings have record
  // details enabled; the panel shows only then.
  void FillRecordDetails();

  QWidget* panRecordDetails = nullptr;
  QTableWidget* gridRecordDetails = nullptr;
  QTimer* timerFill = nullptr;

 private:
  void CellEdited(int row, int column);

  TDesignerPrintData& data_;
  TDataRec* shown_ = nullptr;  // the record whose details fill the table
  std::vector<TFieldProps*> fields_;
  bool filling_ = false;
};

}  // namespace kp
