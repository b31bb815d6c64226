// The designer window's tools joined to it: the quick properties with the format bar (which
// also hold the format of new elements), the view commands with zoom bar and rulers, and the
// surface's popup menus and warning icon.
#pragma once

namespace kp {

class TElementInsertCommands;
class TfrmLabelDesigner;

// Once per window, after its element commands.
void AddDesignerTools(TfrmLabelDesigner& window, TElementInsertCommands& inserts);

}  // namespace kp
