// The shell's seams: the start-up splash that progress reports go to while it shows, the
// lookup of the window that owns a new dialog, and the designer window that the main window
// opens and asks before the program ends. The program's composition installs the splash and
// the designer window (a test's helper fakes), the window modes the lookup; Splash(),
// GetDialogParentHandle() and the main window read them.
#pragma once

#include "gui/shell/DialogParent.h"
#include "model/settings/FileSelectionOptions.h"

#include <QString>

class QAction;
class QProgressBar;
class QWidget;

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
// The print-server manager to dock (made on the first call); none with the error text when the
// user may not open it.
using TPrintServerManagerExecute = std::function<QWidget*(QString& error)>;
// Attaches the work of the main window's update command, its update timer and its progress
// bar to the window; the result starts (true) or stops the timer.
using TUpdateCommandAttach = std::function<std::function<void(bool enable)>(
    QWidget* window, QAction* command, QProgressBar* progress)>;
// Opens the print history window modally over the host window; the error text.
using TPrintLogExecute = std::function<QString(TWindowHandle host)>;

// Shows the catalogue window modally on the options: 1 when the user chose items (their paths in
// SelectedPaths), 2 otherwise.
using TCatalogExecute = std::function<int(TFileSelectionOptions& options)>;

struct TShellContext {
  ISplashHook* Splash = nullptr;  // not owned; none while no splash window exists
  // Installed by the window modes, which come later; the active window decides when empty.
  TDialogParentLookup DialogParentLookup;
  // None: the designer pages say the designer is not built yet, and nothing is asked.
  TDesignerWindowExecute DesignerWindowExecute;
  TDesignerSavedCheck DesignerSavedCheck;
  // None: the main menu's Settings says the window is not built yet.
  TSettingsWindowExecute SettingsWindowExecute;
  // None: the main menu's update command says the update check is not built yet.
  TUpdateCommandAttach AttachUpdateCommand;
  // None: the print-server tab docks a page saying the manager is not built yet.
  TPrintServerManagerExecute PrintServerManagerExecute;
  // None: the main menu's Print history says the window is not built yet.
  TPrintLogExecute PrintLogExecute;
  // None: the main menu's Global data editor says the editor is not built yet. Its modal
  // result.
  std::function<int(TWindowHandle host)> GlobalDataEditorExecute;
  // The menu's "Open formula designer"; none: the menu says it is not built yet.
  std::function<void()> OpenFormulaDesigner;
  // The menu's "Open script designer"; none: the menu says it is not built yet.
  std::function<void()> OpenScriptDesigner;
  // The catalogue window; none: the Catalogs entries say it is not built yet, and the designer
  // and the print dialog pick files with the plain file dialog.
  TCatalogExecute CatalogExecute;
};

// Installed on the user-interface thread, which alone reads it.
const TShellContext& ShellContext();
void InstallShellContext(const TShellContext& context);

}  // namespace kp
