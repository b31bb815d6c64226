// The print-data commands on rows and columns: add an empty row, copies of rows or a column,
// delete rows or clear the table, move rows, table settings, print quantities (also by pattern)
// and a value in the focused column of the selected rows.
#pragma once

#include "gui/printing/windows/frmPrintQuantity.h"

#include <QString>

#include <vector>

class QAction;
class QToolButton;

namespace kp {

class TDataRec;
class TDesignerPrintData;

class TPrintDataRowCommands {
 public:
  explicit TPrintDataRowCommands(TDesignerPrintData& data);

  void AddEmptyRow();
  void AddCopyRows();
  void AddColumn();
  void DeleteRows();
  void DeleteAllRows();
  void MoveSelectedRows(bool up);
  void ColumnsConfig();
  // The print quantity window for the focused record; its answer goes to the selected rows.
  void SetPrintQuantity();
  void SetQuantityToPrint();

  // Value into one field of every selected row's record: PrintQuantity, else the focused
  // column's; a Boolean field with toggle is inverted instead.
  void SetValueInSelectedRows(const QString& value, bool useQuantityField, bool toggle);
  // Each pair's text into the PrintQuantity of as many selected records as its count, pair
  // after pair, starting over until every selected record has one.
  void ApplyQuantityPattern(const TPrintQuantityPattern& pattern);
  // The order a move gives: the selected records as one block one place up (or down), the
  // others in their old order around it; false when the block cannot move.
  static bool MoveRecords(std::vector<TDataRec*>& order, const std::vector<TDataRec*>& selected,
                          bool up);

  void UpdateCommandStates();

  QAction* actAddEmptyRow = nullptr;
  QAction* actAddCopyRow = nullptr;
  QAction* actAddColumn = nullptr;
  QAction* actAddRowOrColumn = nullptr;
  QAction* actDeleteRow = nullptr;
  QAction* actDeleteAllRows = nullptr;
  QAction* actMoveUp = nullptr;
  QAction* actMoveDown = nullptr;
  QAction* actColumnsConfig = nullptr;
  QAction* actSetPrintQuantity = nullptr;
  QAction* actSetQuantityToPrint = nullptr;
  QToolButton* btnAddRowOrColumn = nullptr;

 private:
  TDesignerPrintData& data_;
};

}  // namespace kp
