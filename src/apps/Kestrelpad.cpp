// Entry point of Kestrelpad.
#include "app/CoreObjects.h"
#include "app/ProgramRun.h"
#include "app/RunState.h"
#include "app/WindowModeHooks.h"
#include "designcommands/ElementCommands.h"
#include "designerprinting/DesignerPrinting.h"
#include "designerwindow/frmLabelDesigner.h"
#include "fieldtree/DataFieldsTree.h"
#include "model/settings/AppSettings.h"
#include "model/users/Users.h"
#include "printdialog/PrintDialogWindows.h"
#include "printwindows/DesignerPrintWindows.h"
#include "scripthost/ScriptHostContext.h"
#include "shell/WidgetUserInteraction.h"
#include "shell/WindowModes.h"
#include "shell/frmSplash.h"
#include "shell/frmUserLogon.h"

#include <memory>

int main(int argc, char** argv) {
  kp::InstallSplashHook();
  kp::TWindowModeHooks hooks;
  hooks.MakeApplication = kp::MakeWindowsApplication;
  hooks.ShowSplash = [](const QString& text) {
    if (!kp::PlatformHasNoDisplay()) kp::TfrmSplash::Execute(text);
  };
  hooks.CloseSplash = [] { kp::TfrmSplash::CloseForm(); };
  // Without a display the window modes end with their message: the log-on stays unattended.
  hooks.LogOn = [](kp::TUsers& users) -> QString {
    if (kp::PlatformHasNoDisplay()) return kp::LogOnUnattended();
    users.LastLoggedInUser.LoadFromFile();
    if (!users.CurrentUser && !users.LastLoggedInUser.Name.isEmpty())
      users.CurrentUser = users.FindByName(users.LastLoggedInUser.Name);
    if (!kp::TfrmUserLogon::Execute(users) || !users.CurrentUser)
      return QString::fromLatin1(kp::kLogonCanceledByUser);
    return {};
  };
  hooks.RunWindowMode = [](kp::TCoreObjects& objects) {
    if (kp::PlatformHasNoDisplay()) {
      objects.Run.ExitCodeText = QStringLiteral(
          "The main window needs a display: the program runs without one (QT_QPA_PLATFORM "
          "offscreen, or no DISPLAY). Start it on a desktop, or give a command such as print.");
      return;
    }
    kp::RunWindowMode(kp::AppSettings()->StartParams.LaunchMode, objects.Run.ExitCodeText,
                      objects.Run.RestartRequested);
  };
  // The print dialog, which hands the data-entry asks to the data entry window of printing.
  hooks.MakePrintWindows = [] {
    return kp::MakePrintDialogWindows(std::make_unique<kp::TDesignerPrintWindows>());
  };
  hooks.HidePreview = kp::HidePrintDialog;
  kp::InstallWindowModeHooks(hooks);
  kp::InstallDesignerWindow();
  kp::InstallDesignerPrinting();
  kp::InstallElementCommands();
  kp::SetFieldTreeGlobalData([] { return kp::ScriptGlobalData(); });
  return kp::RunProgram(argc, argv, [] { return std::make_unique<kp::TWidgetUserInteraction>(); });
}
