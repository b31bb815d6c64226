// The print-data side of the designer window: the table's cells, edits, keys, check boxes,
// clipboard, sorting and column widths, the tool bar and statistics bar around it, and the
// command sets on rows, marks, imports and saved data that share these routines.
#pragma once

#include "model/data/RecordStatistics.h"
#include "model/settings/GridSettings.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class QAction;
class QKeySequence;
class QLineEdit;
class QTimer;
class QToolBar;
class QKeyEvent;
class QVariant;

namespace kp {

class TDataRec;
class TDataRecords;
class TFieldProps;
class TImportContext;
class TKestrelpadGrid;
class TPrintDataFileCommands;
class TPrintDataImportOptions;
class TPrintDataRowCommands;
class TPrintMarkCommands;
class TRecordDetailsPanel;
class TVisualLabel;
class TfrmLabelDesigner;

// One per designer window, its child; made where the designer window is composed. Main thread
// only.
class TDesignerPrintData : public QObject {
 public:
  explicit TDesignerPrintData(TfrmLabelDesigner& window);
  ~TDesignerPrintData() override;

  // The window's print-data side; none for a window composed without it.
  static TDesignerPrintData* Of(const TfrmLabelDesigner& window);

  TfrmLabelDesigner& Window() const { return window_; }
  TKestrelpadGrid& Grid() const { return *grid_; }
  TImportContext* Context() const;
  TDataRecords* Records() const;  // the current print data; none without
  bool HasRecords() const;

  // A command of the print-data list (its shortcut answers while the print data is active);
  // common: of neither list, always answering.
  QAction* NewAction(const QString& name, const QString& caption, const QKeySequence& shortcut,
                     bool common = false);
  QToolBar* ToolBar() const { return tbPrintData_; }

  // Rights: false after the insufficient-rights message.
  bool CheckCanChangeData() const;
  // The records of the table in the order it shows them (not owned).
  std::vector<TDataRec*> GetRecordsInGridOrder() const;
  // The record shown in a display row; none.
  TDataRec* GetRecordOfRow(int row) const;
  // The display rows with a selected cell, else the focused one; from the top.
  std::vector<int> SelectedRowsOrFocused() const;
  // Each selected row's record once, in table order, up to the first row without one.
  std::vector<TDataRec*> SelectedRecords() const;
  // The field of a table column; none for column 0 or past the fields.
  TFieldProps* FieldOfColumn(int column) const;
  // The table column of a field; -1 when the table does not show it.
  int ColumnOfField(const TFieldProps* field) const;

  // Sets or toggles one cell (column, display row) with the rights rule, formula fields and
  // the follow-up; false when nothing changed.
  bool SetCellValue(int column, int row, const QVariant& value, bool toggle);
  // The record's formula fields again.
  void CalculateFormulas(TDataRec& record) const;
  // The print data changed through the window: the flag that asks for saving, tab marks.
  void SetModified();
  // After a change of the print data: statistics, preview record and label view; the
  // scheduled form waits 100 ms so that a burst refreshes once.
  void RefreshAfterPrintDataChange();
  void ScheduleRefreshAfterPrintDataChange();
  // The records changed in number: rows follow them.
  void UpdateTable();
  // The table shown anew from the fields (ReloadPrintDataTable), with its view state.
  void ReloadTable(bool alignValues);
  void SaveGridState();
  void RestoreGridState();
  void FillStatistics();
  void ScheduleFillStatistics();
  // Repaints the table, its frozen part and its header.
  void Redraw();
  void UpdateCommandStates();
  // Widths, visibility and frozen columns into the grid settings, saved.
  void StorePrintDataColumnWidths();

  TRecordStatistics RecordStatistics;
  TGridSettings GridSettings{QStringLiteral("DataToPrint")};
  QLineEdit* bedGridSearch = nullptr;
  QTimer* timerCellCoordChanged = nullptr;
  QTimer* timerAfterPrintDataHasChanged = nullptr;
  QTimer* timerFillStatistics = nullptr;
  QTimer* timerPrintDataColWidthsChanged = nullptr;
  // Commands that change the state of others call this after them.
  std::function<void()> OnCommandStatesChanged;

  TPrintDataRowCommands& Rows() const { return *rows_; }
  TPrintMarkCommands& Marks() const { return *marks_; }
  TPrintDataImportOptions& Imports() const { return *imports_; }
  TPrintDataFileCommands& Files() const { return *files_; }
  TRecordDetailsPanel& Details() const { return *details_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildBars();
  void WatchGrid();
  QString CellText(const TDataRec& record, const TFieldProps& field) const;
  bool StoreEditedValue(TDataRec& record, TFieldProps& field, const QVariant& value);
  bool KeyPressed(QKeyEvent* event);
  void CopyToClipboard();
  void PasteFromClipboard();
  void ApplyColumnSettings();

  TfrmLabelDesigner& window_;
  TKestrelpadGrid* grid_;
  QToolBar* tbPrintData_ = nullptr;
  QTimer* timerCommandStates_ = nullptr;
  int focusedRealRow_ = -1;
  std::unique_ptr<TPrintDataRowCommands> rows_;
  std::unique_ptr<TPrintMarkCommands> marks_;
  std::unique_ptr<TPrintDataImportOptions> imports_;
  std::unique_ptr<TPrintDataFileCommands> files_;
  std::unique_ptr<TRecordDetailsPanel> details_;
};

}  // namespace kp
