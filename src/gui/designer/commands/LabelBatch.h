// One user action on a label: the label's update batch (one change report, one undo step) and
// the surface locked against repaints, both closed whatever happens in between.
#pragma once

#include "gui/designer/surface/LabelDesigner.h"
#include "render/VisualLabel.h"

namespace kp {

class TLabelBatch {
 public:
  TLabelBatch(TVisualLabel* label, TLabelDesigner* surface) : fLabel(label), fSurface(surface) {
    if (fLabel) fLabel->BeginUpdate();
    if (fSurface) fSurface->LockDesigner();
  }
  TLabelBatch(const TLabelBatch&) = delete;
  TLabelBatch& operator=(const TLabelBatch&) = delete;
  ~TLabelBatch() {
    if (fLabel) fLabel->EndUpdate();
    if (fSurface) fSurface->UnlockDesigner();
  }

 private:
  TVisualLabel* fLabel;
  TLabelDesigner* fSurface;
};

}  // namespace kp
