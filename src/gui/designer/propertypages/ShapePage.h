// The "Shape" page of the element property dialog: the element's kind and polygon kind, the
// angles of pies and arcs, the rounding of rounded rectangles, and the points and depth of
// stars.
#pragma once

#include "gui/designer/propertypages/PropertyPageBase.h"
#include "template/ElementTypes.h"

class QButtonGroup;
class QComboBox;
class QGroupBox;
class QLabel;
class QSpinBox;

namespace kp {

class TShapePage : public TPropertyPageBase {
 public:
  explicit TShapePage(TElementProperties* dialog, QWidget* parent = nullptr);

  QString Caption() const override;
  void LoadFrom(const TVisualLabelElement& element) override;
  // A new kind is written first and the dialog loaded again from the element, so the pages
  // applied after this one read the element's values.
  QString ApplyTo(TVisualLabelElement& element) override;
  void UpdateControls() override;

  QButtonGroup* ShapeGroup() const { return fShape; }
  QComboBox* PolygonType() const { return fPolygonType; }
  QSpinBox* StarPoints() const { return fStarPoints; }

 private:
  TElementType fKind = eltPolygon;
  TPolygonType fPolygon = posRect;
  QGroupBox* fShapeBox = nullptr;
  QButtonGroup* fShape = nullptr;
  QLabel* fPolygonTypeLabel = nullptr;
  QComboBox* fPolygonType = nullptr;
  QGroupBox* fAngles = nullptr;
  QSpinBox* fStartAngle = nullptr;
  QSpinBox* fSweepAngle = nullptr;
  QGroupBox* fRounding = nullptr;
  QSpinBox* fRoundingPercent = nullptr;
  QSpinBox* fRoundingRatio = nullptr;
  QGroupBox* fStar = nullptr;
  QSpinBox* fStarPoints = nullptr;
  QSpinBox* fStarDepth = nullptr;
};

}  // namespace kp
