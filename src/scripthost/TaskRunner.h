// Running tasks: one task by its location (the "runTask" command, a script's PerformTask, the
// start-up tasks) and the logged-on user's start-up tasks. The tasks that show a window
// (batch printing, the data entry form) reach it through the windows the program installs.
#pragma once

#include "foundation/Result.h"

#include <QString>

#include <functional>

namespace kp {

class TAPIParams;
class TImportSettings;
class TVisualLabel;
struct TPrintResult;

// Each may be empty: that kind of task then answers that its window is not available.
struct TTaskWindows {
  // The batch printing window on one label or one set of shared import settings (the other
  // null), started at once; its result.
  std::function<TResult(TVisualLabel* label, TImportSettings* importSettings)> RunBatchPrinting;
  // The data entry form on the start request (its labels), the quantity field hidden.
  std::function<TPrintResult(TAPIParams& request)> RunDataEntryForm;
  // Closes the start-up splash before the start-up tasks run.
  std::function<void()> CloseSplash;
};

void InstallTaskWindows(const TTaskWindows& windows);

inline const QString kNeedToExitProgram = QStringLiteral("NeedToExitProgram");

// Empty for success, kOperationCanceledByUser, kNeedToExitProgram when the task (done or
// cancelled) ends the program, or an error text. Needs the right to run commands; never raises.
QString PerformTaskByLocation(const QString& taskLocation);

// The current user's start-up tasks, in their order, after the user agrees (no answer within
// five seconds agrees). The answer of the last task run; the first error shown and the end.
QString RunAutorunTasks();

}  // namespace kp
