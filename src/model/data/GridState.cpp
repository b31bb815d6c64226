/*
 * Resets the stored grid view, putting the focus on 1 and not on the 0 of a new object.
 */
#include "model/data/GridState.h"

namespace kp {

void TGridState::Clear() {
  FocusedColumn = 1;
  FocusedRow = 1;
  SelectedRows.clear();
  SortOrder.clear();
  FilterText.clear();
  KeepFocus = false;
}

}  // namespace kp
