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

 private:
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
};

}  // namespace kp
