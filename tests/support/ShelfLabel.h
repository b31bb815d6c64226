// The label of the program tests under Xvfb: one 80 x 30 mm label per page with one text element
// of the text in the middle (14 pt Liberation Sans), saved at the location.
#pragma once

#include "foundation/Fonts.h"
#include "render/VisualLabel.h"
#include "support/PlainLabel.h"
#include "support/TestCoreObjects.h"
#include "template/Design.h"
#include "template/Designs.h"
#include "template/LabelElement.h"
#include "template/LabelElements.h"

#include <QString>

namespace kp::test {

// An error text, empty when the label was saved.
inline QString SaveShelfLabel(const QString& location, const QString& text) {
  const QString font = QStringLiteral("Liberation Sans");
  TTestCoreObjects objects;
  objects.Settings();
  SetDefaultFontName(font);
  TVisualLabel shelf(nullptr, QStringLiteral("shelf"));
  TDesign& design = *shelf.Designs().First();
  SetOneLabelPerPage(design.ActualPrintSettings(), 80, 30);
  auto element = NewPlainElement(design, eltPolygon, 4, 4, 70, 20, font);
  element->SetText(text);
  element->SetFontSize(14);
  design.Elements().Add(std::move(element));
  shelf.SetIsNew(false);
  return shelf.SaveToLocation(location);
}

}  // namespace kp::test
