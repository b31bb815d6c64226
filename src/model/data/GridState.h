// The saved view of a print-data grid (focus, selection, sort order, filter), kept while the
// grid is rebuilt.
#pragma once

#include <QString>

#include <vector>

namespace kp {

struct TOrderBy {
  int Column = 0;
  bool Desc = false;
};

class TGridState {
 public:
  // Focus on column and row 1 (the first data cell), empty lists and filter, flag clear.
  void Clear();

  int FocusedColumn = 0;  // real column index of the focused cell
  int FocusedRow = 0;     // real row index of the focused cell
  std::vector<int> SelectedRows;
  std::vector<TOrderBy> SortOrder;
  QString FilterText;      // empty when no filter
  bool KeepFocus = false;  // saving the state keeps the stored focus and selection
};

}  // namespace kp
