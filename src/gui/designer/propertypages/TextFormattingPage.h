// The "Text formatting" page of the element property dialog: prefix, postfix and the padding of
// the displayed value.
#pragma once

#include "gui/designer/propertypages/PropertyPageBase.h"

class QComboBox;
class QLineEdit;
class QSpinBox;

namespace kp {

class TTextFormattingPage : public TPropertyPageBase {
 public:
  explicit TTextFormattingPage(TElementProperties* dialog, QWidget* parent = nullptr);

  QString Caption() const override;
  void LoadFrom(const TVisualLabelElement& element) override;
  QString ApplyTo(TVisualLabelElement& element) override;

 private:
  QLineEdit* fPrefix = nullptr;
  QLineEdit* fPostfix = nullptr;
  QSpinBox* fPaddingWidth = nullptr;
  QLineEdit* fPaddingChar = nullptr;
  QComboBox* fPaddingAlignment = nullptr;
};

}  // namespace kp
