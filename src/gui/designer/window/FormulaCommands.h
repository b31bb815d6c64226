// The formula designer in the program: the menu's "Open formula designer", the element property
// dialog's and the import settings window's formula editors, and the pickers the formula
// editors take from the designer (data field, currency symbol, adding a part to a formula).
#pragma once

namespace kp {

// Installs them in the formula editors', designer's, import settings' and shell's contexts over
// what those hold; called where the designer program is composed. Main thread only.
void InstallFormulaEditors();

// The menu's "Open formula designer": the designer on an empty formula.
void OpenFormulaDesigner();

}  // namespace kp
