// The designer window's "Label properties" command (Shift+F4), which the New label command also
// runs for a blank label: the label properties dialog on a working copy of the current label,
// taken back into the label as one undo step when the dialog wrote anything.
#pragma once

#include <QObject>

namespace kp {

class IDesignerWindow;
class TLabelFileCommands;
class TVisualLabel;

// One per designer window, its child; made where the designer window is composed. Main thread
// only.
class TLabelPropertiesCommands : public QObject {
 public:
  TLabelPropertiesCommands(IDesignerWindow& window, TLabelFileCommands& fileCommands);

  // The dialog on the copy; true when the copy changed (OK, Apply, or a page that writes at
  // once), so that it replaces the label.
  bool EditLabelProperties(TVisualLabel& copy, bool newBlankLabel);

 private:
  IDesignerWindow& window_;
};

}  // namespace kp
