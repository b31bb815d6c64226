// Entry point of Kestrelpad: the program composed with its windows, then run.
#include "app/ProgramRun.h"
#include "gui/batch/BatchPrintingWindows.h"
#include "gui/catalog/CatalogEditors.h"
#include "gui/dataentry/DataEntryWindows.h"
#include "gui/designer/DesignerProgram.h"
#include "gui/printserverdesktop/PrintServerDesktopWindow.h"
#include "gui/printservermanager/frmPrintLog.h"
#include "gui/printservermanager/frmPrintServerManager.h"
#include "gui/settings/frmSettings.h"
#include "gui/tasks/frmTask.h"
#include "gui/updates/frmUpdate.h"
#include "gui/users/frmGlobalDataEditor.h"
#include "gui/users/frmUser.h"

// Puts the designer together from its windows, then hands control to RunProgram, whose result
// becomes the exit code. The factory from ComposeDesignerProgram is kept until then and passed on.
// The Install calls come before RunProgram and do not depend on the arguments, so they run for
// every launch mode, even one that opens no window.
int main(int argc, char** argv) {
  const kp::TUserInteractionFactory userInteraction = kp::ComposeDesignerProgram();
  kp::InstallSettingsWindow();
  kp::InstallUpdateWindow();
  kp::InstallPrintServerManager();
  kp::InstallPrintLogWindow();
  kp::InstallCatalogWindow();
  kp::InstallDataEntryWindows();
  kp::InstallBatchPrintingWindows();
  kp::InstallUserEditor();
  kp::InstallTaskEditor();
  kp::InstallGlobalDataEditor();
  kp::InstallPrintServerDesktopWindow();
  return kp::RunProgram(argc, argv, userInteraction);
}
