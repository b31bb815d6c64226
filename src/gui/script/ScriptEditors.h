// Puts the script designer in the program: the import settings window's script editing, the main
// window's "Open script designer", the window controls of Pascal scripts and the Shift+F5 watch.
#pragma once

namespace kp {

void InstallScriptEditors();
// The main window's free JavaScript editor.
void OpenScriptDesigner();

}  // namespace kp
