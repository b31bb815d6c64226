// The "Border" page of the element property dialog: the border's kind, colours, opacities,
// thickness, dash style, gradient angle and dot width, and which sides of a polygon or an arc
// are drawn.
#pragma once

#include "gui/designer/propertypages/PropertyPageBase.h"

class QComboBox;
class QDoubleSpinBox;
class QGroupBox;
class QLabel;
class QListWidget;
class QSpinBox;

namespace kp {

class TColorSwatch;
class TLengthSpinEdit;

class TBorderPage : public TPropertyPageBase {
 public:
  explicit TBorderPage(TElementProperties* dialog, QWidget* parent = nullptr);

  QString Caption() const override;
  void LoadFrom(const TVisualLabelElement& element) override;
  QString ApplyTo(TVisualLabelElement& element) override;
  void UpdateControls() override;

  // The side edits, on the dialog's working copies; adding and removing load the dialog again
  // from the copies. A shape keeps at least three sides.
  void AddSide();
  void RemoveSide();
  // The endpoint of the selected side into the two position fields.
  void ShowSelectedEndpoint();

  QListWidget* SidesList() const { return fSides; }
  QDoubleSpinBox* LocationX() const { return fLocationX; }
  QDoubleSpinBox* LocationY() const { return fLocationY; }

 private:
  void StoreEndpoint();

  bool fColorsDrawSymbol = false;
  QComboBox* fType = nullptr;
  QLabel* fColorLabel = nullptr;
  TColorSwatch* fColor1 = nullptr;
  TColorSwatch* fColor2 = nullptr;
  QLabel* fOpacityLabel = nullptr;
  QSpinBox* fOpacity1 = nullptr;
  QSpinBox* fOpacity2 = nullptr;
  QLabel* fWidthLabel = nullptr;
  TLengthSpinEdit* fWidth = nullptr;
  QLabel* fDashStyleLabel = nullptr;
  QComboBox* fDashStyle = nullptr;
  QLabel* fGradientAngleLabel = nullptr;
  QSpinBox* fGradientAngle = nullptr;
  QLabel* fDotWidthLabel = nullptr;
  QDoubleSpinBox* fDotWidth = nullptr;
  bool fHasSides = false;
  QGroupBox* fSidesGroup = nullptr;
  QListWidget* fSides = nullptr;
  bool fUserPolygon = false;
  QGroupBox* fPointsGroup = nullptr;
  QDoubleSpinBox* fLocationX = nullptr;
  QDoubleSpinBox* fLocationY = nullptr;
  QWidget* fSidesButtons = nullptr;
};

}  // namespace kp
