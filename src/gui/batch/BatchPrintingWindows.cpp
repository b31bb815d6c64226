/*
 * Connects the batch printing window to the application context, through which start-up and tasks
 * open it. The installed hook first checks that a window can be shown at all, and then runs the
 * modal window and passes its result back.
 */
#include "gui/batch/BatchPrintingWindows.h"

#include "gui/batch/frmBatchPrinting.h"

#include "app/AppContext.h"
#include "gui/shell/ProgramForms.h"
#include "gui/shell/WindowModes.h"

#include <QApplication>

namespace kp {

// Execute tells an absent list from a present one by null, so an empty vector is passed as null.
TResult RunBatchPrintingWindow(const std::vector<TVisualLabel*>& labels,
                               const std::vector<TImportSettings*>& importSettings, bool fromTask) {
  TResult result;
  TfrmBatchPrinting::Execute(labels.empty() ? nullptr : &labels,
                             importSettings.empty() ? nullptr : &importSettings, result, fromTask,
                             ProgramForm(pfMain));
  return result;
}

void InstallBatchPrintingWindows() {
  // Works on a copy of the context and installs it again, so the hooks set earlier are kept.
  TAppContext app = AppContext();
  app.RunBatchPrinting = [](const std::vector<TVisualLabel*>& labels,
                            const std::vector<TImportSettings*>& importSettings, bool fromTask) {
    // A watching window nobody can see would never be stopped.
    TResult refused;
    // Checked when the hook is called, not when it is installed. The cast below gives null for a
    // console-type application object.
    if (PlatformHasNoDisplay())
      refused.ErrS = QStringLiteral(
          "The batch printing window needs a display: the program runs without one "
          "(QT_QPA_PLATFORM offscreen, or no DISPLAY). Start it on a desktop.");
    else if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
      refused.ErrS = QStringLiteral(
          "The batch printing window needs the program's windows: run the task from the "
          "designer (Start a task), or start batch printing with the command batch.");
    if (!refused.IsOk()) return refused;
    return RunBatchPrintingWindow(labels, importSettings, fromTask);
  };
  InstallAppContext(app);
}

}  // namespace kp
