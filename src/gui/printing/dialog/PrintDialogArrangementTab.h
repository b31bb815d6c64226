// The inner tab "Label arrangement" of the print dialog's print settings: the count, gaps,
// direction and first cell of the labels on the page, their offset, size and corner rounding.
#pragma once

#include "gui/printing/dialog/PrintDialogTab.h"

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QPushButton;
class QSpinBox;

namespace kp {

class TPrintDialogArrangementTab : public TPrintDialogTab {
 public:
  TPrintDialogArrangementTab(TPrintDialogModel& model, QWidget* parent);

  void ShowStates(const TPrintDialogStates& states) override;

  QCheckBox* chboxLabelLayout_Auto = nullptr;
  QSpinBox* sedLabelLayout_HCount = nullptr;
  QSpinBox* sedLabelLayout_VCount = nullptr;
  TPrintDialogMarkButton* btnLabelCount_Error = nullptr;
  QDoubleSpinBox* sedLabelLayout_HGap = nullptr;
  QDoubleSpinBox* sedLabelLayout_VGap = nullptr;
  QComboBox* cboxPrintDirection = nullptr;
  QSpinBox* sedLabelLayout_StartPrintingWith_Row = nullptr;
  QSpinBox* sedLabelLayout_StartPrintingWith_Column = nullptr;
  QCheckBox* chbRotate180 = nullptr;
  QDoubleSpinBox* sedPrintOffsetLeft = nullptr;
  QDoubleSpinBox* sedPrintOffsetTop = nullptr;
  QDoubleSpinBox* sedTemplateSizeX = nullptr;
  QDoubleSpinBox* sedTemplateSizeY = nullptr;
  TPrintDialogMarkButton* btnLabelSize_Warning = nullptr;
  QDoubleSpinBox* sedLabelLayout_HRadius = nullptr;
  QDoubleSpinBox* sedLabelLayout_VRadius = nullptr;
  QCheckBox* chbEqualRounding = nullptr;
  QPushButton* btnApplyLabelSizeFromTemplate = nullptr;
  QPushButton* btnFitToPage = nullptr;
};

}  // namespace kp
