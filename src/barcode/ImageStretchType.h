// How a drawn picture (an image or a barcode symbol) may be fitted into its element's rectangle.
#pragma once

namespace kp {

enum TImageStretchType {
  istNot = 0,                // keep the proportions
  istAll = 1,                // stretch to the rectangle
  istHorizontal_CutTop = 2,  // stretch, every bar reaching the rectangle's top
};

}  // namespace kp
