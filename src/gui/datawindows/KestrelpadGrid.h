// The data grid of the designer's windows: a table view over print-data records with the
// program's columns, check boxes, colours, frozen columns, focus upkeep, quick search and saved
// view state.
#pragma once

#include "gui/datawindows/PrintDataFilterModel.h"
#include "gui/datawindows/PrintDataModel.h"
#include "model/data/GridState.h"
#include "model/data/RecordStatistics.h"

#include <QPoint>
#include <QTableView>
#include <QTimer>

#include <functional>
#include <vector>

namespace kp {

class TGridSettings;
class TFrozenColumnsView;

// Grid coordinates: row 0 is the header and data rows count from 1; column 0 is the record
// number column and data columns count from 1. Display rows are those the sorting and the
// filter show; real rows are record positions + 1. A row the filter hides has no display row.
class TKestrelpadGrid : public QTableView {
 public:
  explicit TKestrelpadGrid(QWidget* parent = nullptr);

  // Rebuilds the columns for the fields and the rows for the records (neither owned). Column
  // widths and visibility come from gridSettings when given (entries are added for new fields).
  void CreatePrintDataTable(TDataRecords* records, const std::vector<TFieldProps*>& fields,
                            bool isRecordDetails, bool isTestLoadTable,
                            TGridSettings* gridSettings = nullptr);
  // The records changed in number: rows follow them, the filter is applied again (removed
  // when no record is left), and the focus is clamped to the data cells.
  void UpdatePrintDataTable();

  TPrintDataModel* DataModel() const { return fModel; }
  TPrintDataFilterModel* FilterModel() const { return fFilterModel; }

  int RowCount() const;     // the header row and the display rows
  int ColumnCount() const;  // column 0 and the data columns
  // (column, row) of the focused cell; row -1 when no cell has the focus.
  QPoint FocusedCell() const;
  // Focuses the cell without changing the selection; a row outside the data rows removes the
  // focus.
  void SetFocusedCell(int column, int row);
  int GetRealRowFromDisplayRow(int row) const;
  // -1 when the filter hides the row.
  int GetDisplayRowFromRealRow(int row) const;
  bool IsRowSelected(int row) const;
  void SelectRow(int row);
  std::vector<int> SelectedRows() const;  // display rows, in display order
  // Without listing the rows, which may be all of a million.
  bool IsMoreThanOneRowSelected() const;
  // The display rows that hold a selected cell (whole rows or single cells), in display order.
  std::vector<int> RowsWithSelectedCells() const;

  bool IsEditing() const;

  // Data columns kept at the left beside column 0 while the others scroll; 0 freezes none.
  void SetFrozenColumnCount(int count);
  int FrozenColumnCount() const { return fFrozenColumnCount; }
  // Whether the column (a data column index) lies in the frozen part.
  bool IsFrozenColumn(int column) const;
  // The view that shows the frozen part; null while no column is frozen.
  QTableView* FrozenView() const;
  // Where the frozen part ends, in the viewport's (and the header's) coordinates; 0 without one.
  // A scrolled column partly beneath it shows its caption and content beside it.
  int FrozenEdge() const;

  using QTableView::edit;
  void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;

  // State of the header box of the print-selection column.
  static Qt::CheckState HeaderCheckState(const TRecordStatistics* statistics);

  bool NeedToActualizeSelectedRows() const;
  void ActualizeSelectedRows();
  bool IsCurrentFocusVisible() const;
  bool IsGridShowAnyRow() const;
  int GetFirstVisibleSelectedRow() const;
  void SetFocusToFirstVisibleCell(bool preserveColumn);
  void SetFocusToLastVisibleCell(bool preserveColumn);
  void SetFocusToRow(int row);
  void ResetCurrentFocus();
  void StayFocusOnCurrentOrClearSelections();
  void StayFocusOnCurrentOrSetFocusToFirstVisibleCell();
  void StayFocusOnCurrentOrSetFocusToLastVisibleCell();

  // Filters on the trimmed text in the given data columns, or in the columns up to 10.
  void SearchAllColumns(const QString& searchText, const std::vector<int>* onlyInColumns,
                        bool onlyApplyFilter);
  // Replaces the filter by conditions on single columns (none: no filter), keeping the focus.
  void SetFilterConditions(std::vector<TGridFilterCondition> conditions);
  void ClearFilter() { ApplyFilter({}); }
  // The records of the table in the order it shows them: with a filter, a sort order or more
  // than one selected row, those of the shown rows from the top (only the selected ones when
  // several are), up to the first row without a record; otherwise every record in stored order.
  // Not owned; without records, none.
  std::vector<TDataRec*> RecordsInGridOrder() const;
  void SaveGridState(TGridState& state) const;
  void RestoreGridState(TGridState& state);

  // (column, row) of the cell whose check box lies under the viewport point, else (-1, -1).
  QPoint GetCellCoordInWhichTheCheckboxIsClicked(const QPoint& point) const;
  // The size of the drawn check box; a cell at most 5 px wider than it shows none.
  QSize CheckBoxSize() const;

  // The selected cells as tab-separated lines (rows of the selection's bounding range).
  QString SelectedCellsText() const;
  // Writes tab-separated lines into the cells from the focused one; cells that are read-only
  // or refuse the text are skipped. Returns the number of cells written.
  int PasteCellsText(const QString& text);

  bool IsPrintData = false;
  bool IsExcelStyle = false;
  bool IsEntireRowSelection = true;
  const TRecordStatistics* RecordStatistics = nullptr;  // read for the header box, not owned
  QString NoDataNote;
  // Tab moves between cells instead of to the next control; the grid is then no tab stop.
  // Read when the grid is shown, when a table is built and at each Tab.
  bool UseTabInTables = false;
  // The header box of the print-selection column was clicked (with Shift held or not).
  std::function<void(bool shift)> OnHeaderCheckBoxClicked;
  // The records show in stored order again: the focus stays on its record, nothing is selected.
  void RemoveSortOrder();
  // After a header click removed the sort order.
  std::function<void()> OnSortOrderRemoved;

 protected:
  void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool focusNextPrevChild(bool next) override;
  bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;
  void updateGeometries() override;

 private:
  friend class TGridItemDelegate;
  friend class TFrozenColumnsView;
  void ApplyTabSetting();
  void SortByHeaderClick(int section);
  // Moves the focus to the first (or last) visible row; the first visible data column
  // unless the focused column is kept.
  void SetFocusToVisibleCell(bool last, bool preserveColumn);
  // Columns, widths and place of the frozen view, after the main view's columns changed.
  void UpdateFrozenView();
  int FrozenWidth() const;
  // The frame of the focused cell, drawn by the view (main or frozen) that shows the cell.
  void DrawFocusFrame(QTableView* view);
  QModelIndex DisplayIndex(int column, int row) const;
  void ToggleCheckBox(const QModelIndex& index);
  void RestartSelectionTimer();
  // Sets the filter; a focused record the filter hides keeps the focus (the view is left
  // without a current cell) instead of passing it to a neighbouring row.
  void ApplyFilter(TGridFilterItem filter);
  // Whether the focused record is hidden by the filter (the view then has no current cell).
  bool IsFocusFiltered() const;

  TPrintDataModel* fModel;
  TPrintDataFilterModel* fFilterModel;
  QTimer fTimerAfterSelectRow;
  TFrozenColumnsView* fFrozenView = nullptr;  // child widget, made on first use
  int fFrozenColumnCount = 0;
  QPersistentModelIndex fFocusedSource;  // the last focused cell, in the records' model
  int fFocusedColumn = 1;
};

}  // namespace kp
