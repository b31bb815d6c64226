// "Align": how the selected elements are lined up against each other, one choice per direction.
#pragma once

#include "gui/designer/tools/TwoGroupDialog.h"

namespace kp {

class TAlignDialog : public TTwoGroupDialog {
 public:
  explicit TAlignDialog(QWidget* parent = nullptr);

  // Horizontal: 0 no change, left sides, centers, right sides, space equally; vertical: 0 no
  // change, tops, centers, bottoms, space equally. False on Cancel (outputs untouched).
  static bool Execute(int& horizontal, int& vertical, QWidget* parent = nullptr);
};

}  // namespace kp
