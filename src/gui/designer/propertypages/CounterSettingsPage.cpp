/*
 * Edits the counter settings of one label element, together with the formula that belongs to the
 * counter. LoadFrom copies the settings into the fields and ApplyTo writes them back, while an
 * embedded data source page loads and applies the formula in the same two calls. The start number
 * has two sources: the element's own settings, or a stored last printed number that is looked up
 * under fKey. LoadFrom must run first, because it sets the key that ReadStoredNumber and
 * SetNewStartNumber use later without an element at hand.
 */
#include "gui/designer/propertypages/CounterSettingsPage.h"

#include "foundation/Conversions.h"
#include "foundation/Exceptions.h"
#include "foundation/LangConst.h"
#include "foundation/LogSaver.h"
#include "foundation/UserInteraction.h"
#include "gui/designer/propertydialog/DataSourcePage.h"
#include "gui/designer/propertydialog/ElementProperties.h"
#include "model/data/DataFieldHelpers.h"
#include "render/VisualLabelElement.h"
#include "template/Design.h"
#include "template/LabelElement.h"
#include "template/LabelTemplate.h"
#include "webservices/SharedCounter.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>

#include <climits>

namespace kp {

TCounterSettingsPage::TCounterSettingsPage(TElementProperties* dialog, QWidget* parent)
    : TPropertyPageBase(dialog, parent) {
  fName = new QLineEdit(this);
  fName->setObjectName(QStringLiteral("edCounterName"));
  // textEdited is emitted for typing only, so the setText calls in LoadFrom do not raise it.
  Watch(fName, &QLineEdit::textEdited);
  fScope = NewComboBox("cbScope",
                       {QStringLiteral("All labels in job"), QStringLiteral("Labels per page"),
                        QStringLiteral("Labels per record"), QStringLiteral("Records in job")});
  Watch(fScope, &QComboBox::currentIndexChanged);
  fForCurrentDesignOnly = new QCheckBox(QStringLiteral("Count labels from this design only"), this);
  fForCurrentDesignOnly->setObjectName(QStringLiteral("chbForCurrentDesignOnly"));
  Watch(fForCurrentDesignOnly, &QCheckBox::toggled);
  fRepeatTimes = NewSpinBox("sedRepeatTimes", 0, INT_MAX);
  // The full int range allows negative steps, so a counter can count down.
  fIncrementBy = NewSpinBox("sedIncrementBy", INT_MIN, INT_MAX);
  fResetAfter = NewSpinBox("sedResetAfter", 0, INT_MAX);
  fCopies = NewSpinBox("sedCopiesPerSerialNumber", 1, INT_MAX);
  fUseDefault = new QCheckBox(QStringLiteral("Use counter's default start"), this);
  fUseDefault->setObjectName(QStringLiteral("chbUseDefaultStartNumber"));
  Watch(fUseDefault, &QCheckBox::clicked, true);
  fStartNumber = new QLineEdit(this);
  fStartNumber->setObjectName(QStringLiteral("sedStartNumber"));
  // Eighteen digits fit a qint64, whose largest value has nineteen, so typed text cannot overflow.
  // The pattern also accepts an empty text and a lone minus sign, so the parsing code has to cope
  // with both.
  fStartNumber->setValidator(
      new QRegularExpressionValidator(QRegularExpression(QStringLiteral("-?\\d{0,18}")), this));
  Watch(fStartNumber, &QLineEdit::textEdited);
  fSetNew = new QPushButton(LangConst("cMsg688"), this);
  fSetNew->setObjectName(QStringLiteral("btnSetNewStartNumber"));
  connect(fSetNew, &QPushButton::clicked, this, [this] { SetNewStartNumber(); });
  fStore = new QCheckBox(QStringLiteral("Store the last printed number and continue automatically"),
                         this);
  fStore->setObjectName(QStringLiteral("chbStoreLastPrintedNumber"));
  // The stored number is fetched when the box is ticked, so the disabled field shows where the
  // counter stands. Clearing the box leaves that number in the field, and ApplyTo then saves it as
  // the fixed start number.
  connect(fStore, &QCheckBox::clicked, this, [this](bool checked) {
    if (fLoading) return;
    if (checked) ReadStoredNumber();
    Edited(true);
  });

  auto* grid = new QGridLayout;
  AddRow(grid, NewLabel("lblCounterName", QStringLiteral("Name:")), fName);
  AddRow(grid, NewLabel("lblScope", QStringLiteral("Scope:")), fScope);
  AddRow(grid, nullptr, fForCurrentDesignOnly);
  AddRow(grid, NewLabel("lblRepeatTimes", QStringLiteral("Repeat count:")), fRepeatTimes);
  AddRow(grid, NewLabel("lblIncrementBy", QStringLiteral("Increment by:")), fIncrementBy);
  AddRow(grid, NewLabel("lblResetAfter", QStringLiteral("Reset after:")), fResetAfter);
  AddRow(grid, NewLabel("lblCopiesPerSerialNumber", QStringLiteral("Copies per serial number:")),
         fCopies);
  AddRow(grid, nullptr, fUseDefault);
  grid->setColumnStretch(2, 1);
  for (QWidget* field : std::initializer_list<QWidget*>{fName, fScope, fRepeatTimes, fIncrementBy,
                                                        fResetAfter, fCopies})
    field->setMinimumWidth(200);

  fStartPanel = new QWidget(this);
  fStartPanel->setObjectName(QStringLiteral("panStartNumber"));
  auto* start = new QGridLayout(fStartPanel);
  start->setContentsMargins(20, 0, 0, 0);
  auto* startRow = new QHBoxLayout;
  startRow->addWidget(fStartNumber);
  startRow->addWidget(fSetNew);
  startRow->addStretch(1);
  auto* startLabel = NewLabel("lblStartNumber", QStringLiteral("Start number:"));
  startLabel->setBuddy(fStartNumber);
  start->addWidget(startLabel, 0, 0);
  start->addLayout(startRow, 0, 1);
  start->addWidget(fStore, 1, 0, 1, 2);
  fStartNumber->setMinimumWidth(200);

  // The formula buttons of the counter's text: the data source page's own panels.
  fFormula = new TDataSourcePage(dialog, this);
  // The page itself stays hidden, because only two of its panels are wanted here. Adding them to
  // the group's layout below gives them a new parent, so they are visible although the page is
  // not. The page must live on, as it still loads and applies the formula.
  fFormula->setVisible(false);
  auto* customization = new QGroupBox(QStringLiteral("Customization"), this);
  customization->setObjectName(QStringLiteral("gboxCustomization"));
  auto* customColumn = new QVBoxLayout(customization);
  customColumn->addWidget(fFormula->DataFieldFormatPanel());
  customColumn->addSpacing(1);
  customColumn->addWidget(fFormula->FormulaChangePanel());

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(grid);
  layout->addWidget(fStartPanel);
  layout->addWidget(customization);
  layout->addStretch(1);
}

QString TCounterSettingsPage::Caption() const { return QStringLiteral("Serial number settings"); }

// The key is built from the template's GUID, the design's GUID and the element's ID, not from the
// name the user typed, so renaming a counter does not lose its stored number. An element without a
// design, or a design without a template, contributes an empty string for the missing part.
QString TCounterSettingsPage::CounterKey(const TLabelElement& element) {
  const TDesign* design = element.Owner();
  const TLabelTemplate* label = design ? design->Owner() : nullptr;
  return TCounterSettings::GetDefaultName(label ? label->Guid() : QString(),
                                          design ? design->Guid() : QString(), element.ID());
}

void TCounterSettingsPage::LoadFrom(const TVisualLabelElement& element) {
  const TLabelElement& e = *element.Source();
  const TCounterSettings& s = e.CounterSettings();
  fKey = CounterKey(e);
  // Filling the fields emits currentIndexChanged, toggled and valueChanged just as a user's change
  // would. The flag marks these as loading and must stay set until the last field, the formula
  // included, is filled.
  fLoading = true;
  fName->setText(s.Name());
  const int scope = static_cast<int>(s.Scope());
  // A scope beyond the list shows the first entry: with four entries, 3 is kept and 4 becomes 0.
  // Applying the page then stores that first scope.
  fScope->setCurrentIndex(scope < fScope->count() ? scope : 0);
  fForCurrentDesignOnly->setChecked(s.ForCurrentDesignOnly());
  fRepeatTimes->setValue(s.RepeatTimes());
  fIncrementBy->setValue(s.IncrementBy());
  fResetAfter->setValue(s.ResetAfter());
  fCopies->setValue(s.CopiesPerSerialNumber());
  fUseDefault->setChecked(s.UseDefaultStartNumber());
  fStartNumber->setText(QString::number(s.StartNumber()));
  fStore->setChecked(s.StoreLastPrintedNumber());
  // This must follow the setText of the element's own start number, which it replaces. If the
  // stored number cannot be read, the element's number stays visible.
  if (s.StoreLastPrintedNumber()) ReadStoredNumber();
  fFormula->LoadFrom(element);
  fLoading = false;
}

void TCounterSettingsPage::ReadStoredNumber() {
  qint64 number = 0;
  // With false as the third argument the call reads into number, while SetNewStartNumber passes
  // true to write. An empty result means success.
  if (SetSharedCounterStartNumber(fKey, number, false, 0).isEmpty())
    fStartNumber->setText(QString::number(number));
}

// A formula error does not stop the method: the remaining settings are still written and the error
// is returned at the end.
QString TCounterSettingsPage::ApplyTo(TVisualLabelElement& element) {
  TLabelElement& e = *element.Source();
  // The counter's formula first, as the data source page writes it for a serial number.
  const QString error = fFormula->ApplyTo(element);
  TCounterSettings& s = e.CounterSettings();
  s.SetName(fName->text());
  // The index is -1 when nothing is selected, and the element then keeps its scope.
  if (fScope->currentIndex() >= 0) s.SetScope(static_cast<TCounterScope>(fScope->currentIndex()));
  s.SetForCurrentDesignOnly(fForCurrentDesignOnly->isChecked());
  s.SetRepeatTimes(fRepeatTimes->value());
  s.SetIncrementBy(fIncrementBy->value());
  s.SetResetAfter(fResetAfter->value());
  s.SetCopiesPerSerialNumber(fCopies->value());
  s.SetUseDefaultStartNumber(fUseDefault->isChecked());
  // While the last printed number is in use, the field shows the stored number and not the
  // element's own. With an own start of 100 and a stored 250 the field reads 250, and skipping the
  // write keeps the 100 in the element.
  if (!fStore->isChecked()) s.SetStartNumber(StrToInt64Lenient(fStartNumber->text()));
  s.SetStoreLastPrintedNumber(fStore->isChecked());
  // This comes after SetName, so the name it passes on is the one just entered.
  GetCounterFieldProps(s.GetNameOrAutoName(&e));
  return error;
}

// The whole start panel disappears when the counter's default start is used. With the last printed
// number in use, the field only displays that number and the button becomes the way to change it.
void TCounterSettingsPage::UpdateControls() {
  fStartPanel->setVisible(!fUseDefault->isChecked());
  fStartNumber->setEnabled(!fStore->isChecked());
  fSetNew->setVisible(fStore->isChecked());
  fFormula->UpdateControls();
}

// Unlike the other edits on this page, the number goes straight to the counter store and does not
// wait for ApplyTo.
void TCounterSettingsPage::SetNewStartNumber() {
  QString answer = fStartNumber->text();
  // The question starts with the field's current text and puts the reply into answer. Any result
  // other than mrOk leaves both the field and the store untouched.
  if (ShowInputQuestion(LangConst("cMsg688"), answer, LangConst("cMsg689"), dbYesCancel, 0, 0,
                        dtNoIcon) != mrOk)
    return;
  qint64 number = 0;
  try {
    // Passing true makes a malformed text throw, whereas ApplyTo parses without it. Here a bad
    // entry must be reported, not stored as some other number.
    number = StrToInt64Lenient(answer.trimmed(), true);
  } catch (...) {
    // Nothing is stored for a text that is no number.
    ShowQuestion(QString(), CurrentExceptionMessage(), {}, dbYes, 0, 0, dtError);
    return;
  }
  fStartNumber->setText(QString::number(number));
  const QString error = SetSharedCounterStartNumber(fKey, number, true, 0);
  if (error.isEmpty()) {
    AddToLog(QStringLiteral("User changed start number for counter \"%1\" to %2.")
                 .arg(fKey)
                 .arg(number));
  } else {
    const QString message =
        QStringLiteral(
            "Error while user was changing start number for counter \"%1\" to %2. "
            "Error: %3")
            .arg(fKey)
            .arg(number)
            .arg(error);
    AddToLog(message, lmtError);
    ShowQuestion(QString(), message, {}, dbYes, 0, 0, dtError);
  }
  UpdateControls();
}

}  // namespace kp
