// The "Background" page of the element property dialog: the fill's kind, hatch style, colours,
// opacities and gradient angle.
#pragma once

#include "gui/designer/propertypages/PropertyPageBase.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QSpinBox;

namespace kp {

class TColorSwatch;

class TBackgroundPage : public TPropertyPageBase {
 public:
  explicit TBackgroundPage(TElementProperties* dialog, QWidget* parent = nullptr);

  QString Caption() const override;
  void LoadFrom(const TVisualLabelElement& element) override;
  QString ApplyTo(TVisualLabelElement& element) override;
  void UpdateControls() override;

 private:
  bool fColorsDrawSymbol = false;
  QComboBox* fType = nullptr;
  QLabel* fHatchStyleLabel = nullptr;
  QComboBox* fHatchStyle = nullptr;
  QLabel* fColorLabel = nullptr;
  TColorSwatch* fColor1 = nullptr;
  TColorSwatch* fColor2 = nullptr;
  QLabel* fOpacityLabel = nullptr;
  QSpinBox* fOpacity1 = nullptr;
  QSpinBox* fOpacity2 = nullptr;
  QLabel* fGradientAngleLabel = nullptr;
  QSpinBox* fGradientAngle = nullptr;
  QCheckBox* fFitToText = nullptr;
};

}  // namespace kp
