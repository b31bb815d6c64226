/*
 * Shows the data fields of the current source in a grid and edits the focused one in two tabs. The
 * grid row doubles as the index into the source's DataFields, so each change to that list is
 * followed by a refill of the grid. Moving the focus starts a short timer, which then loads the
 * field's settings into the controls. In the other direction, control handlers pass through
 * ChangeField, which writes into the focused field at once and reports the change. The shared
 * loading_ flag separates the two directions: while it is set, filling controls or the grid
 * neither writes to a field nor restarts the timer.
 */
#include "gui/importsettings/pages/DataFieldsPage.h"

#include "foundation/LangConst.h"
#include "foundation/UserInteraction.h"
#include "gui/importsettings/SourceControlRules.h"
#include "gui/importsettings/pages/FieldListGrid.h"
#include "gui/importsettings/pages/PageWidgets.h"
#include "gui/importsettings/pages/ReadDataFields.h"
#include "printdata/ImportSettings.h"
#include "scripting/content/ContentEvaluation.h"
#include "template/LabelTemplate.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace kp {

namespace {

const char kPathHelp[] =
    "If enabled, then this data field will be considered to contain a URL or file path.\r\nIf "
    "the data field contains \"https:\", \"http:\" or \"ftp:\" then it is a URL, otherwise it is "
    "a file path.\r\nIf this is a path to a file and it is relative, then the path is converted "
    "to absolute on import (the path to the data source file is used as the base path).\r\nIf "
    "this is a path to a file and it contains only the file name, then the path is converted to "
    "the full path when imported (the path to the data source file is used as the base path).";
const char kRichTextHelp[] =
    "None\r\n    The value is imported as plain text.\r\n\r\nSimple (no CSS)\r\n    Basic "
    "formatting as tags without CSS; the label element must display \"Plain text with tags\" or "
    "HTML.\r\n\r\nFull (with CSS)\r\n    HTML with CSS, including font size, colour and "
    "alignment; the label element must display HTML.";
const char kFormulaHelp[] =
    "Formula to change the value in the data field. If left blank, the value of the data field "
    "will be imported unchanged.";
const char kValueDelimitersHelp[] =
    "A data field can contain multiple values, separated by any of the characters specified "
    "here.\nThe value separator can be used, for example, when listing barcodes. In this case, "
    "several records will be added to the data, each with its own barcode.";
const char kCellAddressHelp[] =
    "Leave empty to import this field from the current row. Enter an Excel cell address, such "
    "as M2 or F15, to use the same cell value for every imported row.";

// The types the list offers, by index.
const TFieldDataType kTypes[] = {ptString, ptFloat, ptDate, ptInteger, ptBoolean};

// The parent owns the button; placing it in a layout and connecting it are left to the caller.
QToolButton* NewToolButton(const QString& text, const QString& hint, QWidget* parent) {
  auto* button = new QToolButton(parent);
  button->setText(text);
  button->setToolTip(hint);
  return button;
}

// A control with its help button.
QWidget* WithHelp(QWidget* control, const char* help, const char* name, QWidget* parent) {
  auto* row = new QWidget(parent);
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  // Adding the control to this layout makes the row its parent, whatever parent it was created
  // with, so control and help button are shown, hidden and deleted together.
  layout->addWidget(control);
  QToolButton* button = NewHelpButton(QString::fromUtf8(help), row);
  // No member keeps a pointer to the help button, so the object name is the way to find it later
  // among the page's children.
  button->setObjectName(QString::fromLatin1(name));
  layout->addWidget(button);
  layout->addStretch(1);
  return row;
}

}  // namespace

// The grid has to exist before the tabs are used, because the handlers connected in them ask it
// for the focused row. The tab widget takes ownership of the two pages, which are created without
// a parent.
TDataFieldsPage::TDataFieldsPage(TImportSettingsEditState& state, QWidget* parent)
    : TPageBase(state, parent) {
  auto* layout = new QHBoxLayout(this);
  auto* left = new QVBoxLayout();
  gridDataFieldList = new TFieldListGrid(false, this);
  left->addWidget(gridDataFieldList, 1);
  auto* buttons = new QHBoxLayout();
  btnAddDataField =
      NewToolButton(QStringLiteral("+"), QStringLiteral("Add virtual data field"), this);
  btnDelDataField = NewToolButton(QStringLiteral("−"), QStringLiteral("Remove data field"), this);
  btnEditDataField = NewToolButton(QStringLiteral("✎"), QStringLiteral("Rename data field"), this);
  btnDataFieldUp = NewToolButton(QStringLiteral("▲"), QStringLiteral("Move up"), this);
  btnDataFieldDown = NewToolButton(QStringLiteral("▼"), QStringLiteral("Move down"), this);
  for (QToolButton* button :
       {btnAddDataField, btnDelDataField, btnEditDataField, btnDataFieldUp, btnDataFieldDown})
    buttons->addWidget(button);
  buttons->addStretch(1);
  left->addLayout(buttons);
  btnReadDataFieldsFromSource =
      new QPushButton(QStringLiteral("Read data fields from source"), this);
  left->addWidget(btnReadDataFieldsFromSource);
  layout->addLayout(left, 2);

  pcDataFieldSettings = new QTabWidget(this);
  pcDataFieldSettings->addTab(NewSettingsPage(), QStringLiteral("Data field settings"));
  pcDataFieldSettings->addTab(NewAdvancedPage(), QStringLiteral("Advanced"));
  layout->addWidget(pcDataFieldSettings, 3, Qt::AlignTop);

  // Collects quick focus moves into one load. With moves at 0, 40 and 80 ms, each restart discards
  // the previous countdown and the settings load once, about 180 ms after the first move.
  timerDataFieldSettingsWasChanged = new QTimer(this);
  timerDataFieldSettingsWasChanged->setSingleShot(true);
  timerDataFieldSettingsWasChanged->setInterval(100);
  connect(timerDataFieldSettingsWasChanged, &QTimer::timeout, this,
          [this] { LoadDataFieldControls(); });
  gridDataFieldList->OnFocusChanged = [this] { RestartSettingsTimer(); };

  connect(btnAddDataField, &QToolButton::clicked, this, [this] { AddDataField(); });
  connect(btnDelDataField, &QToolButton::clicked, this, [this] { RemoveDataField(); });
  connect(btnEditDataField, &QToolButton::clicked, this, [this] { RenameDataField(); });
  connect(btnDataFieldUp, &QToolButton::clicked, this, [this] { MoveDataField(-1); });
  connect(btnDataFieldDown, &QToolButton::clicked, this, [this] { MoveDataField(1); });
  connect(btnReadDataFieldsFromSource, &QPushButton::clicked, this,
          [this] { ReadFieldsFromSource(); });
}

// Builds the first tab and connects its controls only after the combo boxes have their entries, so
// that filling them does not reach the handlers.
QWidget* TDataFieldsPage::NewSettingsPage() {
  auto* page = new QWidget();
  auto* form = new QFormLayout(page);
  cbDataFieldType = new QComboBox(page);
  // The entries must keep the order of kTypes, which translates in both directions: picking
  // "Integer" at index 3 stores ptInteger, and a field of type ptInteger selects index 3.
  cbDataFieldType->addItems({QStringLiteral("String"), QStringLiteral("Real"),
                             QStringLiteral("Date and time"), QStringLiteral("Integer"),
                             QStringLiteral("Boolean")});
  form->addRow(QStringLiteral("Type:"), cbDataFieldType);

  auto* alias = new QGroupBox(QStringLiteral("Alias:"), page);
  auto* aliasLayout = new QHBoxLayout(alias);
  edDataFieldAlias = new QLineEdit(alias);
  aliasLayout->addWidget(edDataFieldAlias, 1);
  btnSelectDataFieldFromLabel = NewToolButton(
      QStringLiteral("…"), QStringLiteral("Select a data field from the label"), alias);
  aliasLayout->addWidget(btnSelectDataFieldFromLabel);
  chbDataFieldAliasReplaceFieldName = new QCheckBox(QStringLiteral("Replace field name"), alias);
  chbDataFieldAliasReplaceFieldName->setToolTip(
      QStringLiteral("Uses the alias as the field name."));
  aliasLayout->addWidget(chbDataFieldAliasReplaceFieldName);
  form->addRow(alias);

  btnFormulaToGetParameterValueChange = new QPushButton(page);
  form->addRow(QStringLiteral("Formula to get value:"),
               WithHelp(btnFormulaToGetParameterValueChange, kFormulaHelp,
                        "btnFormulaToGetParameterValue_Help", page));
  chbConvertRelativePathToAbsolute =
      new QCheckBox(QStringLiteral("Convert relative path to absolute path"), page);
  form->addRow(WithHelp(chbConvertRelativePathToAbsolute, kPathHelp,
                        "btnConvertRelativePathToAbsolute_Help", page));
  chbUseAsSourceForPrintQuantity =
      new QCheckBox(QStringLiteral("Use this field to set the print quantity"), page);
  form->addRow(chbUseAsSourceForPrintQuantity);
  chbGroupPrintedPagesByThisField =
      new QCheckBox(QStringLiteral("Group printed pages by this field"), page);
  form->addRow(chbGroupPrintedPagesByThisField);
  chbIsBarcodeField = new QCheckBox(QStringLiteral("Search barcodes in this field"), page);
  form->addRow(chbIsBarcodeField);
  chbIsQuickSearchField = new QCheckBox(QStringLiteral("Use this field for quick search"), page);
  form->addRow(chbIsQuickSearchField);
  cbConvertRichTextToHTML = new QComboBox(page);
  // Here the index is cast straight to TConvertRichTextToHTML, so the entries have to follow the
  // enum's values, with crtFull as the last.
  cbConvertRichTextToHTML->addItems({QStringLiteral("None"), QStringLiteral("Simple (no CSS)"),
                                     QStringLiteral("Full (with CSS)")});
  form->addRow(
      QStringLiteral("Excel text formatting to HTML:"),
      WithHelp(cbConvertRichTextToHTML, kRichTextHelp, "btnConvertRichTextToHTML_Help", page));

  // The index is -1 when the focused field has a type the list does not offer. The range test
  // ignores it, so such a type stays in the field until the user picks another.
  connect(cbDataFieldType, &QComboBox::currentIndexChanged, this, [this](int index) {
    if (index >= 0 && index < 5)
      ChangeField([index](TFieldProps& f) { f.SetFieldDataType(kTypes[index]); }, false);
  });
  // Only the stored alias is trimmed; the edit keeps its spaces, so typing is not disturbed. The
  // text can be captured by reference because ChangeField runs the function before it returns.
  // Alias changes also refill the filter lists, unlike the settings below that pass false.
  connect(edDataFieldAlias, &QLineEdit::textChanged, this, [this](const QString& text) {
    ChangeField([&text](TFieldProps& f) { f.SetTemplateVarAlias(text.trimmed()); }, true);
  });
  connect(chbDataFieldAliasReplaceFieldName, &QCheckBox::toggled, this, [this](bool on) {
    ChangeField([on](TFieldProps& f) { f.TemplateVarAliasIsTheName = on; }, true);
  });
  connect(chbConvertRelativePathToAbsolute, &QCheckBox::toggled, this, [this](bool on) {
    ChangeField([on](TFieldProps& f) { f.ConvertRelativePathToAbsolute = on; }, false);
  });
  connect(chbIsQuickSearchField, &QCheckBox::toggled, this, [this](bool on) {
    ChangeField([on](TFieldProps& f) { f.IsQuickSearchField = on; }, false);
  });
  // This role and the next two belong to at most one field after a change, so their handlers pass
  // a pointer to the flag to SetExclusiveFlag instead of setting it directly.
  connect(chbUseAsSourceForPrintQuantity, &QCheckBox::toggled, this,
          [this](bool on) { SetExclusiveFlag(&TFieldProps::UseAsSourceForPrintQuantity, on); });
  connect(chbGroupPrintedPagesByThisField, &QCheckBox::toggled, this,
          [this](bool on) { SetExclusiveFlag(&TFieldProps::GroupPrintedPagesByThisField, on); });
  connect(chbIsBarcodeField, &QCheckBox::toggled, this,
          [this](bool on) { SetExclusiveFlag(&TFieldProps::IsBarcodeField, on); });
  connect(cbConvertRichTextToHTML, &QComboBox::currentIndexChanged, this, [this](int index) {
    if (index >= 0 && index <= crtFull)
      ChangeField(
          [index](TFieldProps& f) {
            f.ConvertRichTextToHTML = static_cast<TConvertRichTextToHTML>(index);
          },
          false);
  });
  connect(btnFormulaToGetParameterValueChange, &QPushButton::clicked, this,
          [this] { EditFieldFormula(); });
  connect(btnSelectDataFieldFromLabel, &QToolButton::clicked, this,
          [this] { SelectDataFieldFromLabel(); });
  return page;
}

// Builds the second tab, with the same direct write into the focused field as on the first.
QWidget* TDataFieldsPage::NewAdvancedPage() {
  auto* page = new QWidget();
  auto* form = new QFormLayout(page);
  edColumnValuesDelimiters = new QLineEdit(page);
  form->addRow(QStringLiteral("Value delimiters:"),
               WithHelp(edColumnValuesDelimiters, kValueDelimitersHelp,
                        "btnColumnValuesDelimiters_Help", page));
  edCellAddress = new QLineEdit(page);
  form->addRow(QStringLiteral("Cell address:"),
               WithHelp(edCellAddress, kCellAddressHelp, "btnCellAddress_Help", page));
  // Delimiters are stored exactly as typed, since a space or a tab can itself be a separator. The
  // cell address below is trimmed, so " M2 " is stored as "M2".
  connect(edColumnValuesDelimiters, &QLineEdit::textChanged, this, [this](const QString& text) {
    ChangeField([&text](TFieldProps& f) { f.ValueDelimiters = text; }, false);
  });
  connect(edCellAddress, &QLineEdit::textChanged, this, [this](const QString& text) {
    ChangeField([&text](TFieldProps& f) { f.CellAddress = text.trimmed(); }, false);
  });
  return page;
}

// Starts again at the first field and loads its settings directly, without waiting for the timer.
// With no current source the grid is filled with nothing, and the settings tabs are hidden by
// LoadDataFieldControls.
void TDataFieldsPage::LoadControls() {
  const TImportDataSource* source = state_.GetCurrentDataSource();
  setEnabled(source != nullptr);
  // Picking from the label needs settings that have an owner. SelectDataFieldFromLabel still
  // checks for the template itself.
  btnSelectDataFieldFromLabel->setVisible(state_.ImportSettings &&
                                          state_.ImportSettings->Owner != nullptr);
  FillDataFieldGrid(0);
  timerDataFieldSettingsWasChanged->stop();
  LoadDataFieldControls();
}

// The names go in the order of DataFields, which is what lets a row serve as an index.
void TDataFieldsPage::FillDataFieldGrid(int focusIndex) {
  QStringList names;
  if (const TImportDataSource* source = state_.GetCurrentDataSource())
    for (const auto& field : source->DataFields) names << field->StoredTemplateVarName();
  // Filling moves the focus, and loading_ keeps that from restarting the timer. A caller that ends
  // up on a different field therefore has to load the settings or restart the timer itself.
  TLoadingScope scope(loading_);
  gridDataFieldList->Fill(names, {}, focusIndex);
}

// The source owns the returned field. The pointer ends with the field's removal from DataFields,
// so handlers fetch it anew rather than keep it.
TFieldProps* TDataFieldsPage::FocusedField() const {
  const TImportDataSource* source = state_.GetCurrentDataSource();
  const int row = gridDataFieldList->FocusedRow();
  // The row is -1 without a focus, and it can lie past the end while the grid still shows an older
  // list; both give no field.
  if (!source || row < 0 || row >= static_cast<int>(source->DataFields.size())) return nullptr;
  return source->DataFields[static_cast<size_t>(row)].get();
}

// Starts the countdown from the beginning on each call, so the load waits until the focus has
// rested for the whole interval.
void TDataFieldsPage::RestartSettingsTimer() {
  if (loading_) return;
  timerDataFieldSettingsWasChanged->stop();
  timerDataFieldSettingsWasChanged->start();
}

void TDataFieldsPage::LoadDataFieldControls() {
  // This load covers whatever a pending timeout would do, so a second one is dropped.
  timerDataFieldSettingsWasChanged->stop();
  const TFieldProps* field = FocusedField();
  pcDataFieldSettings->setVisible(field != nullptr);
  for (QToolButton* button : {btnDelDataField, btnEditDataField, btnDataFieldUp, btnDataFieldDown})
    button->setEnabled(field != nullptr);
  if (!field) return;
  // Needed because setting a control fires its handler. Without it, loading a field whose barcode
  // flag is set would run SetExclusiveFlag, and the values of a half-loaded form would be reported
  // as user edits.
  TLoadingScope scope(loading_);
  edColumnValuesDelimiters->setText(field->ValueDelimiters);
  edDataFieldAlias->setText(field->StoredTemplateVarAlias());
  chbDataFieldAliasReplaceFieldName->setChecked(field->TemplateVarAliasIsTheName);
  // The formula has no edit control, only a button, so the page keeps its text in a member for the
  // formula editor and for the button's update.
  formulaToGetParameterValue_ = field->FormulaToGetFieldValue.trimmed();
  chbConvertRelativePathToAbsolute->setChecked(field->ConvertRelativePathToAbsolute);
  chbUseAsSourceForPrintQuantity->setChecked(field->UseAsSourceForPrintQuantity);
  chbIsBarcodeField->setChecked(field->IsBarcodeField);
  cbConvertRichTextToHTML->setCurrentIndex(field->ConvertRichTextToHTML);
  edCellAddress->setText(field->CellAddress);
  chbIsQuickSearchField->setChecked(field->IsQuickSearchField);
  // Turns the type back into a list index by its position in kTypes: ptDate gives 2. A type that
  // is not there gives -1, which leaves the combo box without a selection.
  const auto type = std::find(std::begin(kTypes), std::end(kTypes), field->FieldDataType());
  cbDataFieldType->setCurrentIndex(
      type == std::end(kTypes) ? -1 : static_cast<int>(type - std::begin(kTypes)));
  chbGroupPrintedPagesByThisField->setChecked(field->GroupPrintedPagesByThisField);
  UpdateContentButton(*btnFormulaToGetParameterValueChange, formulaToGetParameterValue_);
}

// The common way from a control to the model: apply the change, refresh the filter lists if the
// caller asks for it, then report. It does nothing during loading or without a focused field, so
// the handlers need no such checks of their own.
void TDataFieldsPage::ChangeField(const std::function<void(TFieldProps&)>& change,
                                  bool refillFilterLists) {
  if (loading_) return;
  TFieldProps* field = FocusedField();
  if (!field) return;
  change(*field);
  if (refillFilterLists) FillFilterFieldLists();
  DataFieldsChanged();
}

void TDataFieldsPage::SetExclusiveFlag(bool TFieldProps::*flag, bool value) {
  // Has to come before the loop, which changes the other fields directly and not through
  // ChangeField. A focused field also proves that there is a current source to dereference.
  if (loading_ || !FocusedField()) return;
  // Clearing first keeps the flag unique. With fields A, B and C and the flag on A, ticking it for
  // C clears all three and then sets C; unticking it leaves no field with the flag.
  for (const auto& field : state_.GetCurrentDataSource()->DataFields) (*field).*flag = false;
  ChangeField([flag, value](TFieldProps& f) { f.*flag = value; }, false);
}

void TDataFieldsPage::AddDataField() {
  TImportDataSource* source = state_.GetCurrentDataSource();
  if (!source) return;
  QString name;
  if (ShowInputQuestion(LangConst("cMsg705"), name) != mrOk) return;
  name = name.trimmed();
  // Names are compared without regard to case and after trimming, so with a field "Price" present,
  // the input " price " counts as taken and adds no field. An empty name adds none either.
  const bool taken =
      std::any_of(source->DataFields.begin(), source->DataFields.end(), [&name](const auto& field) {
        return field->StoredTemplateVarName().compare(name, Qt::CaseInsensitive) == 0;
      });
  if (!name.isEmpty() && !taken) {
    auto field = std::make_unique<TFieldProps>();
    field->SetTemplateVarName(name);
    field->Caption = name;
    // Marks the field as one added by name, not one read from the source.
    field->TemplateVarType = tvtVirtualDataField;
    source->DataFields.push_back(std::move(field));
    // The new field is last, so its row is the size minus one: the fourth field gets focus at row
    // 3.
    FillDataFieldGrid(static_cast<int>(source->DataFields.size()) - 1);
  }
  // The refill above moved the focus silently, so the settings of the newly focused field are
  // requested here.
  RestartSettingsTimer();
  FillFilterFieldLists();
  DataFieldsChanged();
}

void TDataFieldsPage::RemoveDataField() {
  TImportDataSource* source = state_.GetCurrentDataSource();
  const int row = gridDataFieldList->FocusedRow();
  // The second test also proves that the row is a valid index, which the erase below relies on.
  if (!source || !FocusedField()) return;
  source->DataFields.erase(source->DataFields.begin() + row);
  // The same row now holds the field that followed the removed one, so the focus moves on to it.
  FillDataFieldGrid(row);
  // Covers removal at the end. Of three fields, removing row 2 leaves rows 0 and 1; the grid falls
  // back to its first visible row, and this moves the focus to the last one instead.
  if (gridDataFieldList->FocusedRow() != row) gridDataFieldList->FocusLastVisibleRow();
  RestartSettingsTimer();
  FillFilterFieldLists();
  DataFieldsChanged();
}

// Offers the present name for editing and leaves the field alone on cancel. The caption always
// takes the new name too. The focus stays on the same row and the settings tabs do not show the
// name, so they need no reload.
void TDataFieldsPage::RenameDataField() {
  TFieldProps* field = FocusedField();
  if (!field) return;
  QString name = field->StoredTemplateVarName();
  if (ShowInputQuestion(LangConst("cMsg706"), name) != mrOk) return;
  name = name.trimmed();
  field->SetTemplateVarName(name);
  field->Caption = name;
  FillDataFieldGrid(gridDataFieldList->FocusedRow());
  FillFilterFieldLists();
  DataFieldsChanged();
}

void TDataFieldsPage::MoveDataField(int delta) {
  TImportDataSource* source = state_.GetCurrentDataSource();
  const int row = gridDataFieldList->FocusedRow();
  // When the entry cannot be moved, MoveListEntry returns false and nothing is refreshed or
  // reported.
  if (!source || row < 0 || !MoveListEntry(source->DataFields, row, delta)) return;
  // The focus goes along with the field: moving row 2 up focuses row 1. The controls still show
  // that same field, so no reload is requested.
  FillDataFieldGrid(row + delta);
  DataFieldsChanged();
}

void TDataFieldsPage::ReadFieldsFromSource() {
  if (!state_.GetCurrentDataSource()) return;
  // The read works from state_, so edits still held in controls must be written back first. They
  // remain stored even if the read then fails.
  StoreAll();
  const TReadDataFieldsResult read = ReadDataFieldsFromSource(state_, 0);
  if (!read.error.isEmpty()) return;
  // If the read altered the source itself, other pages may show old values and all are loaded
  // again. Otherwise only the field list, its settings and the filter lists depend on the result.
  if (read.sourceChanged) {
    LoadAll(false);
  } else {
    FillDataFieldGrid(0);
    LoadDataFieldControls();
    FillFilterFieldLists();
  }
  NotifyChanged(true);
}

// Edits a copy of the formula, so cancelling leaves both the member and the field as they were.
// The pages are stored first because the editor is given state_.DataRec.
void TDataFieldsPage::EditFieldFormula() {
  if (!FocusedField()) return;
  StoreAll();
  QString formula = formulaToGetParameterValue_;
  if (EditFormula(formula, state_.DataRec, this)) {
    formulaToGetParameterValue_ = formula;
    // The field gets the trimmed text, as LoadDataFieldControls also trims when it reads it back.
    // ChangeField looks the focused field up again after the dialog has closed.
    ChangeField([&formula](TFieldProps& f) { f.FormulaToGetFieldValue = formula.trimmed(); },
                false);
  }
  UpdateContentButton(*btnFormulaToGetParameterValueChange, formulaToGetParameterValue_);
}

// Offers the names the label uses that the import settings do not provide yet, and makes the
// chosen one the alias of the focused field.
void TDataFieldsPage::SelectDataFieldFromLabel() {
  const TLabelTemplate* label =
      state_.ImportSettings ? state_.ImportSettings->OwnerTemplate() : nullptr;
  if (!label || !FocusedField()) return;
  TOwnedFieldList used;
  GetFieldPropertiesUsedInTemplate(*label, used, true, nullptr, false, nullptr, false, true);
  const std::vector<TFieldProps*> listed =
      state_.ImportSettings->GetAllFields(state_.GetCurrentDataSourceIndex(), nullptr, true);
  QStringList names;
  for (const auto& field : used) {
    const QString name = field->TemplateVarName();
    // If the label uses Name, price and Sku, and the settings already list "Price", the choice is
    // Name and Sku, because this comparison ignores case. The check on names keeps a field used
    // several times from being offered twice.
    const bool isListed = std::any_of(listed.begin(), listed.end(), [&name](const TFieldProps* f) {
      return f->TemplateVarName().compare(name, Qt::CaseInsensitive) == 0;
    });
    if (!isListed && !names.contains(name)) names << name;
  }
  if (names.isEmpty()) {
    ShowQuestion(QString(), LangConst("cMsg583"), QString(), dbYes, 0, 0, dtInfo);
    return;
  }
  int chosen = 0;
  // The index is checked as well as the answer, since it is used directly to pick from the list.
  if (ShowSelectQuestion(QString(), QString(), names, chosen) != mrOk || chosen < 0 ||
      chosen >= names.size())
    return;
  // Setting the edit is enough: its textChanged handler writes the alias into the field, refills
  // the filter lists and reports the change.
  edDataFieldAlias->setText(names[chosen]);
}

}  // namespace kp
