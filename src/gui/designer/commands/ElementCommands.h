// The element commands of a designer window joined to it: the element property dialog, the
// surface's edit icon, and the tool bars of element kinds and tools under the label tool bar.
#pragma once

namespace kp {

class IDesignerWindow;
class TElementEditCommands;
class TElementInsertCommands;

// Joins the commands made for the window (its children) to it; once per window.
void AddElementCommands(IDesignerWindow& window, TElementInsertCommands& inserts,
                        TElementEditCommands& edits);

// The commands of a window; none for a window composed without them.
TElementInsertCommands* InsertCommandsOf(const IDesignerWindow& window);
TElementEditCommands* EditCommandsOf(const IDesignerWindow& window);

}  // namespace kp
