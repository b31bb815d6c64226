// The "Record details" page of the element property dialog: the element repeated once per
// detail record of the current record.
#pragma once

#include "gui/designer/propertypages/PropertyPageBase.h"

class QCheckBox;
class QComboBox;
class QSpinBox;

namespace kp {

class TLengthSpinEdit;

class TElementRecordDetailsPage : public TPropertyPageBase {
 public:
  explicit TElementRecordDetailsPage(TElementProperties* dialog, QWidget* parent = nullptr);

  QString Caption() const override;
  void LoadFrom(const TVisualLabelElement& element) override;
  QString ApplyTo(TVisualLabelElement& element) override;
  void UpdateControls() override;

 private:
  QCheckBox* fEnabled = nullptr;
  QWidget* fPanel = nullptr;
  QSpinBox* fStartFromRecord = nullptr;
  QSpinBox* fMaximumRecords = nullptr;
  TLengthSpinEdit* fRepeatSpacing = nullptr;
  QComboBox* fRepeatDirection = nullptr;
};

}  // namespace kp
