// The start-up task that runs the batch printing of import settings when the program starts
// for the current user: a batch print task in the tasks folder, listed among the user's
// start-up tasks.
#pragma once

#include <QString>

namespace kp {

class TImportSettings;

struct TBatchPrintTaskResult {
  QString error;     // the save's error text; empty on success
  QString location;  // the task file
  QString message;   // what to tell the user on success
};

// Writes "<tasks folder>/Batch printing_<name>.json" (the label's or the shared settings'
// name, made safe for a file name) for the settings' label or shared item, with "Exit the
// program" at its end, and adds it to the current user's start-up tasks (once). A task file
// written before a failed user save stays.
TBatchPrintTaskResult CreateBatchPrintTask(const TImportSettings& settings);

}  // namespace kp
