/*
 * Hooks the modal data entry and script entry forms into the application and script host contexts;
 * with no display, a data entry request comes back as an error result.
 */
#include "gui/dataentry/DataEntryWindows.h"

#include "gui/dataentry/frmDataEntryForm.h"
#include "gui/dataentry/frmScriptEntryForm.h"

#include "app/AppContext.h"
#include "gui/shell/DialogParent.h"
#include "gui/shell/WindowModes.h"
#include "model/requests/APIParams.h"
#include "scripthost/ScriptHostContext.h"

namespace kp {

void InstallDataEntryWindows() {
  // A copy is changed and installed back, so the hooks already set in the context survive.
  TAppContext app = AppContext();
  app.RunDataEntryForm = [](TAPIParams& request) {
    // A modal window nobody can see would never close.
    if (PlatformHasNoDisplay()) {
      TPrintResult refused;
      refused.NonPrintJobError = QStringLiteral(
          "The data entry form needs a display: the program runs without one (QT_QPA_PLATFORM "
          "offscreen, or no DISPLAY). Start it on a desktop, or print with the command print.");
      return refused;
    }
    // Dropped after the call: ButtonClick has already put a chosen printer into the request.
    QString printer;
    return TfrmDataEntryForm::Execute(&request, nullptr, nullptr, QString(), false, QString(),
                                      printer, GetDialogParentHandle(), false);
  };
  InstallAppContext(app);
  TScriptHostContext script = ScriptHostContext();
  script.EntryFormHook = &TfrmScriptEntryForm::Execute;
  InstallScriptHostContext(script);
}

}  // namespace kp
