// The "Label print data" page: what an import does to the print data the label holds (the
// merge rule with the fields that identify and update records, the print marks, the default
// print quantity, the import before printing).
#pragma once

#include "gui/importsettings/pages/PageBase.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QListWidget;
class QToolButton;

namespace kp {

class TLabelPrintDataPage : public TPageBase {
 public:
  TLabelPrintDataPage(TImportSettingsEditState& state, QWidget* parent = nullptr);

  void LoadControls() override;
  void StoreControls() override;

  // The field groups show for the two update rules only; the group box is sized to match.
  void UpdateMergeRuleVisibility();
  // Picks a data or virtual field and appends its name (also a name already there).
  void AddMergeField(bool synchro);
  // Removes the selected entry and selects the one now at its place (else the new last one).
  void RemoveMergeField(bool synchro);

  QGroupBox* grpPrintDataMergeRules = nullptr;
  QComboBox* cboxPrintDataMergeRules = nullptr;
  QToolButton* btnPrintDataMergeRules_help = nullptr;
  QWidget* panMergeFields = nullptr;
  QListWidget* lbPrintDataMergeRules_SynchroFields = nullptr;
  QListWidget* lbPrintDataMergeRules_MutableFields = nullptr;
  QToolButton* btnAddSynchroField = nullptr;
  QToolButton* btnDelSynchroField = nullptr;
  QToolButton* btnAddMutableField = nullptr;
  QToolButton* btnDelMutableField = nullptr;
  QLineEdit* edDefaultPrintQuantity = nullptr;
  QCheckBox* chbAutoImportBeforePrint = nullptr;
  QComboBox* cbMarkForPrintingSettings_AddedRecords = nullptr;
  QComboBox* cbMarkForPrintingSettings_UpdatedRecords = nullptr;
  QComboBox* cbMarkForPrintingSettings_UnchangedRecords = nullptr;

 private:
  QWidget* NewFieldGroup(const QString& title, QListWidget*& list, QToolButton*& add,
                         QToolButton*& remove, bool synchro);
  void FillFieldList(bool synchro, int selectRow);
};

}  // namespace kp
