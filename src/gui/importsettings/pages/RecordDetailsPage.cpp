/*
 * Builds the page that describes how detail records are formed, and carries edits between its
 * controls and the record details settings of the edited import. Handlers for buttons and grids
 * change the settings first, refill the affected grid from them and then notify; the check box and
 * the method buttons go through StoreControls instead. Changing the array name also reads the
 * fields of the current source again, which stores and reloads the pages. Signals raised while
 * controls are being filled are ignored through loading_, so code that fills a control with a
 * connected handler holds a TLoadingScope.
 */
#include "gui/importsettings/pages/RecordDetailsPage.h"

#include "foundation/LangConst.h"
#include "foundation/UserInteraction.h"
#include "gui/importsettings/SourceControlRules.h"
#include "gui/importsettings/pages/FieldListGrid.h"
#include "gui/importsettings/pages/PageWidgets.h"
#include "gui/importsettings/pages/ReadDataFields.h"
#include "model/data/AllFieldsMain.h"
#include "printdata/ImportSettings.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace kp {

namespace {

QToolButton* NewButton(const QString& text, const QString& hint, QWidget* parent) {
  auto* button = new QToolButton(parent);
  button->setText(text);
  button->setToolTip(hint);
  return button;
}

// An edit between a remove button on its left and a select button on its right.
QWidget* EditWithButtons(QLineEdit*& edit, QToolButton*& clear, QToolButton*& select,
                         QWidget* parent) {
  auto* row = new QWidget(parent);
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  clear = NewButton(QStringLiteral("×"), QStringLiteral("Click to remove the data field"), row);
  edit = new QLineEdit(row);
  select = NewButton(QStringLiteral("…"), QStringLiteral("Click to select a data field"), row);
  layout->addWidget(clear);
  layout->addWidget(edit, 1);
  layout->addWidget(select);
  return row;
}

// The names keep the order of Items, so a grid row number is also the index of its entry in the
// set. The remove, move, rename and sort toggle methods rely on this.
QStringList NamesOf(const TDetailFieldSet& set) {
  QStringList names;
  for (const auto& field : set.Items) names << field->TemplateVarName();
  return names;
}

// Offers just the entries whose type is tvtDataField, with the current name passed on to the
// picker. The callers take an empty result as no choice and leave the settings as they are.
QString PickAmong(const std::vector<TFieldProps*>& fields, const QString& current,
                  QWidget* parent) {
  std::vector<TFieldProps*> dataFields;
  for (TFieldProps* field : fields)
    if (field->TemplateVarType == tvtDataField) dataFields.push_back(field);
  return PickDataField(dataFields, current, parent);
}

}  // namespace

// Creates the controls first and connects them afterwards, because the handlers use members that
// are still null while the page is being built. The controls stay without data until LoadControls
// runs.
TRecordDetailsPage::TRecordDetailsPage(TImportSettingsEditState& state, QWidget* parent)
    : TPageBase(state, parent) {
  auto* layout = new QVBoxLayout(this);
  chbRD_Enabled = new QCheckBox(QStringLiteral("Generate record details"), this);
  layout->addWidget(chbRD_Enabled);

  rgRD_GenerationMethod = new QGroupBox(QStringLiteral("Generation method"), this);
  auto* methods = new QHBoxLayout(rgRD_GenerationMethod);
  methodButtons = new QButtonGroup(this);
  const QStringList methodTexts = {QStringLiteral("From column groups"),
                                   QStringLiteral("From row groups"),
                                   QStringLiteral("From nested records")};
  // The button ids 0, 1 and 2 are cast to TDetailGenerationMethod in StoreControls and compared
  // with its values elsewhere, so the order of the texts has to stay the order of that
  // enumeration.
  for (int i = 0; i < methodTexts.size(); ++i) {
    auto* button = new QRadioButton(methodTexts[i], rgRD_GenerationMethod);
    methodButtons->addButton(button, i);
    methods->addWidget(button);
  }
  methods->addStretch(1);
  layout->addWidget(rgRD_GenerationMethod);

  panDetailsArrayName = new QWidget(this);
  auto* arrayForm = new QFormLayout(panDetailsArrayName);
  arrayForm->setContentsMargins(0, 0, 0, 0);
  arrayForm->addRow(QStringLiteral("Details array name:"),
                    EditWithButtons(edRD_DetailsArrayName, btnRD_DetailsArrayNameClear,
                                    btnRD_DetailsArrayNameSelect, panDetailsArrayName));
  layout->addWidget(panDetailsArrayName);

  panFields = new QWidget(this);
  auto* fields = new QHBoxLayout(panFields);
  fields->setContentsMargins(0, 0, 0, 0);
  {
    auto* group = new QGroupBox(QStringLiteral("Field set:"), panFields);
    auto* groupLayout = new QVBoxLayout(group);
    gridRD_FieldSet = new TFieldListGrid(false, group);
    groupLayout->addWidget(gridRD_FieldSet, 1);
    auto* buttons = new QHBoxLayout();
    btnRD_FieldSetAdd = NewButton(QStringLiteral("+"), QStringLiteral("Add data field"), group);
    btnRD_FieldSetRemove =
        NewButton(QStringLiteral("−"), QStringLiteral("Remove data field"), group);
    btnRD_FieldSetRename =
        NewButton(QStringLiteral("✎"), QStringLiteral("Rename data field"), group);
    btnRD_FieldSetUp = NewButton(QStringLiteral("▲"), QStringLiteral("Move up"), group);
    btnRD_FieldSetDown = NewButton(QStringLiteral("▼"), QStringLiteral("Move down"), group);
    for (QToolButton* button : {btnRD_FieldSetAdd, btnRD_FieldSetRemove, btnRD_FieldSetRename,
                                btnRD_FieldSetUp, btnRD_FieldSetDown})
      buttons->addWidget(button);
    buttons->addStretch(1);
    groupLayout->addLayout(buttons);
    fields->addWidget(group);
  }
  {
    auto* group = new QGroupBox(QStringLiteral("Sort by:"), panFields);
    auto* groupLayout = new QVBoxLayout(group);
    // The check mark of a row in this grid stands for descending order; the field set grid is
    // created without that column of meaning and is stored by its names alone.
    gridRD_SortBy = new TFieldListGrid(true, group);
    gridRD_SortBy->CheckHint = LangConst("cMsg709");
    groupLayout->addWidget(gridRD_SortBy, 1);
    auto* buttons = new QHBoxLayout();
    btnRD_SortByAdd = NewButton(QStringLiteral("+"), QStringLiteral("Add data field"), group);
    btnRD_SortByRemove = NewButton(QStringLiteral("−"), QStringLiteral("Remove data field"), group);
    btnRD_SortByUp = NewButton(QStringLiteral("▲"), QStringLiteral("Move up"), group);
    btnRD_SortByDown = NewButton(QStringLiteral("▼"), QStringLiteral("Move down"), group);
    for (QToolButton* button :
         {btnRD_SortByAdd, btnRD_SortByRemove, btnRD_SortByUp, btnRD_SortByDown})
      buttons->addWidget(button);
    buttons->addStretch(1);
    groupLayout->addLayout(buttons);
    fields->addWidget(group);
  }
  layout->addWidget(panFields, 1);

  panStartField = new QWidget(this);
  auto* startForm = new QFormLayout(panStartField);
  startForm->setContentsMargins(0, 0, 0, 0);
  startForm->addRow(QStringLiteral("Start field:"),
                    EditWithButtons(edRD_StartField, btnRD_StartFieldClear, btnRD_StartFieldSelect,
                                    panStartField));
  // The start field is picked from a list and not typed. The edit is read-only, and the event
  // filter lets a click or a key on it open the picker as the select button does.
  edRD_StartField->setReadOnly(true);
  edRD_StartField->setToolTip(QStringLiteral("Click to select a data field"));
  edRD_StartField->installEventFilter(this);
  // The repeat count has no handler of its own here. Its value reaches the settings when
  // StoreControls runs.
  sedRD_RepeatCount = new QSpinBox(panStartField);
  sedRD_RepeatCount->setRange(0, 999999);
  sedRD_RepeatCount->setMaximumWidth(ScaleForDpi(120, this));
  startForm->addRow(QStringLiteral("Repeat count:"), sedRD_RepeatCount);
  layout->addWidget(panStartField);
  layout->addStretch(0);

  // Reading the source after every typed character would be wasteful, so the name is applied one
  // second after the last change. With changes at 0, 400 and 900 ms the timer is restarted twice
  // and fires once, at about 1900 ms.
  timerAfterRDDetailsArrayNameChanged = new QTimer(this);
  timerAfterRDDetailsArrayNameChanged->setSingleShot(true);
  timerAfterRDDetailsArrayNameChanged->setInterval(1000);
  connect(timerAfterRDDetailsArrayNameChanged, &QTimer::timeout, this,
          [this] { ApplyDetailsArrayName(); });
  connect(edRD_DetailsArrayName, &QLineEdit::textChanged, this, [this] {
    if (loading_) return;
    timerAfterRDDetailsArrayNameChanged->stop();
    timerAfterRDDetailsArrayNameChanged->start();
  });

  // Shared by the check box and the method buttons. The settings are written before listeners are
  // notified, so they find the new state. The loading_ test matters for the check box, whose
  // toggled signal also comes from setChecked in LoadControls; idClicked comes from user clicks
  // alone.
  const auto storeAndShow = [this] {
    if (loading_) return;
    StoreControls();
    UpdateRecordDetailsVisibility();
    NotifyChanged(true);
  };
  connect(chbRD_Enabled, &QCheckBox::toggled, this, storeAndShow);
  connect(methodButtons, &QButtonGroup::idClicked, this, storeAndShow);
  connect(btnRD_FieldSetAdd, &QToolButton::clicked, this, [this] { AddDetailField(); });
  connect(btnRD_FieldSetRemove, &QToolButton::clicked, this, [this] { RemoveDetailField(); });
  connect(btnRD_FieldSetRename, &QToolButton::clicked, this, [this] { EditDetailField(); });
  connect(btnRD_FieldSetUp, &QToolButton::clicked, this, [this] { MoveDetailField(-1); });
  connect(btnRD_FieldSetDown, &QToolButton::clicked, this, [this] { MoveDetailField(1); });
  connect(btnRD_SortByAdd, &QToolButton::clicked, this, [this] { AddSortByField(); });
  connect(btnRD_SortByRemove, &QToolButton::clicked, this, [this] { RemoveSortByField(); });
  connect(btnRD_SortByUp, &QToolButton::clicked, this, [this] { MoveSortByField(-1); });
  connect(btnRD_SortByDown, &QToolButton::clicked, this, [this] { MoveSortByField(1); });
  // The new check state is ignored because ToggleSortDescending flips the value in the settings
  // and then redraws the grid from it.
  gridRD_SortBy->OnCheckToggled = [this](int row, bool) { ToggleSortDescending(row); };
  connect(btnRD_StartFieldSelect, &QToolButton::clicked, this, [this] { SelectStartField(); });
  connect(btnRD_StartFieldClear, &QToolButton::clicked, this, [this] { ClearStartField(); });
  connect(btnRD_DetailsArrayNameSelect, &QToolButton::clicked, this,
          [this] { SelectDetailsArrayName(); });
  connect(btnRD_DetailsArrayNameClear, &QToolButton::clicked, this,
          [this] { ClearDetailsArrayName(); });
}

// Dereferences ImportSettings without a test, so callers have to make sure first that it is set.
// The public methods return early when it is null.
TRecordDetailsSettings& TRecordDetailsPage::Details() const {
  return state_.ImportSettings->PrintDataSettings->RecordDetailsSettings;
}

// Opens the start field picker on a mouse release or on Return, Enter or Space. The key press is
// consumed, so it does not travel on, for example to a default button of the window; the mouse
// release is passed to the base class as usual.
bool TRecordDetailsPage::eventFilter(QObject* watched, QEvent* event) {
  if (watched == edRD_StartField) {
    const bool click = event->type() == QEvent::MouseButtonRelease;
    // The event may be cast to QKeyEvent just when its type says so; for other events key stays
    // null and keyOpens becomes false.
    const auto* key = event->type() == QEvent::KeyPress ? static_cast<QKeyEvent*>(event) : nullptr;
    const bool keyOpens = key && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter ||
                                  key->key() == Qt::Key_Space);
    if (click || keyOpens) {
      SelectStartField();
      return keyOpens;
    }
  }
  return TPageBase::eventFilter(watched, event);
}

// Fills the controls from the settings under a loading scope, since the toggled and textChanged
// signals raised here would otherwise store half-loaded controls or start the name timer.
void TRecordDetailsPage::LoadControls() {
  if (!state_.ImportSettings) return;
  TLoadingScope scope(loading_);
  const TRecordDetailsSettings& details = Details();
  chbRD_Enabled->setChecked(details.Enabled());
  // button() returns null for a number without a radio button; the previous choice then stays
  // checked.
  if (QAbstractButton* method = methodButtons->button(details.GenerationMethod()))
    method->setChecked(true);
  ShowStartField(details.StartField() ? details.StartField()->TemplateVarName() : QString());
  edRD_DetailsArrayName->setText(details.DetailsArrayName());
  sedRD_RepeatCount->setValue(details.RepeatCount());
  FillFieldSetGrid(0);
  FillSortByGrid(0);
  // Typing from before the load may have left the timer running. If it fired now, it would apply
  // the name just loaded and read the source again for nothing.
  timerAfterRDDetailsArrayNameChanged->stop();
  UpdateRecordDetailsVisibility();
}

// Rebuilds the record details from the controls, both field lists included. The lists are emptied
// and filled again from the grid rows, so a grid that lags behind the settings would overwrite
// them here; methods that change a list therefore refill its grid at once.
void TRecordDetailsPage::StoreControls() {
  if (!state_.ImportSettings) return;
  TRecordDetailsSettings& details = Details();
  details.SetEnabled(chbRD_Enabled->isChecked());
  // checkedId is -1 when no button is checked, which is stored as method 0; the upper bound of 2
  // keeps the cast within the three offered methods.
  const int method = std::max(0, methodButtons->checkedId());
  details.SetGenerationMethod(static_cast<TDetailGenerationMethod>(std::min(method, 2)));
  // With tag 0 the edit shows the grey prompt and not a field name, so an empty name is stored
  // instead of the prompt text.
  details.SetStartFieldByName(
      edRD_StartField->property("tag").toInt() < 1 ? QString() : edRD_StartField->text().trimmed());
  details.SetRepeatCount(sedRD_RepeatCount->value());
  details.SetDetailsArrayName(edRD_DetailsArrayName->text().trimmed());
  details.FieldSet.CLear();
  for (int row = 0; row < gridRD_FieldSet->RowCount(); ++row)
    details.FieldSet.AddFieldByName(gridRD_FieldSet->RowText(row));
  details.SortBy.CLear();
  for (int row = 0; row < gridRD_SortBy->RowCount(); ++row) {
    const int at = details.SortBy.AddFieldByName(gridRD_SortBy->RowText(row));
    // AddFieldByName reports the position of the entry, and a negative one means there is none to
    // carry the sort direction.
    if (at >= 0)
      details.SortBy.Items[static_cast<size_t>(at)]->SortDesc = gridRD_SortBy->RowChecked(row);
  }
}

// Works from the controls and not from the settings, so it can run before or after storing. With
// row groups just the two field lists show; nested records add the array name, and column groups
// add the start field with the repeat count.
void TRecordDetailsPage::UpdateRecordDetailsVisibility() {
  const bool enabled = chbRD_Enabled->isChecked();
  const int method = methodButtons->checkedId();
  rgRD_GenerationMethod->setVisible(enabled);
  panDetailsArrayName->setVisible(enabled && method == dgmNestedRecords);
  panFields->setVisible(enabled);
  panStartField->setVisible(enabled && method == dgmColumns);
}

// The tag tells a real name from the prompt, since both are plain text in the same edit.
// StoreControls and SelectStartField read the tag before they use the text.
void TRecordDetailsPage::ShowStartField(const QString& name) {
  const bool has = !name.isEmpty();
  edRD_StartField->setText(has ? name : LangConst("cMsg704"));
  edRD_StartField->setStyleSheet(has ? QString() : QStringLiteral("color: grey;"));
  edRD_StartField->setProperty("tag", has ? 1 : 0);
}

// Redraws the grid from the settings and puts the focus on the given row. The loading scope keeps
// the redraw from being taken for an edit.
void TRecordDetailsPage::FillFieldSetGrid(int focusRow) {
  TLoadingScope scope(loading_);
  gridRD_FieldSet->Fill(NamesOf(Details().FieldSet), {}, focusRow);
}

// The names and the descending flags are two parallel lists over the same entries, so the flag at
// position 2 belongs to the name at position 2.
void TRecordDetailsPage::FillSortByGrid(int focusRow) {
  QList<bool> descending;
  for (const auto& field : Details().SortBy.Items) descending << field->SortDesc.load();
  TLoadingScope scope(loading_);
  gridRD_SortBy->Fill(NamesOf(Details().SortBy), descending, focusRow);
}

std::vector<TFieldProps*> TRecordDetailsPage::DataFieldsOfSettings() const {
  return state_.ImportSettings->GetAllFields(-1, nullptr, true);
}

// For column groups the name is typed freely, for the other methods it is picked among the data
// fields of the settings. Cancelling the question or leaving the name blank adds nothing;
// otherwise the grid focuses the row that AddFieldByName reported.
void TRecordDetailsPage::AddDetailField() {
  if (!state_.ImportSettings) return;
  QString name;
  if (methodButtons->checkedId() == dgmColumns) {
    if (ShowInputQuestion(LangConst("cMsg707"), name) != mrOk) return;
    name = name.trimmed();
  } else {
    name = PickAmong(DataFieldsOfSettings(), QString(), this);
  }
  if (name.isEmpty()) return;
  const int at = Details().FieldSet.AddFieldByName(name);
  FillFieldSetGrid(at);
  NotifyChanged(true);
}

// Renames the focused entry in place, so its position in the list stays. The name comes from the
// same place as in AddDetailField, with the present name as the starting value.
void TRecordDetailsPage::EditDetailField() {
  const int row = gridRD_FieldSet->FocusedRow();
  if (!state_.ImportSettings || row < 0 || row >= Details().FieldSet.Count()) return;
  TFieldProps& field = *Details().FieldSet.Items[static_cast<size_t>(row)];
  QString name = field.TemplateVarName();
  if (methodButtons->checkedId() == dgmColumns) {
    if (ShowInputQuestion(LangConst("cMsg707"), name) != mrOk) return;
    name = name.trimmed();
  } else {
    name = PickAmong(DataFieldsOfSettings(), name, this);
  }
  if (name.isEmpty()) return;
  field.SetTemplateVarName(name);
  // The caption follows the name, so that the old name does not remain as the caption of the
  // renamed field.
  field.Caption = name;
  FillFieldSetGrid(row);
  NotifyChanged(true);
}

void TRecordDetailsPage::RemoveDetailField() { RemoveEntry(false); }

void TRecordDetailsPage::MoveDetailField(int delta) { MoveEntry(false, delta); }

void TRecordDetailsPage::RemoveSortByField() { RemoveEntry(true); }

void TRecordDetailsPage::MoveSortByField(int delta) { MoveEntry(true, delta); }

// Common path for both lists; sortBy chooses the grid and the set that belongs to it, and these
// two must match because the focused row is used as the index.
void TRecordDetailsPage::RemoveEntry(bool sortBy) {
  const int row = (sortBy ? gridRD_SortBy : gridRD_FieldSet)->FocusedRow();
  if (!state_.ImportSettings) return;
  TDetailFieldSet& set = sortBy ? Details().SortBy : Details().FieldSet;
  if (row < 0 || row >= set.Count()) return;
  set.Items.erase(set.Items.begin() + row);
  // The focus stays on the same row number, or moves to the new last row. Removing row 2 of three
  // entries leaves two and focuses row 1; removing the sole entry gives -1, as no row is left.
  const int focus = std::min(row, set.Count() - 1);
  if (sortBy)
    FillSortByGrid(focus);
  else
    FillFieldSetGrid(focus);
  NotifyChanged(true);
}

void TRecordDetailsPage::MoveEntry(bool sortBy, int delta) {
  const int row = (sortBy ? gridRD_SortBy : gridRD_FieldSet)->FocusedRow();
  if (!state_.ImportSettings) return;
  TDetailFieldSet& set = sortBy ? Details().SortBy : Details().FieldSet;
  // MoveListEntry decides whether the move is possible. When it returns false, the grid is left
  // alone and nobody is notified; otherwise the focus follows the entry to row + delta.
  if (!MoveListEntry(set.Items, row, delta)) return;
  if (sortBy)
    FillSortByGrid(row + delta);
  else
    FillFieldSetGrid(row + delta);
  NotifyChanged(true);
}

// Candidates come from the field set of the detail record and not from the source, and they are
// passed on without the type filter of PickAmong. The raw pointers remain owned by the set and
// serve just for the picker.
void TRecordDetailsPage::AddSortByField() {
  if (!state_.ImportSettings) return;
  std::vector<TFieldProps*> candidates;
  for (const auto& field : Details().FieldSet.Items) candidates.push_back(field.get());
  const QString name = PickDataField(candidates, QString(), this);
  if (name.isEmpty()) return;
  FillSortByGrid(Details().SortBy.AddFieldByName(name));
  NotifyChanged(true);
}

void TRecordDetailsPage::ToggleSortDescending(int row) {
  if (!state_.ImportSettings || row < 0 || row >= Details().SortBy.Count()) return;
  TFieldProps& field = *Details().SortBy.Items[static_cast<size_t>(row)];
  field.SortDesc = !field.SortDesc;
  FillSortByGrid(row);
  NotifyChanged(true);
}

// Shows the chosen name and writes it to the settings directly, without waiting for StoreControls.
void TRecordDetailsPage::SelectStartField() {
  if (!state_.ImportSettings) return;
  // The grey prompt must not be handed to the picker as if it were the current field.
  const QString current =
      edRD_StartField->property("tag").toInt() > 0 ? edRD_StartField->text() : QString();
  const std::vector<TFieldProps*> fields = DataFieldsOfSettings();
  const QString name = PickAmong(fields, current, this);
  if (name.isEmpty()) return;
  ShowStartField(name);
  // The first field with the chosen name is linked as an object; when the list has no such field,
  // the name alone is handed over.
  const auto chosen = std::find_if(fields.begin(), fields.end(), [&name](const TFieldProps* f) {
    return f->TemplateVarName() == name;
  });
  if (chosen != fields.end())
    Details().SetStartField(*chosen);
  else
    Details().SetStartFieldByName(name);
  NotifyChanged(true);
}

void TRecordDetailsPage::ClearStartField() {
  if (!state_.ImportSettings) return;
  ShowStartField(QString());
  Details().SetStartField(nullptr);
  NotifyChanged(true);
}

// Stores first, because the source is read according to the settings and the reload would
// otherwise discard edits that exist in the controls alone. If reading reports an error, the pages
// are not reloaded and no change is notified.
void TRecordDetailsPage::ReadFieldsFromSource() {
  if (!state_.GetCurrentDataSource()) return;
  StoreAll();
  if (!ReadDataFieldsFromSource(state_, 0).error.isEmpty()) return;
  LoadAll(false);
  FillFilterFieldLists();
  NotifyChanged(true);
}

// Runs when the name timer fires, and stops that timer first so that a direct call is not followed
// by a second run.
void TRecordDetailsPage::ApplyDetailsArrayName() {
  timerAfterRDDetailsArrayNameChanged->stop();
  if (!state_.ImportSettings) return;
  QString name = edRD_DetailsArrayName->text().trimmed();
  // The catalogue may be absent and the name may be empty; in both cases the trimmed text is used
  // as it was typed. Otherwise the catalogue's spelling replaces it.
  TAllFieldsMain* catalogue = AllFieldsMain();
  if (const TFieldProps* field = catalogue && !name.isEmpty()
                                     ? catalogue->GetFieldByTemplateVarNameOrCreate(name)
                                     : nullptr)
    name = field->TemplateVarName();
  {
    // Without the scope a changed spelling would raise textChanged, restart the timer and read the
    // source once more.
    TLoadingScope scope(loading_);
    edRD_DetailsArrayName->setText(name);
  }
  Details().SetDetailsArrayName(name);
  ReadFieldsFromSource();
}

void TRecordDetailsPage::SelectDetailsArrayName() {
  if (!state_.ImportSettings) return;
  std::vector<TFieldProps*> fields = DataFieldsOfSettings();
  // With no fields known yet, the source is read once and the list is fetched again, since the
  // first list was taken before the reading.
  if (fields.empty()) {
    ReadFieldsFromSource();
    fields = DataFieldsOfSettings();
  }
  const QString name = PickAmong(fields, edRD_DetailsArrayName->text().trimmed(), this);
  // This text is set without a loading scope on purpose: textChanged starts the timer, and
  // ApplyDetailsArrayName then stores the name and reads the fields.
  if (!name.isEmpty()) edRD_DetailsArrayName->setText(name);
}

// Empties the array name together with the field set and the sort order, then reads the source
// again without an array name.
void TRecordDetailsPage::ClearDetailsArrayName() {
  if (!state_.ImportSettings) return;
  {
    TLoadingScope scope(loading_);
    edRD_DetailsArrayName->clear();
  }
  timerAfterRDDetailsArrayNameChanged->stop();
  Details().SetDetailsArrayName(QString());
  Details().FieldSet.CLear();
  Details().SortBy.CLear();
  // Both grids have to be emptied before ReadFieldsFromSource. It stores the pages first, and
  // StoreControls rebuilds the lists from the grid rows, so old rows would bring the removed
  // fields back.
  FillFieldSetGrid(0);
  FillSortByGrid(0);
  ReadFieldsFromSource();
}

}  // namespace kp
