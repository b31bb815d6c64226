/*
 * Builds the designer window and connects the program's contexts to its real windows.
 * ComposeDesignerProgram fills the app, shell, designer and import-settings contexts and returns
 * the factory of the user interaction. The shell's designer hook leads to ExecuteDesignerWindow,
 * which hands MakeDesignerWindow to the window's Execute as the maker. The log-on and main-window
 * hooks ask for a display first and take a windowless path without one.
 */
#include "gui/designer/DesignerProgram.h"

#include "gui/designer/DesignerContext.h"
#include "gui/designer/commands/ElementCommands.h"
#include "gui/designer/commands/ElementEditCommands.h"
#include "gui/designer/commands/ElementInsertCommands.h"
#include "gui/designer/printdata/DesignerPrintData.h"
#include "gui/designer/printing/DataEntryCommands.h"
#include "gui/designer/printing/DesignerPrinting.h"
#include "gui/designer/window/BatchPrintingCommands.h"
#include "gui/designer/window/DesignerTools.h"
#include "gui/designer/window/FormulaCommands.h"
#include "gui/designer/window/ImportCommands.h"
#include "gui/designer/window/TaskCommands.h"
#include "gui/designer/window/LabelPropertiesCommands.h"
#include "gui/designer/window/frmLabelDesigner.h"

#include "app/AppContext.h"
#include "app/CoreObjects.h"
#include "app/RunState.h"
#include "gui/importsettings/ImportSettingsContext.h"
#include "gui/printing/dialog/PrintDialogWindows.h"
#include "gui/shell/DialogParent.h"
#include "gui/shell/FormPlacement.h"
#include "gui/shell/ShellContext.h"
#include "gui/shell/WidgetUserInteraction.h"
#include "gui/shell/WindowModes.h"
#include "gui/shell/WindowRoutines.h"
#include "gui/shell/frmSplash.h"
#include "gui/shell/frmUserLogon.h"
#include "model/settings/AppSettings.h"
#include "model/users/Users.h"
#include "scripthost/ScriptHostContext.h"

#include <memory>

namespace kp {

namespace {

// Without a display the window modes end with their message: the log-on stays unattended.
QString LogOnWithWindow(TUsers& users) {
  if (PlatformHasNoDisplay()) return LogOnUnattended();
  users.LastLoggedInUser.LoadFromFile();
  // A user who is already set is kept; the remembered name only gives the log-on window a starting
  // choice.
  if (!users.CurrentUser && !users.LastLoggedInUser.Name.isEmpty())
    users.CurrentUser = users.FindByName(users.LastLoggedInUser.Name);
  // Accepting the window is not enough: without a current user the log-on still counts as
  // cancelled.
  if (!TfrmUserLogon::Execute(users) || !users.CurrentUser)
    return QString::fromLatin1(kLogonCanceledByUser);
  // An empty text means success, since the cancel path returns a message.
  return {};
}

void RunMainWindow(TCoreObjects& objects) {
  if (PlatformHasNoDisplay()) {
    // The message goes into the run state instead of a dialog, which could not be shown here.
    objects.Run.ExitCodeText = QStringLiteral(
        "The main window needs a display: the program runs without one (QT_QPA_PLATFORM "
        "offscreen, or no DISPLAY). Start it on a desktop, or give a command such as print.");
    return;
  }
  RunWindowMode(AppSettings()->StartParams.LaunchMode, objects.Run.ExitCodeText,
                objects.Run.RestartRequested);
}

}  // namespace

// The order follows the constructor arguments: imports before batch printing, edits before
// inserts, and both of these before they are joined to the window.
TfrmLabelDesigner* MakeDesignerWindow() {
  auto* window = new TfrmLabelDesigner;
  new TDesignerPrinting(*window);
  auto* imports = new TDesignerImportCommands(*window);
  // The hook holds the raw pointer, so the import commands must live as long as the window can
  // call it.
  window->OnOfferDataSource = [imports] { imports->OfferDataSource(); };
  new TDesignerBatchPrintingCommands(*window, *imports);
  new TDataEntryCommands(*window);
  new TTaskCommands(*window);
  new TDesignerPrintData(*window);
  new TLabelPropertiesCommands(*window, window->FileCommands());
  auto* edits = new TElementEditCommands(*window);
  auto* inserts = new TElementInsertCommands(*window, edits);
  AddElementCommands(*window, *inserts, *edits);
  AddDesignerTools(*window, *inserts);
  return window;
}

void ExecuteDesignerWindow(const QString& initLocation) {
  TfrmLabelDesigner::Execute(initLocation, &MakeDesignerWindow);
}

TUserInteractionFactory ComposeDesignerProgram() {
  TAppContext app;
  app.MakeApplication = MakeWindowsApplication;
  app.ShowSplash = [](const QString& text) {
    if (!PlatformHasNoDisplay()) TfrmSplash::Execute(text);
  };
  app.CloseSplash = [] { TfrmSplash::CloseForm(); };
  app.LogOn = LogOnWithWindow;
  app.RunWindowMode = RunMainWindow;
  // The print dialog, which hands the data-entry asks to the data entry window of printing.
  app.MakePrintWindows = MakePrintDialogWindows;
  app.HidePreview = HidePrintDialog;
  app.OpenMainWindow = OpenServerMainWindow;
  app.CloseMainWindow = [](TRunState& run) {
    CloseServerMainWindow(run.ExitCodeText, run.RestartRequested);
  };
  InstallAppContext(app);

  // Starts from a copy of the installed context, so fields not set here keep their values; the app
  // context above starts from defaults instead.
  TShellContext shell = ShellContext();
  shell.Splash = SplashWindowHook();
  shell.DesignerWindowExecute = ExecuteDesignerWindow;
  shell.DesignerSavedCheck = &TfrmLabelDesigner::AllowsProgramEnd;
  InstallShellContext(shell);

  TDesignerContext designer = DesignerContext();
  // Asked anew on each call, so the field trees get the global data of that moment, not of
  // start-up.
  designer.FieldTreeGlobalData = [] { return ScriptGlobalData(); };
  InstallDesignerContext(designer);

  TImportSettingsContext import = ImportSettingsContext();
  import.OpenUserGuide = [](const QString& section, QWidget* parent) {
    OpenUserGuide(HandleOfWindow(parent), QString(), section);
  };
  import.RestorePlacement = [](QWidget& window, const QString& name) {
    RestoreFormPlacement(window, name);
  };
  import.SavePlacement = [](const QWidget& window, const QString& name) {
    SaveFormPlacement(window, name);
  };
  import.CopyImportSettingsFromLabel = CopyImportSettingsFromLabelFile;
  import.SaveImportSettingsToLabels = SaveImportSettingsToLabelFile;
  InstallImportSettingsContext(import);
  // Whatever changes the designer context must run after its install above: that copy was taken
  // earlier and would overwrite newer fields.
  InstallFormulaEditors();

  // Each call makes a fresh object, owned by the caller.
  return [] { return std::make_unique<TWidgetUserInteraction>(); };
}

}  // namespace kp
