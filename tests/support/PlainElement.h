// A template element made for tests and benchmarks: placed at millimetres on the design with
// the design's next ID, no border and no fill, in the font given.
#pragma once

#include "template/Design.h"
#include "template/LabelElement.h"

#include <QString>

#include <memory>

namespace kp::test {

inline std::unique_ptr<TLabelElement> NewPlainElement(TDesign& design, TElementType type,
                                                      float left, float top, float width,
                                                      float height, const QString& fontName) {
  auto element = std::make_unique<TLabelElement>(&design);
  element->SetID(design.Elements().GetNextElementID());
  element->SetElementType(type);
  element->SetLeft(left);
  element->SetTop(top);
  element->SetWidth(width);
  element->SetHeight(height);
  element->SetBorderType(ebtClear);
  element->SetBrushType(ebtClear);
  element->SetFontName(fontName);
  return element;
}

}  // namespace kp::test
