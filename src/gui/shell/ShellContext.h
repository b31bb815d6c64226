// The shell's seams: the start-up splash that progress reports go to while it shows, the
// lookup of the window that owns a new dialog, and the designer window that the main window
// opens and asks before the program ends. The program's composition installs the splash and
// the designer window (a test's helper fakes), the window modes the lookup; Splash(),
// GetDialogParentHandle() and the main window read them.
#pragma once

#include "gui/shell/DialogParent.h"

#include <QString>

#include <functional>

namespace kp {

class ISplashHook;

// Opens the label designer window docked in the main window (a non-empty location names the
// labels to open first).
using TDesignerWindowExecute = std::function<void(const QString& initLocation)>;
// The designer window's checks before the program ends: its labels, then (when they allow it or
// the end is forced) its print data; true when both allow ending.
using TDesignerSavedCheck = std::function<bool(bool forced)>;
// Opens the settings window modally at a page (-1: the remembered one, with the section
// tree); returns the modal result and whether a saved change needs the program to restart.
using TSettingsWindowExecute = std::function<int(bool& needToRestartProgram, int pageIndex)>;

struct TShellContext {
  ISplashHook* Splash = nullptr;  // not owned; none while no splash window exists
  // Installed by the window modes, which come later; the active window decides when empty.
  TDialogParentLookup DialogParentLookup;
  // None: the designer pages say the designer is not built yet, and nothing is asked.
  TDesignerWindowExecute DesignerWindowExecute;
  TDesignerSavedCheck DesignerSavedCheck;
  // None: the main menu's Settings says the window is not built yet.
  TSettingsWindowExecute SettingsWindowExecute;
  // The menu's "Open formula designer"; none: the menu says it is not built yet.
  std::function<void()> OpenFormulaDesigner;
};

// Installed on the user-interface thread, which alone reads it.
const TShellContext& ShellContext();
void InstallShellContext(const TShellContext& context);

}  // namespace kp
