/*
 * Lets the user edit a label's print data settings on three tabs. Load copies the settings from
 * the context's label into the controls and the field list into Fields; Store writes the usage
 * choices, the entry form settings, the fields and the records mapping back. In between, the field
 * buttons change Fields first and then bring the list widget in line, so a row number is also an
 * index into Fields. The loading_ flag is shared by the methods that fill controls and stops their
 * changes from being taken for user edits.
 */
#include "gui/labelproperties/pages/PrintDataPage.h"

#include "gui/labelproperties/pages/LabelPageContext.h"

#include "foundation/ContentType.h"
#include "foundation/LangConst.h"
#include "foundation/UserInteraction.h"
#include "gui/importsettings/pages/PageWidgets.h"
#include "model/data/FieldProps.h"
#include "render/VisualLabel.h"
#include "template/PrintDataEntrySettings.h"
#include "template/RecordsMapping.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>
#include <utility>

namespace kp {

namespace {

// The three sections follow items 1 to 3 of the rule box. With 100 records in 2 parts each part
// holds 50, so record 51 opens the second part and lands right after record 1 when the parts
// alternate.
QString MappingHelpText() {
  return QStringLiteral(
      "Alternating records\r\n"
      "    Splits the print data into equal parts and then interleaves these parts so that "
      "records from different parts alternate. \r\n"
      "    For example, if you have 100 records and split them into 2 parts, the records will be "
      "arranged like this (old record numbers shown):\r\n"
      "    1, 51, 2, 52, 3, 53,..., 50, 100.\r\n"
      "    In addition, each record will print only one label, using the design whose number "
      "matches the part number.\r\n"
      "    Example with designs: \r\n"
      "    1 (Design 1), 51 (Design 2), 2 (Design 1), 52 (Design 2),..., 50 (Design 1), 100 "
      "(Design 2).\r\n\r\n"
      "Blocks\r\n"
      "    Splits the print data into equal parts, and then each record will print only one label "
      "using the design whose number matches the part number.\r\n"
      "    For example, if you have 100 records and split them into 2 parts, the designs are "
      "assigned as follows:\r\n"
      "    1 (Design 1), 2 (Design 1), …, 50 (Design 1), 51 (Design 2), 52 (Design 2), …, 100 "
      "(Design 2).\r\n\r\n"
      "Custom rules\r\n"
      "    You can use your own rules to change the order of records and assign them to "
      "designs.\r\n"
      "    Example of a rule using key–value pairs, where the key is the original record number "
      "and the value is the design number:\r\n"
      "    1=2  \r\n    4=1  \r\n    3=3  \r\n    2=2  ");
}

QString CustomMappingHelpText() {
  return QStringLiteral(
      "Use your own rules to change the order of records and assign them to designs.\r\n"
      "Example of a rule using key–value pairs, where the key is the original record number and "
      "the value is the design number:\r\n"
      "1=2  \r\n4=1  \r\n3=3  \r\n2=2");
}

// The order of the items matters for the boxes made here: Load sets an index from a stored number
// and Store casts the index back to an enum, so reordering items would change the meaning of saved
// labels. Qt selects the first item as the box is filled, so a box stands at index 0 until Load.
QComboBox* NewCombo(const char* name, const QStringList& items, QWidget* parent) {
  auto* box = new QComboBox(parent);
  box->setObjectName(QString::fromLatin1(name));
  box->addItems(items);
  return box;
}

QToolButton* NewTool(const char* name, const QString& text, const QString& hint, QWidget* parent) {
  auto* button = new QToolButton(parent);
  button->setObjectName(QString::fromLatin1(name));
  button->setText(text);
  button->setToolTip(hint);
  return button;
}

}  // namespace

// The context is held by reference and must outlive the page. Its label is looked up again on each
// use and may be null, in which case Load and Store do nothing.
TPrintDataPage::TPrintDataPage(const TLabelPageContext& context, QWidget* parent)
    : QWidget(parent), context_(context) {
  setObjectName(QStringLiteral("tsPrintData"));
  pctrlPrintData = new QTabWidget(this);
  pctrlPrintData->setObjectName(QStringLiteral("pctrlPrintData"));

  auto* general = new QWidget(pctrlPrintData);
  general->setObjectName(QStringLiteral("tsPrintData_General"));
  chbStorePrintDataInLabel =
      new QCheckBox(QStringLiteral("Embed print data in the label"), general);
  chbStorePrintDataInLabel->setObjectName(QStringLiteral("chbStorePrintDataInLabel"));
  auto* sources = new QGroupBox(
      QStringLiteral(
          "Use the following print data sources for printing and preview, in priority order"),
      general);
  cbDataEntryUsage =
      NewCombo("cbDataEntryUsage",
               {QStringLiteral("Auto (show if needed)"), QStringLiteral("Force (always show)"),
                QStringLiteral("Deny (never show)")},
               sources);
  cbImportDataUsage =
      NewCombo("cbImportDataUsage",
               {QStringLiteral("Auto (import if configured)"),
                QStringLiteral("Force (always import)"), QStringLiteral("Deny (don't import)")},
               sources);
  cbEmbeddedPrintDataUsage =
      NewCombo("cbEmbeddedPrintDataUsage",
               {QStringLiteral("Auto (use if available)"), QStringLiteral("Force (always use)"),
                QStringLiteral("Deny (never use)")},
               sources);
  auto* sourcesForm = new QFormLayout(sources);
  sourcesForm->addRow(QStringLiteral("Data entry form:"), cbDataEntryUsage);
  sourcesForm->addRow(QStringLiteral("Import data:"), cbImportDataUsage);
  sourcesForm->addRow(QStringLiteral("Embedded print data:"), cbEmbeddedPrintDataUsage);
  auto* generalLayout = new QVBoxLayout(general);
  generalLayout->addWidget(chbStorePrintDataInLabel);
  generalLayout->addWidget(NewNote(
      QStringLiteral("When enabled, print data is embedded in the label. If disabled, it is stored "
                     "separately in the folder specified in the program settings."),
      general));
  generalLayout->addWidget(sources);
  generalLayout->addStretch(1);
  pctrlPrintData->addTab(general, QStringLiteral("General"));

  auto* entry = new QWidget(pctrlPrintData);
  entry->setObjectName(QStringLiteral("tsPrintData_DataEntry"));
  auto* builtIn =
      new QGroupBox(QStringLiteral("Built-in form (used if no custom form is available)"), entry);
  cbFieldDisplayMode = NewCombo(
      "cbFieldDisplayMode",
      {QStringLiteral("All fields used in the label"), QStringLiteral("Only fields with no value"),
       QStringLiteral("User-defined field list")},
      builtIn);
  // The list, its buttons and the default value sit in one panel so that UpdateControls can show
  // or hide them together.
  panUserDefinedFields = new QWidget(builtIn);
  panUserDefinedFields->setObjectName(QStringLiteral("panUserDefinedFields"));
  lbUserDefinedFields = new QListWidget(panUserDefinedFields);
  lbUserDefinedFields->setObjectName(QStringLiteral("lbUserDefinedFields"));
  btnUserDefinedFields_Add = NewTool("btnUserDefinedFields_Add", QStringLiteral("Add"),
                                     QStringLiteral("Add a field"), panUserDefinedFields);
  btnUserDefinedFields_Change = NewTool("btnUserDefinedFields_Change", QStringLiteral("Change"),
                                        QStringLiteral("Change the field"), panUserDefinedFields);
  btnUserDefinedFields_Remove = NewTool("btnUserDefinedFields_Remove", QStringLiteral("Remove"),
                                        QStringLiteral("Remove the field"), panUserDefinedFields);
  btnUserDefinedFields_Up = NewTool("btnUserDefinedFields_Up", QStringLiteral("Up"),
                                    QStringLiteral("Move up"), panUserDefinedFields);
  btnUserDefinedFields_Down = NewTool("btnUserDefinedFields_Down", QStringLiteral("Down"),
                                      QStringLiteral("Move down"), panUserDefinedFields);
  edUserDefinedFieldDefaultValue = new QLineEdit(panUserDefinedFields);
  edUserDefinedFieldDefaultValue->setObjectName(QStringLiteral("edUserDefinedFieldDefaultValue"));
  // The text changes only through setText, from SelectField or EditDefaultValue. The textChanged
  // handler tells the two apart by loading_.
  edUserDefinedFieldDefaultValue->setReadOnly(true);
  auto* tools = new QHBoxLayout;
  for (QToolButton* button :
       {btnUserDefinedFields_Add, btnUserDefinedFields_Change, btnUserDefinedFields_Remove,
        btnUserDefinedFields_Up, btnUserDefinedFields_Down})
    tools->addWidget(button);
  tools->addStretch(1);
  auto* fieldsLayout = new QVBoxLayout(panUserDefinedFields);
  fieldsLayout->setContentsMargins(0, 0, 0, 0);
  fieldsLayout->addLayout(tools);
  fieldsLayout->addWidget(lbUserDefinedFields, 1);
  auto* defaultRow = new QFormLayout;
  auto* editDefault = new QToolButton(panUserDefinedFields);
  editDefault->setObjectName(QStringLiteral("btnUserDefinedFieldDefaultValue_Edit"));
  editDefault->setText(QStringLiteral("…"));
  auto* defaultBox = new QHBoxLayout;
  defaultBox->addWidget(edUserDefinedFieldDefaultValue, 1);
  defaultBox->addWidget(editDefault);
  defaultRow->addRow(QStringLiteral("Default value:"), defaultBox);
  fieldsLayout->addLayout(defaultRow);
  auto* builtInLayout = new QFormLayout(builtIn);
  builtInLayout->addRow(QStringLiteral("Field display mode:"), cbFieldDisplayMode);
  builtInLayout->addRow(panUserDefinedFields);
  edDefaultPrintQuantity = new QLineEdit(entry);
  edDefaultPrintQuantity->setObjectName(QStringLiteral("edDefaultPrintQuantity"));
  chbRepeatDataEntry = new QCheckBox(QStringLiteral("Repeat data entry after each print"), entry);
  chbRepeatDataEntry->setObjectName(QStringLiteral("chbRepeatDataEntry"));
  chbShowPrintQuantityField = new QCheckBox(QStringLiteral("Show Print quantity field"), entry);
  chbShowPrintQuantityField->setObjectName(QStringLiteral("chbShowPrintQuantityField"));
  auto* entryLayout = new QVBoxLayout(entry);
  entryLayout->addWidget(builtIn, 1);
  auto* quantity = new QFormLayout;
  quantity->addRow(QStringLiteral("Default print quantity:"), edDefaultPrintQuantity);
  entryLayout->addLayout(quantity);
  entryLayout->addWidget(chbRepeatDataEntry);
  entryLayout->addWidget(chbShowPrintQuantityField);
  pctrlPrintData->addTab(entry, QStringLiteral("Data entry"));

  auto* transformations = new QWidget(pctrlPrintData);
  transformations->setObjectName(QStringLiteral("tsPrintData_DataTransformations"));
  auto* mapping = new QGroupBox(QStringLiteral("Records mapping"), transformations);
  cbRecordsMappingmode =
      NewCombo("cbRecordsMappingmode",
               {QStringLiteral("None"), QStringLiteral("Alternating records"),
                QStringLiteral("Blocks"), QStringLiteral("Custom rules (key-value/CSV)")},
               mapping);
  btnRecordsMappingmode_Help = NewHelpButton(MappingHelpText(), mapping);
  btnRecordsMappingmode_Help->setObjectName(QStringLiteral("btnRecordsMappingmode_Help"));
  // The caption and the spin box share a panel, so hiding the panel leaves no orphaned caption;
  // the custom mapping panel is built the same way.
  panRecordsMappingParts = new QWidget(mapping);
  panRecordsMappingParts->setObjectName(QStringLiteral("panRecordsMappingParts"));
  sedRecordsMappingParts = new QSpinBox(panRecordsMappingParts);
  sedRecordsMappingParts->setObjectName(QStringLiteral("sedRecordsMappingParts"));
  // The spin box clamps what it is given: a stored part count of 0 is shown as 1, and the next
  // Store writes 1.
  sedRecordsMappingParts->setRange(1, 9999);
  auto* partsLayout = new QFormLayout(panRecordsMappingParts);
  partsLayout->setContentsMargins(0, 0, 0, 0);
  partsLayout->addRow(QStringLiteral("Parts:"), sedRecordsMappingParts);
  panRecordsMappingManualData = new QWidget(mapping);
  panRecordsMappingManualData->setObjectName(QStringLiteral("panRecordsMappingManualData"));
  memoRecordsMappingManualData = new QPlainTextEdit(panRecordsMappingManualData);
  memoRecordsMappingManualData->setObjectName(QStringLiteral("memoRecordsMappingManualData"));
  btnRecordsMappingmode_CustomMapping_Help =
      NewHelpButton(CustomMappingHelpText(), panRecordsMappingManualData);
  btnRecordsMappingmode_CustomMapping_Help->setObjectName(
      QStringLiteral("btnRecordsMappingmode_CustomMapping_Help"));
  auto* manualLayout = new QFormLayout(panRecordsMappingManualData);
  manualLayout->setContentsMargins(0, 0, 0, 0);
  auto* manualRow = new QHBoxLayout;
  manualRow->addWidget(memoRecordsMappingManualData, 1);
  manualRow->addWidget(btnRecordsMappingmode_CustomMapping_Help, 0, Qt::AlignTop);
  manualLayout->addRow(QStringLiteral("Custom mapping:"), manualRow);
  auto* ruleRow = new QHBoxLayout;
  ruleRow->addWidget(cbRecordsMappingmode, 1);
  ruleRow->addWidget(btnRecordsMappingmode_Help);
  auto* mappingLayout = new QFormLayout(mapping);
  mappingLayout->addRow(QStringLiteral("Rule:"), ruleRow);
  mappingLayout->addRow(panRecordsMappingParts);
  mappingLayout->addRow(panRecordsMappingManualData);
  auto* transformationsLayout = new QVBoxLayout(transformations);
  transformationsLayout->addWidget(mapping);
  transformationsLayout->addStretch(1);
  pctrlPrintData->addTab(transformations, QStringLiteral("Data transformations"));

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(pctrlPrintData);

  // These two boxes decide which panels are visible. The handler doesn't look at loading_, so
  // Changed can also be called in the middle of Load, when the later controls still show old
  // values.
  for (QComboBox* box : {cbFieldDisplayMode, cbRecordsMappingmode})
    connect(box, &QComboBox::currentIndexChanged, this, [this] {
      UpdateControls();
      if (Changed) Changed();
    });
  // Handles a click or key press in the list. RefillList and SelectField also move the current
  // row, and the flag keeps those moves from calling SelectField again.
  connect(lbUserDefinedFields, &QListWidget::currentRowChanged, this, [this](int row) {
    if (!loading_) SelectField(row);
  });
  connect(btnUserDefinedFields_Add, &QToolButton::clicked, this, [this] { AddField(); });
  connect(btnUserDefinedFields_Change, &QToolButton::clicked, this, [this] { ChangeField(); });
  connect(btnUserDefinedFields_Remove, &QToolButton::clicked, this, [this] { RemoveField(); });
  connect(btnUserDefinedFields_Up, &QToolButton::clicked, this, [this] { MoveField(true); });
  connect(btnUserDefinedFields_Down, &QToolButton::clicked, this, [this] { MoveField(false); });
  connect(editDefault, &QToolButton::clicked, this, [this] { EditDefaultValue(); });
  // Carries a new default value from the box to the selected field. The row is checked because the
  // box can change while no field is selected.
  connect(edUserDefinedFieldDefaultValue, &QLineEdit::textChanged, this,
          [this](const QString& text) {
            const int row = lbUserDefinedFields->currentRow();
            if (loading_ || row < 0 || row >= Fields.Count()) return;
            // The box shows the text without its marker, so the marker is put back here; a default
            // edited on this page is therefore stored as text with formulas.
            Fields.Items(row)->DefaultValue = SetContentTypeMarker(text, ctTextWithFormulas, true);
          });
  // The boxes were filled before their signals were connected, so the panels need this first call
  // to match index 0.
  UpdateControls();
}

// Fills the page from the label and discards edits in Fields that were not stored.
void TPrintDataPage::Load() {
  const TVisualLabel* label = context_.Label;
  if (!label) return;
  loading_ = true;
  chbStorePrintDataInLabel->setChecked(label->StorePrintDataInLabel());
  // A value outside the box's items leaves the box as it was, unlike the display mode and the
  // mapping rule below, which fall back to the first item.
  const auto usage = [](QComboBox* box, int value) {
    if (value >= 0 && value < box->count()) box->setCurrentIndex(value);
  };
  usage(cbDataEntryUsage, label->DataEntryUsage());
  usage(cbImportDataUsage, label->ImportDataUsage());
  usage(cbEmbeddedPrintDataUsage, label->EmbeddedPrintDataUsage());
  const TPrintDataEntrySettings& entry = label->PrintDataEntrySettings();
  edDefaultPrintQuantity->setText(entry.DefaultPrintQuantity().trimmed());
  chbShowPrintQuantityField->setChecked(entry.ShowPrintQuantityField());
  chbRepeatDataEntry->setChecked(entry.RepeatDataEntry());
  const int mode = entry.FieldDisplayMode();
  // A stored mode of 5, for example, selects index 0, all fields used in the label.
  cbFieldDisplayMode->setCurrentIndex(mode >= 0 && mode <= 2 ? mode : 0);
  // The page edits Fields; the label's own list is rewritten only in Store.
  Fields.Assign(&entry.UserDefinedFields);
  const TRecordsMapping& mapping = label->RecordsMapping();
  const int rule = mapping.Mode();
  cbRecordsMappingmode->setCurrentIndex(rule >= 0 && rule < cbRecordsMappingmode->count() ? rule
                                                                                          : 0);
  sedRecordsMappingParts->setValue(mapping.Parts());
  memoRecordsMappingManualData->setPlainText(mapping.ManualData().trimmed());
  // Cleared before the list is refilled because RefillList and SelectField set the flag themselves
  // and both leave it false, so it could not stay set across the call.
  loading_ = false;
  // Selects the first field, or no row at all when the list is empty, which also clears and
  // disables the default value box.
  RefillList(Fields.Count() > 0 ? 0 : -1);
  // A combo box signals only when its index really changes, so the panels are updated here for the
  // case where Load set the same index again.
  UpdateControls();
}

// Writes to the label in the context at the time of the call. The values come from the controls,
// except for the user-defined fields, which come from Fields.
void TPrintDataPage::Store() {
  TVisualLabel* label = context_.Label;
  if (!label) return;
  TPrintDataEntrySettings& entry = label->PrintDataEntrySettings();
  entry.SetDefaultPrintQuantity(edDefaultPrintQuantity->text().trimmed());
  entry.SetShowPrintQuantityField(chbShowPrintQuantityField->isChecked());
  entry.SetRepeatDataEntry(chbRepeatDataEntry->isChecked());
  const int mode = cbFieldDisplayMode->currentIndex();
  // The index equals the enum value, so a cast is enough once the range is checked; no selection,
  // index -1, is stored as fdAllInLabel.
  entry.SetFieldDisplayMode(mode >= 0 && mode <= 2 ? static_cast<TFieldDisplayMode>(mode)
                                                   : fdAllInLabel);
  // The label's list is rebuilt rather than merged, so removed fields vanish and the order set
  // with Up and Down is kept. The default values go in with their markers.
  entry.UserDefinedFields.Clear();
  for (const TUserDefinedField* field : Fields)
    entry.UserDefinedFields.AddField(field->Name, field->DefaultValue);
  TRecordsMapping& mapping = label->RecordsMapping();
  const int rule = cbRecordsMappingmode->currentIndex();
  // The upper limit is a fixed 3, the last item of the rule box, and has to grow if a rule is
  // added there.
  mapping.SetMode(rule >= 0 && rule <= 3 ? static_cast<TRecordsMappingMode>(rule) : rmmDefault);
  // The part count and the custom rules are stored whatever rule is chosen, so values in a hidden
  // panel survive a switch to another rule and back.
  mapping.SetParts(sedRecordsMappingParts->value());
  mapping.SetManualData(memoRecordsMappingManualData->toPlainText().trimmed());
  // An index of -1, nothing selected, becomes 0, the Auto item. The cast relies on the enum having
  // the same order as the items; the two calls below work alike.
  label->SetDataEntryUsage(
      static_cast<TDataSourceUsage>(std::max(0, cbDataEntryUsage->currentIndex())));
  label->SetImportDataUsage(
      static_cast<TDataSourceUsage>(std::max(0, cbImportDataUsage->currentIndex())));
  label->SetEmbeddedPrintDataUsage(
      static_cast<TDataSourceUsage>(std::max(0, cbEmbeddedPrintDataUsage->currentIndex())));
}

// Depends only on the current indexes of the two mode boxes, so it can be called at any time after
// the controls exist.
void TPrintDataPage::UpdateControls() {
  // The index is compared with the enum directly, which ties the last item of the box to
  // fdUserDefined.
  panUserDefinedFields->setVisible(cbFieldDisplayMode->currentIndex() == fdUserDefined);
  const int rule = cbRecordsMappingmode->currentIndex();
  // Alternating records (1) and Blocks (2) both split the data into parts; only Custom rules (3)
  // uses the text box. None (0) hides both panels.
  panRecordsMappingParts->setVisible(rule == 1 || rule == 2);
  panRecordsMappingManualData->setVisible(rule == 3);
}

// Rebuilds the list widget from Fields and then selects the given row, or none for -1. Call it
// after Fields has changed, so that rows and indexes agree again.
void TPrintDataPage::RefillList(int select) {
  // Clearing and adding items can move the current row; without the flag SelectField would run
  // against a half-built list.
  loading_ = true;
  lbUserDefinedFields->clear();
  for (const TUserDefinedField* field : Fields) lbUserDefinedFields->addItem(field->Name);
  loading_ = false;
  SelectField(select);
}

// Makes the row current and shows its default value. It serves both the user's click, where the
// row is already current, and the calls from code, where it still has to be set.
void TPrintDataPage::SelectField(int row) {
  // Guards both changes below. Without it, setText would reach the textChanged handler, which
  // would write the shown text back to the newly selected field and replace its marker merely
  // because the row was selected.
  loading_ = true;
  if (lbUserDefinedFields->currentRow() != row) lbUserDefinedFields->setCurrentRow(row);
  // Row -1 or a row past the end empties and disables the box, so there is nothing to edit without
  // a field.
  const bool selected = row >= 0 && row < Fields.Count();
  edUserDefinedFieldDefaultValue->setEnabled(selected);
  edUserDefinedFieldDefaultValue->setText(
      selected ? StripContentTypeMarker(Fields.Items(row)->DefaultValue) : QString());
  loading_ = false;
}

// Collects the label's fields that are not in Fields and lets the user pick one. AddField passes
// an empty name, ChangeField the name being replaced.
QString TPrintDataPage::PickUnlistedField(const QString& current) {
  if (!context_.Label) return {};
  QStringList listed;
  // The current name is left out of the taken names, so ChangeField still offers the field that
  // the row already has.
  for (const TUserDefinedField* field : Fields)
    if (field->Name != current) listed << field->Name;
  const QString message = LangConst("cMsg583");
  std::vector<TFieldProps*> candidates;
  // Names are compared without regard to case: if Name is listed, a label field NAME is not
  // offered.
  for (TFieldProps* field : context_.Label->GetAllFieldsUsedInLabel())
    if (!listed.contains(field->TemplateVarName(), Qt::CaseInsensitive))
      candidates.push_back(field);
  // With nothing left to offer the user gets a message instead of an empty picker. The callers
  // treat the empty result like a cancelled choice and change nothing.
  if (candidates.empty()) {
    ShowQuestion(QString(), message, QString(), dbYes, 0, 0, dtInfo);
    return {};
  }
  return PickDataField(candidates, current, this);
}

void TPrintDataPage::AddField() {
  const QString name = PickUnlistedField(QString());
  if (name.isEmpty()) return;
  Fields.AddField(name, QString());
  // The new field was appended, so it is the last row: after adding a fourth field, row 3 is
  // selected and its empty default value shown.
  RefillList(Fields.Count() - 1);
}

void TPrintDataPage::ChangeField() {
  const int row = lbUserDefinedFields->currentRow();
  if (row < 0 || row >= Fields.Count()) return;
  const QString name = PickUnlistedField(Fields.Items(row)->Name);
  if (name.isEmpty()) return;
  // Only the name is replaced; the field keeps its default value and its place. That is why the
  // item's text can be set directly, without refilling the list and losing the selection.
  Fields.Items(row)->Name = name;
  lbUserDefinedFields->item(row)->setText(name);
}

void TPrintDataPage::RemoveField() {
  const int row = lbUserDefinedFields->currentRow();
  if (row < 0 || row >= Fields.Count()) return;
  Fields.Delete(row);
  // Keeps the selection at the same position, or on the new last row. Removing row 2 of 3 leaves 2
  // fields and selects min(2, 1) = 1; removing row 0 selects the field that moved up; removing the
  // only field selects none.
  RefillList(Fields.Count() == 0 ? -1 : std::min(row, Fields.Count() - 1));
}

void TPrintDataPage::MoveField(bool up) {
  const int row = lbUserDefinedFields->currentRow();
  const int other = up ? row - 1 : row + 1;
  // Covers both ends of the list: moving row 0 up gives -1, moving the last row down gives Count.
  // With no selection, moving down would give a valid 0, so the row itself is checked too.
  if (row < 0 || row >= Fields.Count() || other < 0 || other >= Fields.Count()) return;
  // Swaps the contents of the two fields, name and default value together, while the objects keep
  // their places in Fields.
  std::swap(*Fields.Items(row), *Fields.Items(other));
  // Selects the field's new row, so repeated clicks keep moving the same field.
  RefillList(other);
}

void TPrintDataPage::EditDefaultValue() {
  const int row = lbUserDefinedFields->currentRow();
  if (row < 0 || row >= Fields.Count()) return;
  TUserDefinedField& field = *Fields.Items(row);
  // The editor works on a formula, so the stored marker is exchanged for the formula one on a
  // copy; cancelling leaves the field untouched.
  QString text = SetContentTypeMarker(StripContentTypeMarker(field.DefaultValue), ctFormula, true);
  if (!EditFormula(text, context_.DynamicData, this)) return;
  // The field is not written here: setText triggers the textChanged handler, which stores the text
  // with its marker. If the text is the same as before, no signal comes and the field stays as it
  // is.
  edUserDefinedFieldDefaultValue->setText(StripContentTypeMarker(text.trimmed()));
}

}  // namespace kp
