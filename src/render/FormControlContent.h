// The form-control content: placed through its points like a polygon, it draws nothing on the
// label; the designer's surface and the data-entry form draw it as a window control.
#pragma once

#include "render/ShapeContent.h"

namespace kp {

class TFormControlContent : public TShapeContent {
 public:
  TFormControlContent() : TShapeContent(kPointsOutline) {}

  void Draw(TVisualLabelElement& /*element*/, QPainter& /*painter*/) const override {}
};

}  // namespace kp
