#include "gui/batch/BatchPrintingWindows.h"

#include "gui/batch/frmBatchPrinting.h"

#include "app/AppContext.h"
#include "gui/shell/ProgramForms.h"
#include "gui/shell/WindowModes.h"

#include <QApplication>

namespace kp {

TResult RunBatchPrintingWindow(const std::vector<TVisualLabel*>& labels,
                               const std::vector<TImportSettings*>& importSettings,
                               bool fromTask) {
  TResult result;
  TfrmBatchPrinting::Execute(labels.empty() ? nullptr : &labels,
                             importSettings.empty() ? nullptr : &importSettings, result, fromTask,
                             ProgramForm(pfMain));
  return result;
}

void InstallBatchPrintingWindows() {
  TAppContext app = AppContext();
  app.RunBatchPrinting = [](const std::vector<TVisualLabel*>& labels,
                            const std::vector<TImportSettings*>& importSettings, bool fromTask) {
    // A watching window nobody can see would never be stopped.
    if (PlatformHasNoDisplay() || !qobject_cast<QApplication*>(QCoreApplication::instance())) {
      TResult refused;
      refused.ErrS = QStringLiteral(
          "The batch printing window needs a display: the program runs without one "
          "(QT_QPA_PLATFORM offscreen, or no DISPLAY). Start it on a desktop.");
      return refused;
    }
    return RunBatchPrintingWindow(labels, importSettings, fromTask);
  };
  InstallAppContext(app);
}

}  // namespace kp
