// The designer program composed in one place: the designer window with its commands, panels and
// printing, the print windows, and the contexts that the start-up, the shell and the designer
// windows read. A new window of the program is composed here too.
#pragma once

#include "app/ProgramRun.h"

#include <QString>

namespace kp {

class TfrmLabelDesigner;

// The designer window as the program shows it: its own file commands and panels, the element
// commands and the printing side. The caller (the window's Execute) takes it over.
TfrmLabelDesigner* MakeDesignerWindow();
// TfrmLabelDesigner::Execute with MakeDesignerWindow: what the main window's designer and
// printing pages open.
void ExecuteDesignerWindow(const QString& initLocation = QString());

// Fills the contexts of the program's libraries (the start-up's window modes and print windows,
// the shell's splash and designer window, the designer windows' global data) and registers the
// element property pages; before RunProgram, once. The user interaction of each pass.
TUserInteractionFactory ComposeDesignerProgram();

}  // namespace kp
