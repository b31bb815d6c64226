// What the designs tabs, the element list and the layer boxes need of the designer window.
#pragma once

namespace kp {

class TLabelDesigner;
class TVisualLabel;

// What the designs tabs, element list and layer boxes need of the designer window.
class IDesignerPanelHost {
 public:
  virtual ~IDesignerPanelHost() = default;
  virtual TVisualLabel* CurrentLabel() const = 0;  // nullptr with no label open
  virtual TLabelDesigner* Surface() const = 0;     // the design surface
  virtual bool CanDesign() const = 0;              // urAllRights or urDesigner
  virtual bool IsEditMode() const = 0;
  // A copy of the source takes the current label's place (deleting a design, pasting designs).
  virtual void ReplaceCurrentLabel(const TVisualLabel& source) = 0;
  // The current design changed: the surface shows it; the field tree and print layout refresh.
  virtual void CurrentDesignChanged() = 0;
};

}  // namespace kp
