/*
 * Edits the form control settings of a label element: its target data field, initial value, input
 * type and mask, or a button's action and script. LoadFrom remembers the control's type in fType,
 * and UpdateControls uses it to show the panels that suit that type. ApplyTo writes the fields of
 * all panels, hidden ones included. The data field and the script are not typed in place: they are
 * chosen in separate dialogs, and a confirmed change is applied through the dialog at once.
 */
#include "gui/designer/propertypages/FormControlPage.h"

#include "foundation/ContentType.h"
#include "foundation/Exceptions.h"
#include "foundation/LogSaver.h"
#include "foundation/Result.h"
#include "gui/designer/fieldtree/DataFieldSelect.h"
#include "gui/designer/fieldtree/FormulaInsertion.h"
#include "gui/designer/propertydialog/ElementProperties.h"
#include "model/data/AllFieldsMain.h"
#include "model/data/FieldProps.h"
#include "render/VisualLabelElement.h"
#include "template/LabelElement.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>

namespace kp {

namespace {

// Hands the new grid back through the reference, so the constructor can reuse one variable for
// panel after panel. Columns 0 and 1 take label and field, and the empty column 2 takes the spare
// width.
QWidget* Panel(QWidget* parent, const char* name, QGridLayout*& grid) {
  auto* panel = new QWidget(parent);
  panel->setObjectName(QLatin1String(name));
  grid = new QGridLayout(panel);
  grid->setContentsMargins(0, 0, 0, 0);
  grid->setColumnStretch(2, 1);
  return panel;
}

// A click on the field edit, or Enter or Space in it.
bool OpensFieldPicker(const QEvent& event) {
  // The release counts whichever mouse button it comes from.
  if (event.type() == QEvent::MouseButtonRelease) return true;
  if (event.type() != QEvent::KeyPress) return false;
  const int key = static_cast<const QKeyEvent&>(event).key();
  return key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space;
}

}  // namespace

TFormControlPage::TFormControlPage(TElementProperties* dialog, QWidget* parent)
    : TPropertyPageBase(dialog, parent) {
  QGridLayout* grid = nullptr;
  fDataFieldPanel = Panel(this, "panFC_DataField", grid);
  fDataField = new QLineEdit(fDataFieldPanel);
  fDataField->setObjectName(QStringLiteral("edFormControl_DataField"));
  // Typing is blocked, so the text comes only from loading, the picker or the remove action.
  fDataField->setReadOnly(true);
  fDataField->setMinimumWidth(320);
  fDataField->setToolTip(QStringLiteral("Click to select a data field"));
  // The filter makes the edit behave like a button: eventFilter turns clicks and certain keys into
  // a call of ChooseDataField.
  fDataField->installEventFilter(this);
  QAction* remove = fDataField->addAction(style()->standardIcon(QStyle::SP_LineEditClearButton),
                                          QLineEdit::LeadingPosition);
  remove->setToolTip(QStringLiteral("Click to remove the data field"));
  connect(remove, &QAction::triggered, this, [this] { RemoveDataField(); });
  QAction* choose = fDataField->addAction(style()->standardIcon(QStyle::SP_FileDialogContentsView),
                                          QLineEdit::TrailingPosition);
  choose->setToolTip(QStringLiteral("Click to select a data field"));
  connect(choose, &QAction::triggered, this, [this] { ChooseDataField(); });
  AddRow(grid, NewLabel("lblFormControl_DataField", QStringLiteral("Target data field:")),
         fDataField);

  fInitValuePanel = Panel(this, "panFC_InitValueSource", grid);
  fInitValueSource = NewComboBox("cbFC_InitValueSource",
                                 {QStringLiteral("Element"), QStringLiteral("Printer list")});
  Watch(fInitValueSource, &QComboBox::currentIndexChanged);
  QToolButton* help = NewHelpButton(
      "btnFC_InitValueSource_Help",
      QStringLiteral(
          "Defines where the control gets its initial value when the form is shown.\r\n"
          "Element: the value the element shows on the label (its data source).\r\n"
          "Printer list: the names of the printers installed on this computer; the control starts "
          "with the label's printer."));
  auto* sourceRow = new QHBoxLayout;
  sourceRow->addWidget(fInitValueSource);
  sourceRow->addWidget(help);
  auto* sourceLabel = NewLabel("lblFC_InitValueSource", QStringLiteral("Initial value source:"));
  // The label's field sits in a nested row beside the help button, so the buddy is set by hand
  // here.
  sourceLabel->setBuddy(fInitValueSource);
  grid->addWidget(sourceLabel, 0, 0);
  grid->addLayout(sourceRow, 0, 1);

  fInputFieldPanel = Panel(this, "panFC_InputField", grid);
  fInputFieldType = NewComboBox(
      "cbFC_InputFieldType",
      {QStringLiteral("Text"), QStringLiteral("Number"), QStringLiteral("Date & time")});
  Watch(fInputFieldType, &QComboBox::currentIndexChanged, true);
  AddRow(grid, NewLabel("lblFC_InputFieldType", QStringLiteral("Input type:")), fInputFieldType);
  fMask = new QLineEdit(this);
  fMask->setObjectName(QStringLiteral("edFC_InputFieldMask"));
  Watch(fMask, &QLineEdit::textEdited);
  fMaskLabel = NewLabel("lblFC_InputFieldMask", QStringLiteral("Input mask:"));
  AddRow(grid, fMaskLabel, fMask);

  fButtonPanel = Panel(this, "panFC_Button", grid);
  fClickAction =
      NewComboBox("cbFC_ButtonOnClickAction",
                  {QStringLiteral("None"), QStringLiteral("Print"), QStringLiteral("Preview")});
  Watch(fClickAction, &QComboBox::currentIndexChanged);
  AddRow(grid, NewLabel("lblFC_ButtonOnClickAction", QStringLiteral("Click action:")),
         fClickAction);
  fScriptButton = new QPushButton(this);
  fScriptButton->setObjectName(QStringLiteral("btnFC_ButtonOnClickScript"));
  fScriptButton->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
  connect(fScriptButton, &QPushButton::clicked, this, [this] { EditButtonScript(); });
  AddRow(grid, NewLabel("lblFC_ButtonOnClickScript", QStringLiteral("On click script:")),
         fScriptButton);
  fCloseForm = new QCheckBox(QStringLiteral("Close form after click"), this);
  fCloseForm->setObjectName(QStringLiteral("chbFC_IsButtonCloseForm"));
  Watch(fCloseForm, &QCheckBox::toggled);
  AddRow(grid, nullptr, fCloseForm);

  for (QWidget* field :
       std::initializer_list<QWidget*>{fInitValueSource, fInputFieldType, fMask, fClickAction})
    field->setMinimumWidth(200);
  auto* layout = new QVBoxLayout(this);
  for (QWidget* panel : {fDataFieldPanel, fInitValuePanel, fInputFieldPanel, fButtonPanel})
    layout->addWidget(panel);
  layout->addStretch(1);
}

QString TFormControlPage::Caption() const { return QStringLiteral("Form control"); }

void TFormControlPage::LoadFrom(const TVisualLabelElement& element) {
  const TLabelElement& e = *element.Source();
  // Both members are set before the early return, as UpdateControls needs fType for whatever was
  // loaded. For an element that is no form control the fields keep their earlier contents.
  fIsFormControl = e.ElementType() == eltFormControl;
  fType = e.FormControlType();
  if (!fIsFormControl) return;
  const TFormControlProps& p = e.FormControlProps();
  fLoading = true;
  SetDataFieldEditText(*fDataField, p.DataField());
  // Only an index inside the list is selected: of the three input types, 2 picks "Date & time" and
  // 3 changes nothing.
  const auto setIndex = [](QComboBox* box, int value) {
    if (value >= 0 && value < box->count()) box->setCurrentIndex(value);
  };
  setIndex(fInitValueSource, static_cast<int>(p.InitValueSource()));
  setIndex(fInputFieldType, static_cast<int>(p.InputFieldType()));
  fMask->setText(p.InputFieldMask().trimmed());
  setIndex(fClickAction, static_cast<int>(p.ButtonOnClickAction()));
  fCloseForm->setChecked(p.IsButtonCloseForm());
  // The script has no edit field of its own. It is held in fScript until ApplyTo writes it, and
  // the button stands for it on the page.
  fScript = p.ButtonOnClickScript().trimmed();
  UpdateScriptButton();
  fLoading = false;
}

QString TFormControlPage::ApplyTo(TVisualLabelElement& element) {
  TLabelElement& e = *element.Source();
  // The element passed in is checked itself, so the result does not depend on what LoadFrom saw
  // last.
  if (e.ElementType() != eltFormControl) return {};
  TFormControlProps& p = e.FormControlProps();
  // A tag of at least 1 marks the text as the name of a field. With a lower tag an empty name is
  // stored, whatever the edit displays.
  p.SetDataField(DataFieldEditTag(*fDataField) >= 1 ? fDataField->text().trimmed() : QString());
  if (fInitValueSource->currentIndex() >= 0)
    p.SetInitValueSource(
        static_cast<TFormControlInitValueSource>(fInitValueSource->currentIndex()));
  if (fInputFieldType->currentIndex() >= 0)
    p.SetInputFieldType(static_cast<TFormInputFieldType>(fInputFieldType->currentIndex()));
  p.SetInputFieldMask(fMask->text().trimmed());
  if (fClickAction->currentIndex() >= 0)
    p.SetButtonOnClickAction(static_cast<TFormButtonOnClickAction>(fClickAction->currentIndex()));
  p.SetIsButtonCloseForm(fCloseForm->isChecked());
  p.SetButtonOnClickScript(fScript.trimmed());
  return {};
}

// A button gets the button panel alone. An input field gets the data field, initial value and
// input panels, and other types get just the first two of these.
void TFormControlPage::UpdateControls() {
  fInputFieldPanel->setVisible(fType == fctInputField);
  fDataFieldPanel->setVisible(fType != fctButton);
  fInitValuePanel->setVisible(fType != fctButton);
  fButtonPanel->setVisible(fType == fctButton);
  // The mask applies to text input only. It is hidden for numbers and dates but not cleared, so
  // switching back to "Text" shows it again.
  const bool text = fInputFieldType->currentIndex() == static_cast<int>(iftText);
  fMask->setVisible(text);
  fMaskLabel->setVisible(text);
}

void TFormControlPage::ChooseDataField() {
  try {
    TFieldProps* field = nullptr;
    // Looks up the field already in the edit so that the picker can start from it. Without a field
    // name, or without a field list, field stays null.
    if (DataFieldEditTag(*fDataField) >= 1)
      if (const TAllFieldsMain* all = AllFieldsMain())
        field = all->GetFieldByTemplateVarName(fDataField->text().trimmed());
    // This owns a field that the picker hands over separately. It is declared outside the call so
    // that such a field is still alive when its name is copied into the edit below.
    std::unique_ptr<TFieldProps> customField;
    // An empty result or a null field means that nothing was chosen, and the edit is left as it
    // is.
    if (!TDataFieldSelect::Execute(field, {tvtOtherTemplateVar, tvtDataField, tvtVirtualDataField},
                                   Dialog()->SelectedElement()->Owner, nullptr, customField)
             .isEmpty() ||
        field == nullptr)
      return;
    SetDataFieldEditText(*fDataField, field->TemplateVarName());
  } catch (...) {
    // The error is logged and goes no further, because this method runs from signal handlers and
    // from eventFilter, and Qt does not support exceptions passing through its event handling.
    AddToLog(QStringLiteral("Form control data field error. ") + CurrentExceptionMessage(),
             lmtError);
    return;
  }
  // Reached only after a field was chosen, since cancelling and failing both return earlier.
  Dialog()->Apply();
}

void TFormControlPage::RemoveDataField() {
  SetDataFieldEditText(*fDataField, QString());
  // The edit's text is not watched for changes, so the removal has to be reported explicitly.
  Changed();
}

void TFormControlPage::EditButtonScript() {
  // The editor works on a copy, so cancelling leaves fScript unchanged.
  QString script = fScript;
  if (!Dialog()->EditFormula(script, ctUnknown)) return;
  // Scripts are compared without surrounding blanks, so adding a trailing newline does not count
  // as a change and nothing is applied.
  if (script.trimmed() == fScript.trimmed()) return;
  fScript = script.trimmed();
  UpdateScriptButton();
  Dialog()->Apply();
}

void TFormControlPage::UpdateScriptButton() { UpdateFormulaButton(*fScriptButton, fScript); }

bool TFormControlPage::eventFilter(QObject* watched, QEvent* event) {
  if (watched == fDataField && OpensFieldPicker(*event)) {
    ChooseDataField();
    // Returning true consumes the event. Otherwise Enter would travel on from the edit and could
    // trigger the dialog's default button.
    return true;
  }
  return TPropertyPageBase::eventFilter(watched, event);
}

}  // namespace kp
