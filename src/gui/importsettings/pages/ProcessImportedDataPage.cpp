/*
 * Edits two settings of the current data source: the record filter formula and string trimming.
 * The formula has no edit control of its own; it lives in formulaToFilterImport_ from LoadControls
 * until StoreControls writes it to the source, and the button's caption only reflects it. An edit
 * therefore reaches the source at the next store, not when the formula editor closes.
 */
#include "gui/importsettings/pages/ProcessImportedDataPage.h"

#include "gui/importsettings/pages/PageWidgets.h"
#include "printdata/ImportDataSource.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace kp {

TProcessImportedDataPage::TProcessImportedDataPage(TImportSettingsEditState& state, QWidget* parent)
    : TPageBase(state, parent) {
  auto* layout = new QVBoxLayout(this);
  auto* filter = new QGroupBox(QStringLiteral("Filter records"), this);
  auto* filterLayout = new QVBoxLayout(filter);
  auto* text = new QLabel(
      QStringLiteral("To filter the records that are imported, specify a condition. Each record "
                     "will be checked against this condition.\nA record will be imported if the "
                     "condition evaluates to true or the formula returns 1."),
      filter);
  text->setWordWrap(true);
  filterLayout->addWidget(text);
  btnImportFilterFormula = new QPushButton(filter);
  filterLayout->addWidget(btnImportFilterFormula, 0, Qt::AlignLeft);
  layout->addWidget(filter);

  chboxImport_StringTriming = new QCheckBox(QStringLiteral("Trim strings"), this);
  layout->addWidget(chboxImport_StringTriming);
  layout->addWidget(NewNote(
      QStringLiteral("Removes leading and trailing whitespace from all data fields — including "
                     "spaces, tabs, newlines, and other invisible characters."),
      this));
  layout->addStretch(1);

  connect(btnImportFilterFormula, &QPushButton::clicked, this, [this] { EditFilterFormula(); });
  connect(chboxImport_StringTriming, &QCheckBox::toggled, this, [this] {
    // setChecked in LoadControls also emits toggled; without this test, loading a source would be
    // reported as a user's change.
    if (!loading_) NotifyChanged(false);
  });
}

void TProcessImportedDataPage::LoadControls() {
  TLoadingScope scope(loading_);
  const TImportDataSource* source = state_.GetCurrentDataSource();
  setEnabled(source != nullptr);
  // Without a current source the page is disabled and its controls keep their earlier values. The
  // scope object resets loading_ on this return too.
  if (!source) return;
  chboxImport_StringTriming->setChecked(source->StringTriming);
  formulaToFilterImport_ = source->LoadFilterFormula.trimmed();
  UpdateContentButton(*btnImportFilterFormula, formulaToFilterImport_);
}

void TProcessImportedDataPage::StoreControls() {
  TImportDataSource* source = state_.GetCurrentDataSource();
  if (!source) return;
  source->StringTriming = chboxImport_StringTriming->isChecked();
  source->LoadFilterFormula = formulaToFilterImport_.trimmed();
}

void TProcessImportedDataPage::EditFilterFormula() {
  if (!state_.GetCurrentDataSource()) return;
  // The editor works on a copy, so the member changes only when the edit is confirmed.
  QString formula = formulaToFilterImport_;
  if (EditFormula(formula, state_.DataRec, this)) {
    formulaToFilterImport_ = formula;
    NotifyChanged(false);
  }
  UpdateContentButton(*btnImportFilterFormula, formulaToFilterImport_);
}

}  // namespace kp
