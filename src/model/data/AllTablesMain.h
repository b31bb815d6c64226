// The program's table catalogue with its three built-in tables.
#pragma once

#include "model/data/AllTables.h"

namespace kp {

class TAllTablesMain : public TAllTables {
 public:
  TAllTablesMain();

  // Empties the field list of every table, then fills PrintJobs from the global field
  // catalogue (its columns in order, ID last, PrintJobs_Other left out).
  void FillPrintJobsFields();

  // Owned by Tables, in this order.
  TTableProperties* PrintJobs = nullptr;
  TTableProperties* DataToPrint = nullptr;
  TTableProperties* RecordDetails = nullptr;
};

// The table catalogue of the model context (ModelContext.h); none outside a run.
TAllTablesMain* AllTablesMain();

}  // namespace kp
