// "Resize": how the selected elements are sized against each other, one choice per direction.
#pragma once

#include "gui/designer/tools/TwoGroupDialog.h"

namespace kp {

class TSizes : public TTwoGroupDialog {
 public:
  explicit TSizes(QWidget* parent = nullptr);

  // Each direction: 0 no change, 1 to smallest, 2 to largest. False on Cancel (outputs
  // untouched).
  static bool Execute(int& horizontal, int& vertical, QWidget* parent = nullptr);
};

}  // namespace kp
