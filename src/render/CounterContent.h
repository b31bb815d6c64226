// The counter content: a text through its points whose formula carries the counter's value,
// read from the record being printed (1 in the designer and without a record).
#pragma once

#include "render/ShapeContent.h"

namespace kp {

class TCounterContent : public TShapeContent {
 public:
  TCounterContent() : TShapeContent(kPointsOutline) {}

  // The element's text with the value field added and replaced by the value.
  QString FormulaText(const TVisualLabelElement& element, bool editMode,
                      const TDataRec* record) const override;
  // Its value field names no data.
  bool WarnsOfUnboundFields() const override { return false; }
  // Its text is the value's formula, not described.
  bool DescribesText() const override { return false; }
};

}  // namespace kp
