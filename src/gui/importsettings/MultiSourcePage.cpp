/*
 * Keeps the multi-source choices of one settings object in step with the combo boxes and the check
 * box. LoadControls copies settings into the controls, and StoreControls copies them back.
 * FillFilterFieldLists rebuilds the two field lists from the first two sources. The mode and the
 * type decide, through ControlsVisibility, which of the other controls show. The flag
 * controlEvents_ is off while code fills the controls, so that only other changes reach
 * NotifyChanged.
 */
#include "gui/importsettings/MultiSourcePage.h"

#include "gui/importsettings/SourceControlRules.h"

#include "foundation/LangConst.h"
#include "printdata/ImportSettings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace kp {

namespace {

// Selects the first entry equal to the stored name, ignoring case. The search starts at 1 because
// entry 0 is the blank one, which is also the result when nothing matches: with blank, "Name",
// "City", a stored "city" gives 2 and "Zip" gives 0.
void SelectField(QComboBox& list, const QString& stored) {
  int found = 0;
  for (int i = 1; i < list.count(); ++i)
    if (list.itemText(i).compare(stored, Qt::CaseInsensitive) == 0) {
      found = i;
      break;
    }
  list.setCurrentIndex(found);
}

}  // namespace

TMultiSourcePage::TMultiSourcePage(TImportSettingsEditState& state, QWidget* parent)
    : TImportSettingsPage(state, parent) {
  auto* layout = new QVBoxLayout(this);
  auto* top = new QFormLayout;
  top->setRowWrapPolicy(QFormLayout::WrapAllRows);
  cboxMultiSourceMode = new QComboBox(this);
  cboxMultiSourceMode->setObjectName(QStringLiteral("cboxMultiSourceMode"));
  // The index of an entry is stored as the mode value, so the order here must match
  // TMultiSourceMode. The type list below depends on TFilterByFirstSource_Type in the same way.
  cboxMultiSourceMode->addItems({LangConst("cMsg562"), LangConst("cMsg563"), LangConst("cMsg568")});
  top->addRow(QStringLiteral("How to import data from multiple sources:"), cboxMultiSourceMode);
  layout->addLayout(top);

  panSynchroFields = new QWidget(this);
  panSynchroFields->setObjectName(QStringLiteral("panSynchroFields"));
  auto* form = new QFormLayout(panSynchroFields);
  form->setRowWrapPolicy(QFormLayout::WrapAllRows);
  form->setContentsMargins(0, 8, 0, 0);
  cboxFilterByFirstSource_Type = new QComboBox(panSynchroFields);
  cboxFilterByFirstSource_Type->setObjectName(QStringLiteral("cboxFilterByFirstSource_Type"));
  cboxFilterByFirstSource_Type->addItems(
      {LangConst("cFirstSourceIsFilter_Type_Filter"), LangConst("cFirstSourceIsFilter_Type_LeftJoin"),
       LangConst("cFirstSourceIsFilter_Type_Join"), LangConst("cFirstSourceIsFilter_Type_RightJoin")});
  form->addRow(QStringLiteral("Type of connection of the first source with the rest:"),
               cboxFilterByFirstSource_Type);
  lblFilterByFirstSource_Info = new QLabel(panSynchroFields);
  lblFilterByFirstSource_Info->setObjectName(QStringLiteral("lblFilterByFirstSource_Info"));
  lblFilterByFirstSource_Info->setWordWrap(true);
  lblFilterByFirstSource_Info->setStyleSheet(QStringLiteral("color: #505050;"));
  form->addRow(lblFilterByFirstSource_Info);
  cboxFilterByFirstSource_FilterField = new QComboBox(panSynchroFields);
  cboxFilterByFirstSource_FilterField->setObjectName(QStringLiteral("cboxFilterByFirstSource_FilterField"));
  form->addRow(QStringLiteral("Data field in the first source:"), cboxFilterByFirstSource_FilterField);
  cboxFilterByFirstSource_FilterField2 = new QComboBox(panSynchroFields);
  cboxFilterByFirstSource_FilterField2->setObjectName(QStringLiteral("cboxFilterByFirstSource_FilterField2"));
  form->addRow(QStringLiteral("Data field in other sources:"), cboxFilterByFirstSource_FilterField2);
  chbFilterByFirstSource_JoinIsOneToMany = new QCheckBox(QStringLiteral("One-to-many"), panSynchroFields);
  chbFilterByFirstSource_JoinIsOneToMany->setObjectName(
      QStringLiteral("chbFilterByFirstSource_JoinIsOneToMany"));
  form->addRow(chbFilterByFirstSource_JoinIsOneToMany);
  layout->addWidget(panSynchroFields);
  layout->addStretch(1);
  // Runs before the signals are connected and leaves at least the blank entry in both lists.
  FillFilterFieldLists();

  for (QComboBox* box : {cboxMultiSourceMode, cboxFilterByFirstSource_Type})
    connect(box, &QComboBox::currentIndexChanged, this, [this] {
      // Runs even while controlEvents_ is off, since the visible controls must follow the index
      // however it was changed.
      UpdateControlsVisibility();
      if (controlEvents_) NotifyChanged(false);
    });
  for (QComboBox* box : {cboxFilterByFirstSource_FilterField, cboxFilterByFirstSource_FilterField2})
    connect(box, &QComboBox::currentIndexChanged, this, [this] {
      if (controlEvents_) NotifyChanged(false);
    });
  connect(chbFilterByFirstSource_JoinIsOneToMany, &QCheckBox::toggled, this, [this] {
    if (controlEvents_) NotifyChanged(false);
  });
}

void TMultiSourcePage::LoadControls() {
  const TImportSettings* settings = state_.ImportSettings;
  if (!settings) return;
  controlEvents_ = false;
  const int mode = settings->MultiSourceMode;
  // A stored value outside the list falls back to the first entry: with three modes, 2 is kept,
  // while 3 or -1 becomes 0.
  cboxMultiSourceMode->setCurrentIndex(mode >= 0 && mode < cboxMultiSourceMode->count() ? mode : 0);
  const int type = settings->FilterByFirstSource_Type;
  cboxFilterByFirstSource_Type->setCurrentIndex(
      type >= 0 && type < cboxFilterByFirstSource_Type->count() ? type : 0);
  chbFilterByFirstSource_JoinIsOneToMany->setChecked(settings->FilterByFirstSource_JoinIsOneToMany);
  FillFilterFieldLists();
  // Needed although the handlers call it too: setting an index that is already current emits no
  // signal.
  UpdateControlsVisibility();
  controlEvents_ = true;
}

void TMultiSourcePage::StoreControls() {
  TImportSettings* settings = state_.ImportSettings;
  if (!settings) return;
  const int mode = cboxMultiSourceMode->currentIndex();
  // The index is -1 when nothing is selected, so the range is checked before the cast and load-all
  // is the fallback.
  settings->MultiSourceMode =
      mode >= 0 && mode <= ldfsmSelectByUser ? static_cast<TMultiSourceMode>(mode) : ldfsmlLoadAll;
  // The fields are kept by name, not by position; the blank entry stores an empty name.
  settings->FilterByFirstSource_FilterField = cboxFilterByFirstSource_FilterField->currentText();
  settings->FilterByFirstSource_FilterField2 = cboxFilterByFirstSource_FilterField2->currentText();
  const int type = cboxFilterByFirstSource_Type->currentIndex();
  settings->FilterByFirstSource_Type =
      type >= 0 && type <= fifRightJoin ? static_cast<TFilterByFirstSource_Type>(type) : fifFilter;
  settings->FilterByFirstSource_JoinIsOneToMany = chbFilterByFirstSource_JoinIsOneToMany->isChecked();
}

// Takes the selection from the settings, not from the lists, so a choice that StoreControls has
// not yet written is replaced.
void TMultiSourcePage::FillFilterFieldLists() {
  // The former value is restored at the end rather than true, because LoadControls calls this with
  // events already off and needs them to stay off.
  const bool events = controlEvents_;
  controlEvents_ = false;
  QComboBox* lists[] = {cboxFilterByFirstSource_FilterField, cboxFilterByFirstSource_FilterField2};
  for (QComboBox* list : lists) {
    list->clear();
    list->addItem(QString());
  }
  const TImportSettings* settings = state_.ImportSettings;
  // With fewer than two sources there is nothing to match, and both lists keep just the blank
  // entry.
  if (settings && settings->Items.size() >= 2) {
    const QString stored[] = {settings->FilterByFirstSource_FilterField,
                              settings->FilterByFirstSource_FilterField2};
    for (int i = 0; i < 2; ++i) {
      // List 0 takes the fields of source 0 and list 1 those of source 1; a third source adds
      // nothing, so the second list stands for all the others.
      for (const auto& field : settings->Items[static_cast<size_t>(i)]->DataFields)
        lists[i]->addItem(field->TemplateVarName());
      SelectField(*lists[i], stored[i]);
    }
  }
  controlEvents_ = events;
}

void TMultiSourcePage::UpdateControlsVisibility() {
  if (!state_.ImportSettings) return;
  TControlsState controls;
  // Mode and type come from the controls, so the panel follows a new choice before it is stored.
  controls.multiSourceMode = cboxMultiSourceMode->currentIndex();
  controls.filterType = cboxFilterByFirstSource_Type->currentIndex();
  const TControlsVisibility v =
      ControlsVisibility(*state_.ImportSettings, state_.GetCurrentDataSource(), nullptr, controls);
  panSynchroFields->setVisible(v.multiSourcePanel);
  chbFilterByFirstSource_JoinIsOneToMany->setVisible(v.oneToMany);
  lblFilterByFirstSource_Info->setText(v.filterTypeDescriptionKey.isEmpty()
                                           ? QString()
                                           : GetLangConst(v.filterTypeDescriptionKey));
}

}  // namespace kp
