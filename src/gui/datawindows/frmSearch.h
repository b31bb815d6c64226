// The search dialog of a print-data grid: a column, how its values match, and the value (two for
// an interval), filled into search properties that the caller turns into the grid's filter.
#pragma once

#include "model/data/SearchProps.h"

#include <QDialog>

#include <vector>

class QComboBox;
class QLineEdit;

namespace kp {

class TFieldProps;

class TfrmSearch : public QDialog {
 public:
  // columns: the grid's data columns (column n shows fields[n - 1]); startColumn is
  // preselected. True with props filled on OK; false on Cancel.
  static bool Execute(int startColumn, const std::vector<TFieldProps*>& fields, QWidget* owner,
                      TSearchProps& props);

  TfrmSearch(int startColumn, const std::vector<TFieldProps*>& fields, QWidget* owner);

  // The entered search; false when no column is chosen.
  bool Read(TSearchProps& props) const;

  QComboBox* cboxColumn = nullptr;
  QComboBox* cboxMatchType = nullptr;
  QLineEdit* edValue = nullptr;
  QLineEdit* edValue2 = nullptr;

 private:
  void MatchTypeChanged();

  std::vector<TFieldProps*> fields_;
  std::vector<int> columns_;  // per item of cboxColumn
};

}  // namespace kp
