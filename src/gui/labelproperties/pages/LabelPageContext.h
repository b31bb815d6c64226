// What the label properties pages work on: the label, its current design and the record that
// the formula and script editors preview with, and the dialog's write-back of the whole dialog.
#pragma once

#include <functional>

class QWidget;

namespace kp {

class TDataRec;
class TDesign;
class TVisualDesign;
class TVisualLabel;

struct TLabelPageContext {
  TVisualLabel* Label = nullptr;
  TVisualDesign* VisualDesign = nullptr;
  TDesign* Design = nullptr;
  TDataRec* DynamicData = nullptr;
  // Writes every page into the label (Apply).
  std::function<void()> ApplyToLabel;
};

}  // namespace kp
