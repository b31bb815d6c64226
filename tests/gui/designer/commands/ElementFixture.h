// A label for the element command tests: one 100 x 40 mm design with five rectangles named
// E1 to E5, in that drawing order, each 10 mm wide and placed left to right.
#pragma once

#include "render/VisualLabel.h"
#include "support/PlainLabel.h"
#include "template/Design.h"
#include "template/Designs.h"
#include "template/LabelElement.h"
#include "template/LabelElements.h"

#include <QString>

#include <gtest/gtest.h>

namespace kp::test {

inline const QString kFixtureFont = QStringLiteral("Liberation Sans");

struct TFixtureBox {
  float left, top, width, height;
};

inline const TFixtureBox kFixtureBoxes[] = {
    {5, 5, 10, 8}, {22, 12, 10, 6}, {40, 8, 10, 12}, {61, 20, 10, 10}, {80, 3, 10, 4}};

inline void WriteElementFixture(const QString& path) {
  TVisualLabel label(nullptr, QStringLiteral("fixture"));
  TDesign& design = *label.Designs().First();
  SetOneLabelPerPage(design.ActualPrintSettings(), 100, 40);
  int n = 0;
  for (const TFixtureBox& b : kFixtureBoxes) {
    auto box = NewPlainElement(design, eltPolygon, b.left, b.top, b.width, b.height, kFixtureFont);
    box->SetName(QStringLiteral("E%1").arg(++n));
    box->SetText(QStringLiteral("Box %1").arg(n));
    box->SetBorderType(ebtSolid);
    design.Elements().Add(std::move(box));
  }
  label.SetIsNew(false);
  const QString error = label.SaveToLocation(path);
  EXPECT_TRUE(error.isEmpty()) << error.toStdString();
}

}  // namespace kp::test
