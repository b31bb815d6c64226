// The batch printing window as the program's start-up and task runner reach it.
#pragma once

#include "foundation/Result.h"

#include <vector>

namespace kp {

class TImportSettings;
class TVisualLabel;

// The window on the labels and import settings, owned by the main window; its result.
TResult RunBatchPrintingWindow(const std::vector<TVisualLabel*>& labels,
                               const std::vector<TImportSettings*>& importSettings, bool fromTask);

// Fills the start-up's batch printing hook (the "batch" command and batch printing tasks).
void InstallBatchPrintingWindows();

}  // namespace kp
