// Shared set-up of the label model tests: the plain services, the default font name, and a
// recorder of the change reports that reach a label.
#pragma once

#include "support/TestCoreObjects.h"
#include "template/LabelTemplate.h"
#include "template/TemplateServices.h"

#include <gtest/gtest.h>

#include <vector>

namespace kp {

class TemplateTest : public ::testing::Test {
 protected:
  void SetUp() override { SetDefaultFontName(QStringLiteral("Arial")); }

  // Records every report of the label's change event.
  void Record(TLabelTemplate& label) {
    label.SetOnChange(
        [this](TLabelTemplate*, TLabelChangeTypes changes) { reports.push_back(changes); });
  }

  // A new element on the design, appended with the next ID.
  static TLabelElement* AddElement(TDesign& design, TElementType type = eltPolygon) {
    auto element = std::make_unique<TLabelElement>(&design);
    element->SetID(design.Elements().GetNextElementID());
    element->SetElementType(type);
    return design.Elements().Add(std::move(element));
  }

  test::TTestCoreObjects objects;
  std::vector<TLabelChangeTypes> reports;
};

}  // namespace kp
