// Plain label parts for tests and benchmarks: one label per page of its own size, and elements
// placed at millimetres with the design's next ID, no border and no fill, in the font given.
#pragma once

#include "template/Design.h"
#include "template/LabelElement.h"
#include "template/LabelPrintSettings.h"

#include <QString>

#include <memory>

namespace kp::test {

inline void SetOneLabelPerPage(TLabelPrintSettings& s, float width, float height) {
  s.SetWidth(width);
  s.SetHeight(height);
  s.SetPaperWidth(width);
  s.SetPaperHeight(height);
  s.SetMarginsLeft(0);
  s.SetMarginsTop(0);
  s.SetMarginsRight(0);
  s.SetMarginsBottom(0);
  s.SetHorizontalCount(1);
  s.SetVerticalCount(1);
  s.SetAutoPlacement(false);
}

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
