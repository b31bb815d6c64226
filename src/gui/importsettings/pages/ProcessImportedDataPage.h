// The "Process imported data" page: the formula that filters the imported records and the
// trimming of every field's text.
#pragma once

#include "gui/importsettings/pages/PageBase.h"

#include <QString>

class QCheckBox;
class QPushButton;

namespace kp {

class TProcessImportedDataPage : public TPageBase {
 public:
  TProcessImportedDataPage(TImportSettingsEditState& state, QWidget* parent = nullptr);

  void LoadControls() override;
  void StoreControls() override;

  // Opens the formula editor on the filter; the source takes it at the next store.
  void EditFilterFormula();
  const QString& FormulaToFilterImport() const { return formulaToFilterImport_; }

  QPushButton* btnImportFilterFormula = nullptr;
  QCheckBox* chboxImport_StringTriming = nullptr;

 private:
  QString formulaToFilterImport_;
};

}  // namespace kp
