// The inner tab "Bleed" of the print dialog's print settings: how far the print reaches past
// each edge of the label.
#pragma once

#include "gui/printing/dialog/PrintDialogTab.h"

class QCheckBox;
class QDoubleSpinBox;
class QPushButton;

namespace kp {

class TPrintDialogBleedTab : public TPrintDialogTab {
 public:
  TPrintDialogBleedTab(TPrintDialogModel& model, QWidget* parent);

  void ShowStates(const TPrintDialogStates& states) override;

  QDoubleSpinBox* sedLabelLayout_Bleed_Left = nullptr;
  QDoubleSpinBox* sedLabelLayout_Bleed_Right = nullptr;
  QDoubleSpinBox* sedLabelLayout_Bleed_Top = nullptr;
  QDoubleSpinBox* sedLabelLayout_Bleed_Bottom = nullptr;
  QCheckBox* chbBleed_SameOnAllSides = nullptr;
  QPushButton* btnBleedPresets = nullptr;
};

}  // namespace kp
