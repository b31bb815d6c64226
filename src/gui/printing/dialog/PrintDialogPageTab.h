// The inner tab "Page" of the print dialog's print settings: orientation, page size, paper
// source, duplex and colour, and the page margins.
#pragma once

#include "gui/printing/dialog/PrintDialogTab.h"

class QCheckBox;
class QComboBox;
class QPushButton;
class QDoubleSpinBox;
class QGroupBox;
class QLineEdit;

namespace kp {

class TPrintDialogPageTab : public TPrintDialogTab {
 public:
  TPrintDialogPageTab(TPrintDialogModel& model, QWidget* parent);

  void ShowStates(const TPrintDialogStates& states) override;

  QComboBox* cboxLayout_PaperOrientation = nullptr;
  // Read-only: the name of the matching page format, or "Custom size"; it opens the pick list.
  QLineEdit* edLayout_PaperSize = nullptr;
  QPushButton* btnManageSizes = nullptr;
  QDoubleSpinBox* sedLayout_PaperSize_Width = nullptr;
  QDoubleSpinBox* sedLayout_PaperSize_Height = nullptr;
  TPrintDialogMarkButton* btnPageSize_Error = nullptr;
  QComboBox* cboxPaperSource = nullptr;
  QComboBox* cboxLayout_Duplex = nullptr;
  QCheckBox* chbPrintBlackAndWhite = nullptr;
  QDoubleSpinBox* sedLabelLayout_Margins_Left = nullptr;
  QDoubleSpinBox* sedLabelLayout_Margins_Right = nullptr;
  QDoubleSpinBox* sedLabelLayout_Margins_Top = nullptr;
  QDoubleSpinBox* sedLabelLayout_Margins_Bottom = nullptr;
  QCheckBox* chboxAutoPageMargins = nullptr;
  TPrintDialogMarkButton* btnMargins_Error = nullptr;

 protected:
  void ShowOwnValues() override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QGroupBox* duplex_ = nullptr;
};

}  // namespace kp
