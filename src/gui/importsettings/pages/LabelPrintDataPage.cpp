/*
 * Edits how an import changes the label's print data, using the settings' PrintDataSettings and
 * the import-before-printing flag. The merge rule, the two field lists and the auto-import box
 * write to the settings at once and report the change, while the print marks and the default
 * quantity wait for StoreControls. Combo box positions double as enum numbers, so the order of the
 * entries is part of the data format between page and settings. The loading_ flag keeps values set
 * by LoadControls from being taken for user input.
 */
#include "gui/importsettings/pages/LabelPrintDataPage.h"

#include "foundation/LangConst.h"
#include "gui/importsettings/pages/PageWidgets.h"
#include "printdata/ImportSettings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace kp {

namespace {

const char kMarkHelp[] =
    "Added records\r\n    Controls how newly added records are marked for printing after "
    "import.\r\n\r\nUpdated records\r\n    Controls how existing records updated during import "
    "are marked for printing.\r\n\r\nUnchanged records\r\n    Controls how existing records not "
    "changed during import are marked for "
    "printing.\r\n\r\n============================================================\r\n\r\nAuto"
    "\r\n    Uses the default recommended action for this type of record.\r\n\r\nMark\r\n    "
    "Marks the record for printing.\r\n\r\nUnmark\r\n    Removes the print mark from the "
    "record.\r\n\r\nKeep\r\n    Keeps the current print mark unchanged. Available only for "
    "existing records.";

// The position of an entry is the number of its action, so new entries may only go where the enum
// has them. The fourth entry is for records that existed before the import, as a newly added
// record has no earlier mark to keep.
QComboBox* NewActionBox(bool withKeep, QWidget* parent) {
  auto* box = new QComboBox(parent);
  box->addItems({QStringLiteral("Auto"), QStringLiteral("Mark"), QStringLiteral("Unmark")});
  if (withKeep) box->addItem(QStringLiteral("Keep unchanged"));
  return box;
}

void ShowAction(QComboBox& box, TMarkForPrintingAction action) {
  const int index = static_cast<int>(action);
  // A number beyond the entries falls back to the first one, Auto. For the added records box,
  // which has three entries, number 3 fails the test 3 < 3 and shows entry 0. The next
  // StoreControls then writes that shown entry back.
  box.setCurrentIndex(index < box.count() ? index : 0);
}

TMarkForPrintingAction ActionShown(const QComboBox& box) {
  return TImportPrintDataSettings::ActionOfNumber(box.currentIndex());
}

// Takes the combo box position as a merge rule number. These two rules change existing records, so
// they need fields to find a record and fields to update.
bool IsUpdateRule(int rule) { return rule == ralpdUpdateAndAdd || rule == ralpdUpdateOnly; }

}  // namespace

TLabelPrintDataPage::TLabelPrintDataPage(TImportSettingsEditState& state, QWidget* parent)
    : TPageBase(state, parent) {
  auto* layout = new QVBoxLayout(this);
  grpPrintDataMergeRules = new QGroupBox(QStringLiteral("How to apply imported records"), this);
  auto* mergeLayout = new QVBoxLayout(grpPrintDataMergeRules);
  auto* ruleRow = new QHBoxLayout();
  cboxPrintDataMergeRules = new QComboBox(grpPrintDataMergeRules);
  // The order must follow the numbers of the merge rules, because LoadControls uses the rule as a
  // position and IsUpdateRule compares a position with the rules. The same texts go into the help,
  // so box and help word the rules alike.
  const QStringList rules = {LangConst("cMsg580"), LangConst("cMsg581"), LangConst("cMsg582"),
                             LangConst("cMsg584")};
  cboxPrintDataMergeRules->addItems(rules);
  ruleRow->addWidget(cboxPrintDataMergeRules);
  btnPrintDataMergeRules_help =
      NewHelpButton(FormatLangConst(QStringLiteral("cMsg579"), rules), grpPrintDataMergeRules);
  ruleRow->addWidget(btnPrintDataMergeRules_help);
  ruleRow->addStretch(1);
  mergeLayout->addLayout(ruleRow);
  // Both field groups sit in one panel, so a single call shows or hides them together with their
  // buttons.
  panMergeFields = new QWidget(grpPrintDataMergeRules);
  auto* fields = new QHBoxLayout(panMergeFields);
  fields->setContentsMargins(0, 0, 0, 0);
  // Each call creates a group and fills in the three member pointers passed to it. The last
  // argument ties its buttons to the identifying fields (true) or to the updated fields (false).
  fields->addWidget(NewFieldGroup(QStringLiteral("Fields to identify existing records"),
                                  lbPrintDataMergeRules_SynchroFields, btnAddSynchroField,
                                  btnDelSynchroField, true));
  fields->addWidget(NewFieldGroup(QStringLiteral("Fields to update when changed"),
                                  lbPrintDataMergeRules_MutableFields, btnAddMutableField,
                                  btnDelMutableField, false));
  mergeLayout->addWidget(panMergeFields, 1);
  layout->addWidget(grpPrintDataMergeRules);

  auto* form = new QFormLayout();
  edDefaultPrintQuantity = new QLineEdit(this);
  edDefaultPrintQuantity->setMaximumWidth(ScaleForDpi(160, this));
  form->addRow(QStringLiteral("Default print quantity:"), edDefaultPrintQuantity);
  chbAutoImportBeforePrint =
      new QCheckBox(QStringLiteral("Auto-import before printing or preview"), this);
  form->addRow(chbAutoImportBeforePrint);
  layout->addLayout(form);

  auto* marks = new QGroupBox(QStringLiteral("Mark records for printing after import"), this);
  auto* marksLayout = new QHBoxLayout(marks);
  auto* marksForm = new QFormLayout();
  cbMarkForPrintingSettings_AddedRecords = NewActionBox(false, marks);
  cbMarkForPrintingSettings_UpdatedRecords = NewActionBox(true, marks);
  cbMarkForPrintingSettings_UnchangedRecords = NewActionBox(true, marks);
  marksForm->addRow(QStringLiteral("Added records:"), cbMarkForPrintingSettings_AddedRecords);
  marksForm->addRow(QStringLiteral("Updated records:"), cbMarkForPrintingSettings_UpdatedRecords);
  marksForm->addRow(QStringLiteral("Unchanged records:"),
                    cbMarkForPrintingSettings_UnchangedRecords);
  marksLayout->addLayout(marksForm);
  QToolButton* markHelp = NewHelpButton(QString::fromUtf8(kMarkHelp), marks);
  markHelp->setObjectName(QStringLiteral("btnMarkForPrintingSettings_help"));
  marksLayout->addWidget(markHelp, 0, Qt::AlignTop);
  marksLayout->addStretch(1);
  layout->addWidget(marks);
  layout->addStretch(1);

  connect(cboxPrintDataMergeRules, &QComboBox::currentIndexChanged, this, [this](int index) {
    // LoadControls sets this box too, and without the loading_ test opening the page would count
    // as a change by the user.
    if (loading_ || !state_.ImportSettings) return;
    // The settings get the new rule before the hook runs, so other pages that depend on it see the
    // new value.
    state_.ImportSettings->PrintDataSettings->PrintDataMergeRules =
        TImportPrintDataSettings::MergeRuleOfNumber(index);
    UpdateMergeRuleVisibility();
    if (Hooks.UpdateVisibility) Hooks.UpdateVisibility();
    NotifyChanged(false);
  });
  connect(chbAutoImportBeforePrint, &QCheckBox::toggled, this, [this](bool on) {
    if (loading_ || !state_.ImportSettings) return;
    state_.ImportSettings->ImportDataBeforePrinting = on;
    NotifyChanged(false);
  });
}

// The list and button arguments are references to the page's members, so the widgets are reachable
// through those members after the call. The click handlers capture only the page and synchro, and
// the handler picks its list from the members when clicked.
QWidget* TLabelPrintDataPage::NewFieldGroup(const QString& title, QListWidget*& list,
                                            QToolButton*& add, QToolButton*& remove, bool synchro) {
  auto* group = new QGroupBox(title, this);
  auto* layout = new QVBoxLayout(group);
  list = new QListWidget(group);
  layout->addWidget(list, 1);
  auto* buttons = new QHBoxLayout();
  add = new QToolButton(group);
  add->setText(QStringLiteral("+"));
  add->setToolTip(QStringLiteral("Add data field"));
  remove = new QToolButton(group);
  remove->setText(QStringLiteral("−"));
  remove->setToolTip(QStringLiteral("Remove data field"));
  buttons->addWidget(add);
  buttons->addWidget(remove);
  buttons->addStretch(1);
  layout->addLayout(buttons);
  connect(add, &QToolButton::clicked, this, [this, synchro] { AddMergeField(synchro); });
  connect(remove, &QToolButton::clicked, this, [this, synchro] { RemoveMergeField(synchro); });
  return group;
}

void TLabelPrintDataPage::LoadControls() {
  // Held until the method returns, early returns included, so the signals sent while the controls
  // are set find loading_ on.
  TLoadingScope scope(loading_);
  if (!state_.ImportSettings) return;
  const TImportPrintDataSettings& print = *state_.ImportSettings->PrintDataSettings;
  cboxPrintDataMergeRules->setCurrentIndex(print.PrintDataMergeRules);
  // Row -1 leaves both lists without a selection after a load, so Remove does nothing until the
  // user picks an entry.
  FillFieldList(true, -1);
  FillFieldList(false, -1);
  ShowAction(*cbMarkForPrintingSettings_AddedRecords,
             print.MarkForPrintingSettings.AddedRecordsAction);
  ShowAction(*cbMarkForPrintingSettings_UpdatedRecords,
             print.MarkForPrintingSettings.UpdatedRecordsAction);
  ShowAction(*cbMarkForPrintingSettings_UnchangedRecords,
             print.MarkForPrintingSettings.UnchangedRecordsAction);
  edDefaultPrintQuantity->setText(print.DefaultPrintQuantity.trimmed());
  chbAutoImportBeforePrint->setChecked(state_.ImportSettings->ImportDataBeforePrinting);
  // Needed here because the combo box handler returns early during a load, and would not run at
  // all if the position stayed the same.
  UpdateMergeRuleVisibility();
}

// The two field lists are missing here because adding and removing write them to the settings
// directly. The merge rule and the auto-import flag are written again, which repeats what their
// handlers have stored.
void TLabelPrintDataPage::StoreControls() {
  if (!state_.ImportSettings) return;
  TImportPrintDataSettings& print = *state_.ImportSettings->PrintDataSettings;
  print.PrintDataMergeRules =
      TImportPrintDataSettings::MergeRuleOfNumber(cboxPrintDataMergeRules->currentIndex());
  print.MarkForPrintingSettings.AddedRecordsAction =
      ActionShown(*cbMarkForPrintingSettings_AddedRecords);
  print.MarkForPrintingSettings.UpdatedRecordsAction =
      ActionShown(*cbMarkForPrintingSettings_UpdatedRecords);
  print.MarkForPrintingSettings.UnchangedRecordsAction =
      ActionShown(*cbMarkForPrintingSettings_UnchangedRecords);
  print.DefaultPrintQuantity = edDefaultPrintQuantity->text().trimmed();
  state_.ImportSettings->ImportDataBeforePrinting = chbAutoImportBeforePrint->isChecked();
}

// Reads the combo box and not the settings, so it must run after the box shows the rule in force.
// The fixed height is 265 with the field panel and 70 without it, both scaled for the screen's
// resolution.
void TLabelPrintDataPage::UpdateMergeRuleVisibility() {
  const bool update = IsUpdateRule(cboxPrintDataMergeRules->currentIndex());
  panMergeFields->setVisible(update);
  grpPrintDataMergeRules->setFixedHeight(ScaleForDpi(update ? 265 : 70, this));
}

// Rebuilds one list from the settings, which hold the real order, so list rows and name indexes
// agree afterwards. Callers must have checked that ImportSettings is set.
void TLabelPrintDataPage::FillFieldList(bool synchro, int selectRow) {
  QListWidget* list =
      synchro ? lbPrintDataMergeRules_SynchroFields : lbPrintDataMergeRules_MutableFields;
  const TImportPrintDataSettings& print = *state_.ImportSettings->PrintDataSettings;
  list->clear();
  list->addItems(synchro ? print.SynchroFields : print.MutableFields);
  list->setCurrentRow(selectRow);
  if (selectRow < 0) list->clearSelection();
}

// Only data fields and virtual data fields are offered. An empty name from the picker means
// nothing was chosen and leaves the list alone. The new name goes to the end, and the refill
// leaves no entry selected.
void TLabelPrintDataPage::AddMergeField(bool synchro) {
  if (!state_.ImportSettings) return;
  std::vector<TFieldProps*> candidates;
  for (TFieldProps* field : state_.ImportSettings->GetAllFields(-1, nullptr, true))
    if (field->TemplateVarType == tvtDataField || field->TemplateVarType == tvtVirtualDataField)
      candidates.push_back(field);
  const QString name = PickDataField(candidates, QString(), this);
  if (name.isEmpty()) return;
  TImportPrintDataSettings& print = *state_.ImportSettings->PrintDataSettings;
  (synchro ? print.SynchroFields : print.MutableFields).append(name);
  FillFieldList(synchro, -1);
  NotifyChanged(false);
}

void TLabelPrintDataPage::RemoveMergeField(bool synchro) {
  QListWidget* list =
      synchro ? lbPrintDataMergeRules_SynchroFields : lbPrintDataMergeRules_MutableFields;
  const int row = list->currentRow();
  // A list can have a current row with nothing selected, so both are tested; otherwise an entry
  // that is not highlighted could be removed.
  if (!state_.ImportSettings || row < 0 || list->selectedItems().isEmpty()) return;
  TImportPrintDataSettings& print = *state_.ImportSettings->PrintDataSettings;
  QStringList& names = synchro ? print.SynchroFields : print.MutableFields;
  if (row >= names.size()) return;
  names.removeAt(row);
  // Removing row 2 of three names leaves two, and min(2, 1) selects row 1, the new last one.
  // Removing row 0 of three gives min(0, 1), so the name that moved up is selected and repeated
  // clicks go on down the list. An emptied list gets -1.
  FillFieldList(synchro, names.isEmpty() ? -1 : std::min(row, static_cast<int>(names.size()) - 1));
  NotifyChanged(false);
}

}  // namespace kp
