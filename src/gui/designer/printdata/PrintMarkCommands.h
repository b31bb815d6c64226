// Print marks, search and statistics of the designer's print data: marking one, all or a range of
// records, the quick search, the search dialog, finding marked records or a scanned barcode, and
// the statistics bar under the table.
#pragma once

#include <QString>

#include <vector>

class QAction;
class QLabel;
class QLineEdit;
class QTimer;
class QWidget;

namespace kp {

class TDesignerPrintData;
class TFieldProps;
class TSearchProps;
struct TGridFilterCondition;

class TPrintMarkCommands {
 public:
  explicit TPrintMarkCommands(TDesignerPrintData& data);

  // Not allRows: the focused record's mark flips. allRows and byRange (or Shift held): the
  // records in grid order whose number is in the range (asked for when rangeText is empty) are
  // marked, the others unmarked. allRows otherwise: all records in grid order get state (or,
  // without useGivenState, marked when none is and unmarked otherwise).
  void MarkRecords(bool allRows, bool useGivenState, bool state, bool byRange,
                   const QString& rangeText);
  void ClearQuickSearchText(bool notify);
  void FillStatistics();
  // The table column of a field; -1 for none or a field the table does not show.
  int GetBarcodeColumn(const TFieldProps* field) const;

  void FindAllPrintFlagChecked(bool unchecked);
  void FindViaBarcode();
  void Search();
  // The filter a search asks for; none for a search without a column.
  static std::vector<TGridFilterCondition> SearchConditions(const TSearchProps& props);
  void SearchCancel();
  void QuickSearch();

  void UpdateCommandStates();

  QAction* actMarkRange = nullptr;
  QAction* actFindAllPrintFlagChecked = nullptr;
  QAction* actFindAllPrintFlagUnchecked = nullptr;
  QAction* actFindViaBarcode = nullptr;
  QAction* actSearch = nullptr;
  QAction* actSearchCancel = nullptr;
  QWidget* panStatistics = nullptr;
  QLineEdit* edMarkRange = nullptr;
  QLabel* lblSelectedForPrintRecordCount = nullptr;
  QLabel* lblRecordCount = nullptr;
  QLabel* lblLabelCount = nullptr;
  QTimer* timerOnQuickSearchChanges = nullptr;

 private:
  void BuildStatisticsBar();
  // Filter conditions in place of the filter, with the view state kept around them.
  void ApplyConditions(std::vector<TGridFilterCondition> conditions);

  TDesignerPrintData& data_;
  bool quickSearchSilent_ = false;
};

}  // namespace kp
