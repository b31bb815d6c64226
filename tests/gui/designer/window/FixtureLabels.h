// Small label files for the designer window's tests, written through the label file writer: one
// design of the given size with a text and a red rectangle.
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

// The label's GUID; the file's own location is the path written to.
inline QString WriteFixtureLabel(const QString& path, float widthMm, float heightMm) {
  TVisualLabel label(nullptr, QStringLiteral("fixture"));
  TDesign& design = *label.Designs().First();
  SetOneLabelPerPage(design.ActualPrintSettings(), widthMm, heightMm);
  auto text =
      NewPlainElement(design, eltPolygon, 4, 4, widthMm * 0.6F, heightMm * 0.4F, kFixtureFont);
  text->SetText(QStringLiteral("Kestrelpad"));
  text->SetFontSize(14);
  design.Elements().Add(std::move(text));
  auto box = NewPlainElement(design, eltPolygon, widthMm * 0.7F, heightMm * 0.5F, widthMm * 0.2F,
                             heightMm * 0.3F, kFixtureFont);
  box->SetBrushType(ebtSolid);
  box->SetBrushColor1(0x0000FF);  // red, stored as 0xBBGGRR
  design.Elements().Add(std::move(box));
  label.SetIsNew(false);
  const QString error = label.SaveToLocation(path);
  EXPECT_TRUE(error.isEmpty()) << error.toStdString();
  return label.Guid();
}

}  // namespace kp::test
