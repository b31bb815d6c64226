// The element commands of the designer window: installed once at start, made for every window.
#pragma once

namespace kp {

class TElementEditCommands;
class TElementInsertCommands;
class TfrmLabelDesigner;

// Gives every designer window made from now on its insertion and edit commands; once per run.
void InstallElementCommands();
// Makes the commands of one window (what InstallElementCommands runs for each window).
void AddElementCommands(TfrmLabelDesigner& window);

// The commands of a window; none before they were added to it.
TElementInsertCommands* InsertCommandsOf(const TfrmLabelDesigner& window);
TElementEditCommands* EditCommandsOf(const TfrmLabelDesigner& window);

}  // namespace kp
