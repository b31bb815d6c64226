// The counts of a data set that the designer window fills from its grid.
#pragma once

namespace kp {

struct TRecordStatistics {
  int RecordCount = 0;
  int SelectedForPrintRecordCount = 0;
  int LabelCount = 0;
};

}  // namespace kp
