// The print dialog's tab "Other": the file name formula of the printers that write files, and
// the options of the image output.
#pragma once

#include "gui/printing/dialog/PrintDialogTab.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QSpinBox;

namespace kp {

class TPrintDialogParametersTab : public TPrintDialogTab {
 public:
  TPrintDialogParametersTab(TPrintDialogModel& model, QWidget* parent);

  void ShowStates(const TPrintDialogStates& states) override;

  QWidget* panFileNameFormula = nullptr;
  QLineEdit* edFileNameFormula = nullptr;
  QSpinBox* sedSaveAsImages_DPI = nullptr;
  QCheckBox* chboxSaveAsImages_DPI_Auto = nullptr;
  QWidget* panSaveAsImages = nullptr;
  QComboBox* cboxSaveAsImages_Format = nullptr;
  QCheckBox* chboxSaveAsImages_EachLabelInASeparateImage = nullptr;

 protected:
  void ShowOwnValues() override;
};

}  // namespace kp
