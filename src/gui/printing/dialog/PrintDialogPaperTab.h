// The print dialog's tab "Print settings": the inner tabs "Page", "Label arrangement" and
// "Bleed", and beneath them the links "Set up sheet labels" and "Set up roll labels" and the
// toggle "Use label print settings".
#pragma once

#include "gui/printing/dialog/PrintDialogTab.h"

class QCheckBox;
class QLabel;
class QTabWidget;

namespace kp {

class TPrintDialogArrangementTab;
class TPrintDialogBleedTab;
class TPrintDialogPageTab;

class TPrintDialogPaperTab : public TPrintDialogTab {
 public:
  TPrintDialogPaperTab(TPrintDialogModel& model, QWidget* parent);

  void ShowStates(const TPrintDialogStates& states) override;

  QTabWidget* pcPrintOpt = nullptr;
  TPrintDialogPageTab* tsPrintOpt_Page = nullptr;
  TPrintDialogArrangementTab* tsPrintOpt_LabelArrangement = nullptr;
  TPrintDialogBleedTab* tsPrintOpt_Bleed = nullptr;
  QLabel* lblSetLayoutFromCatalog = nullptr;
  QLabel* lblSetParametersForPrintingOnARollOfLabels = nullptr;
  QCheckBox* toggleswitchUseLabelsLayoutFromTemplate = nullptr;

 protected:
  void ShowOwnValues() override;
};

}  // namespace kp
