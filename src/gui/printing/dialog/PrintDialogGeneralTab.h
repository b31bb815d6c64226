// The print dialog's tab "General": the template and the printer, the page range and the copies.
#pragma once

#include "gui/printing/dialog/PrintDialogTab.h"

class QCheckBox;
class QComboBox;
class QPushButton;
class QGroupBox;
class QRadioButton;
class QSpinBox;

namespace kp {

// The constructor sets every widget pointer below. Qt's parent chain owns the widgets, so nothing
// here deletes them.
class TPrintDialogGeneralTab : public TPrintDialogTab {
 public:
  TPrintDialogGeneralTab(TPrintDialogModel& model, QWidget* parent);

  void ShowStates(const TPrintDialogStates& states) override;

  QGroupBox* gbLabel = nullptr;
  QComboBox* cboxTemplate = nullptr;
  QCheckBox* chbIsPrintDifferentTemplatesOnDifferentPrinters = nullptr;
  QGroupBox* gbPrinter = nullptr;
  QComboBox* cboxPrinter = nullptr;
  QPushButton* btnPrinterProperties = nullptr;
  QCheckBox* chbPDFPagesAsImages = nullptr;
  QCheckBox* chbPrintToPrnFile = nullptr;
  QRadioButton* rbPrintAll = nullptr;
  QRadioButton* rbPrintPages = nullptr;
  QSpinBox* sedFirstPage = nullptr;
  QSpinBox* sedLastPage = nullptr;
  TPrintDialogMarkButton* btnRange_Error = nullptr;
  QSpinBox* sedCopies = nullptr;
  QCheckBox* chboxCollate = nullptr;
  QCheckBox* chbApplyCopiesPerLabel = nullptr;

 protected:
  // Fills the template and printer boxes even without a job; range and copies need one.
  void ShowOwnValues() override;

 private:
  // With false the typed text is only recorded; with true the model also checks whether a printer
  // change is due.
  void EditPrinter(bool changeDue);
};

}  // namespace kp
