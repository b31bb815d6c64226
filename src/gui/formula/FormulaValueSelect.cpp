// The formula argument editor.
#include "gui/formula/FormulaValueSelect.h"

#include "foundation/Conversions.h"
#include "foundation/Exceptions.h"
#include "foundation/LangConst.h"
#include "foundation/LogSaver.h"
#include "foundation/UserInteraction.h"
#include "gui/formula/DisplayFormatEditor.h"
#include "gui/formula/FormulaEditorsContext.h"
#include "gui/formula/FormulaTree.h"
#include "model/data/AllFieldsMain.h"
#include "model/data/DataPrintHelpers.h"
#include "scripting/formula/Formula.h"
#include "scripting/formula/FormulaFunctionsMain.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDateTime>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTimeEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace kp {

namespace {

// Edits one formula argument in a dialog, or a whole call when that call is the catalogue's Format
// function. The constructor copies the caller's argument and call, FillControls shows the copy in
// the editor that fits its type, and the editors' signals write changes back to param_. Choosing
// another type converts the value and fills the controls again. TakeResult hands the result over
// only after OK, so cancelling changes nothing for the caller. While filling_ is set, value
// editors and the type list ignore their own signals; the predefined list does not.
QDateTime ValueAsDateTime(const QVariant& value) {
  QDateTime result;
  if (value.typeId() == QMetaType::QDateTime)
    result = value.toDateTime();
  else if (VariantIsNumber(value) && value.toDouble() != 0)
    result = DateTimeToQDateTime(value.toDouble());
  else if (!value.toString().trimmed().isEmpty())
    result = DateTimeToQDateTime(TextToDateTime(value.toString(), false));
  // An unreadable or zero value becomes the present moment, so the date editors start from a
  // usable date.
  if (!result.isValid() || QDateTimeToDateTime(result) == 0) result = QDateTime::currentDateTime();
  return result;
}

// Writes plain decimals without an exponent, rounded to 15 places, then strips what is not needed:
// 2.5 goes from "2.500000000000000" to "2.5", and 3 from "3.000000000000000" over "3." to "3".
QString NumberText(double value) {
  QString text = QString::number(value, 'f', 15);
  if (text.contains(u'.')) {
    while (text.endsWith(u'0')) text.chop(1);
    if (text.endsWith(u'.')) text.chop(1);
  }
  return text;
}

}  // namespace

TFormulaValueSelect::TFormulaValueSelect(const TFormula* param, const TFormulaFunc* formulaFunc,
                                         int paramNum, TFieldDataType forceFormatType,
                                         const QString& currencySymbolsFontName,
                                         TVisualDesign* visualDesign, QWidget* parent)
    : TFormulaDialog(QStringLiteral("FormulaValueSelect\\"),
                     QStringLiteral("formulaValueSelectForm"), parent),
      param_(std::make_unique<TFormula>()),
      currencySymbolsFontName_(currencySymbolsFontName),
      visualDesign_(visualDesign) {
  setObjectName(QStringLiteral("FormulaValueSelect"));
  setMinimumSize(800, 600);
  const TFormulaFunctionsMain* catalogue = FormulaFunctionsMain();
  isFormat_ = formulaFunc && catalogue && formulaFunc->Definition == catalogue->Format;
  // Calls inside the argument are not copied: the dialog works on a plain value with its type,
  // sign and name.
  if (param) {
    param_->InitValue = param->InitValue;
    param_->InitValueType = param->InitValueType;
    param_->InitValueSign = param->InitValueSign;
    param_->NamedParam = param->NamedParam;
  }
  // The copy gives FillControls and PredefinedChosen the parameter's description, allowed types
  // and predefined values. Without a call there are no such limits and the caption stays hidden.
  if (formulaFunc) {
    formulaFunc_ = CopyCallValues(*formulaFunc);
    paramNum_ = paramNum;
  }
  setWindowTitle(isFormat_ ? LangConst("cMsg471") : LangConst("cMsg489"));

  auto* layout = new QVBoxLayout(this);
  valuePanel_ = new QWidget(this);
  valuePanel_->setObjectName(QStringLiteral("panValue"));
  auto* valueLayout = new QVBoxLayout(valuePanel_);
  caption_ = new QLabel(valuePanel_);
  caption_->setObjectName(QStringLiteral("lblParamCaption"));
  caption_->setWordWrap(true);
  caption_->setAutoFillBackground(true);
  caption_->setMargin(8);
  QPalette captionPalette = caption_->palette();
  // The light background is fixed, so the text color is fixed too; a dark theme's light text would
  // be hard to read on it.
  captionPalette.setColor(QPalette::Window, QColor(0xE1, 0xF4, 0xFF));
  captionPalette.setColor(QPalette::WindowText, Qt::black);
  caption_->setPalette(captionPalette);
  valueLayout->addWidget(caption_);
  auto* form = new QFormLayout;
  type_ = new QComboBox(valuePanel_);
  type_->setObjectName(QStringLiteral("cboxParamName_Type"));
  // The order matters: FillControls and TypeChosen use a TValueItem as the index into this list.
  type_->addItems({QStringLiteral("Data field"), QStringLiteral("String"), QStringLiteral("Number"),
                   QStringLiteral("Date and time"), QStringLiteral("Empty")});
  form->addRow(QStringLiteral("Type:"), type_);
  auto* editors = new QWidget(valuePanel_);
  auto* editorsLayout = new QVBoxLayout(editors);
  editorsLayout->setContentsMargins(0, 0, 0, 0);
  predefined_ = new QComboBox(editors);
  predefined_->setObjectName(QStringLiteral("cboxPredefinedValues"));
  dataField_ = new QLineEdit(editors);
  dataField_->setObjectName(QStringLiteral("edDataField"));
  dataField_->setReadOnly(true);
  dataField_->setCursor(Qt::PointingHandCursor);
  dataField_->setToolTip(QStringLiteral("Click to select a data field"));
  // The line edit is read-only, so its value changes through the field picker that eventFilter
  // opens.
  dataField_->installEventFilter(this);
  sign_ = new QCheckBox(QStringLiteral("Negative"), editors);
  sign_->setObjectName(QStringLiteral("chbValueSign"));
  string_ = new QLineEdit(editors);
  string_->setObjectName(QStringLiteral("edParam_String"));
  number_ = new QLineEdit(editors);
  number_->setObjectName(QStringLiteral("cedParam_Float"));
  auto* dateRow = new QHBoxLayout;
  date_ = new QDateEdit(editors);
  date_->setObjectName(QStringLiteral("dtpParam_Date"));
  date_->setCalendarPopup(true);
  time_ = new QTimeEdit(editors);
  time_->setObjectName(QStringLiteral("dtpParam_Time"));
  time_->setDisplayFormat(QStringLiteral("HH:mm:ss"));
  dateRow->addWidget(date_);
  dateRow->addWidget(time_);
  dateRow->addStretch();
  auto* tools = new QHBoxLayout;
  addCurrency_ = new QToolButton(editors);
  addCurrency_->setObjectName(QStringLiteral("btnAddCurrency"));
  addCurrency_->setText(QStringLiteral("Currency symbol"));
  addSpecialChar_ = new QToolButton(editors);
  addSpecialChar_->setObjectName(QStringLiteral("btnAddSpecialChar"));
  addSpecialChar_->setText(QStringLiteral("Special character"));
  addSpecialChar_->setToolTip(QStringLiteral("Insert new line, tab, and more"));
  characterMap_ = new QToolButton(editors);
  characterMap_->setObjectName(QStringLiteral("btnOpenSymbolsTable"));
  characterMap_->setText(QStringLiteral("Character Map"));
  tools->addWidget(addSpecialChar_);
  tools->addWidget(addCurrency_);
  tools->addWidget(characterMap_);
  tools->addStretch();
  escapesInfo_ = new QLabel(
      QStringLiteral("You can use special characters in strings:\n"
                     "\\n new line, \\r carriage return, \\t tab, \\b backspace,\n"
                     "\\uHHHH any Unicode character given by four hexadecimal digits, for "
                     "example \\u00A9"),
      editors);
  escapesInfo_->setObjectName(QStringLiteral("lblParamName_Type_Info"));
  escapesInfo_->setWordWrap(true);
  editorsLayout->addWidget(predefined_);
  editorsLayout->addWidget(dataField_);
  editorsLayout->addWidget(sign_);
  editorsLayout->addWidget(string_);
  editorsLayout->addWidget(number_);
  editorsLayout->addLayout(dateRow);
  editorsLayout->addLayout(tools);
  editorsLayout->addWidget(escapesInfo_);
  valueLabel_ = new QLabel(QStringLiteral("Value:"), valuePanel_);
  form->addRow(valueLabel_, editors);
  valueLayout->addLayout(form);
  valueLayout->addStretch();
  layout->addWidget(valuePanel_, 1);

  format_ = new TDisplayFormatEditor(this);
  layout->addWidget(format_, 1);
  valuePanel_->setVisible(!isFormat_);
  format_->setVisible(isFormat_);
  // isFormat_ is true only when a call was passed in, so formulaFunc_ is set here.
  if (isFormat_) format_->Load(*formulaFunc_, forceFormatType);

  auto* buttons = new QDialogButtonBox(this);
  QPushButton* ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
  ok->setObjectName(QStringLiteral("btnOK"));
  ok->setDefault(true);
  ok->setAutoDefault(true);
  QPushButton* cancel = buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
  cancel->setObjectName(QStringLiteral("btnCancel"));
  layout->addWidget(buttons);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

  connect(type_, &QComboBox::currentIndexChanged, this, [this] { TypeChosen(); });
  connect(predefined_, &QComboBox::currentIndexChanged, this, [this] { PredefinedChosen(); });
  connect(string_, &QLineEdit::textChanged, this, [this] {
    if (!filling_) WriteEditorValue(viString);
  });
  connect(number_, &QLineEdit::textChanged, this, [this] {
    if (!filling_) WriteEditorValue(viNumber);
  });
  // Filling sets the date and then the time; without the check the first signal would store the
  // new date with the old time.
  connect(date_, &QDateEdit::dateChanged, this, [this] {
    if (!filling_) WriteEditorValue(viDate);
  });
  connect(time_, &QTimeEdit::timeChanged, this, [this] {
    if (!filling_) WriteEditorValue(viDate);
  });
  // setChecked does not emit clicked, so filling the box never writes the sign back.
  connect(sign_, &QCheckBox::clicked, this,
          [this](bool on) { param_->InitValueSign = on ? -1 : 1; });
  connect(addSpecialChar_, &QToolButton::clicked, this, [this] { InsertSpecialChar(); });
  connect(addCurrency_, &QToolButton::clicked, this, [this] { InsertCurrencySymbol(); });
  connect(characterMap_, &QToolButton::clicked, this, [this] { OpenCharacterMap(this); });
  if (!isFormat_) FillControls();
}

TFormulaValueSelect::~TFormulaValueSelect() = default;

void TFormulaValueSelect::changeEvent(QEvent* event) {
  // Runs each time the window becomes active, so FillControls must bear being repeated. Entered
  // values survive because they are already in param_.
  if (event->type() == QEvent::ActivationChange && isActiveWindow() && !isFormat_) FillControls();
  TFormulaDialog::changeEvent(event);
}

void TFormulaValueSelect::FillControls() {
  filling_ = true;
  // Read before the list is rebuilt: adding the first item to an empty combo box selects it, and
  // PredefinedChosen then overwrites param_. Reading param_ later would lose the value being
  // shown.
  TFieldDataType shown = param_->InitValueType;
  QVariant value = param_->InitValue;
  const int sign = param_->InitValueSign;
  predefined_->clear();
  emptyFirst_ = false;
  const TFormulaFuncParam* param = nullptr;
  if (formulaFunc_) {
    param = formulaFunc_->ParamAt(paramNum_);
    if (!param) param = formulaFunc_->ParamAt(0);
  }
  // Picks a start value when the argument is empty. With predefined values it is an empty text,
  // which selects the blank entry if empty is allowed and the first value if not. Otherwise a
  // parameter that does not allow empty starts at 0 or, if it takes no number, at an empty string.
  if (param && shown == ptEmpty) {
    if (!param->PredefinedValues.isEmpty()) {
      shown = ptString;
      value = QString();
    } else if (!param->Allows(ptEmpty)) {
      if (param->Allows(ptInteger) || param->Allows(ptFloat)) {
        shown = ptFloat;
        value = 0.0;
      } else if (param->Allows(ptString)) {
        shown = ptString;
        value = QString();
      }
    }
  }
  // A type without an editor of its own is shown as a string and also written back as one.
  const bool isString = shown != ptFloat && shown != ptInteger && shown != ptDate &&
                        shown != ptParam && shown != ptEmpty;
  if (param && isString && !param->PredefinedValues.isEmpty()) {
    if (param->Allows(ptEmpty)) {
      predefined_->addItem(QString());
      emptyFirst_ = true;
    }
    int selected = -1;
    for (int i = 0; i < param->PredefinedValues.size(); ++i) {
      const QString text = param->PredefinedValues[i].toString();
      // There may be fewer captions than values; the rest show the value's own text.
      predefined_->addItem(i < param->PredefinedCaptions.size() ? param->PredefinedCaptions[i]
                                                                : text);
      // The first match wins. With the blank entry in front, the value at position 1 sits at index
      // 2; PredefinedChosen takes that offset off again.
      if (selected < 0 && text == value.toString()) selected = i + (emptyFirst_ ? 1 : 0);
    }
    // A value that is not in the list falls back to the first entry, which PredefinedChosen then
    // stores in its place.
    predefined_->setCurrentIndex(selected < 0 ? 0 : selected);
  }
  const bool hasPredefined = predefined_->count() > 0;
  predefined_->setVisible(hasPredefined);
  TValueItem item = viString;
  if (shown == ptFloat || shown == ptInteger) {
    item = viNumber;
    // The sign is folded into the text: 5 with sign -1 shows as "-5".
    number_->setText(NumberText(value.toDouble() * sign));
  } else if (shown == ptDate) {
    item = viDate;
    const QDateTime when = ValueAsDateTime(value);
    date_->setDate(when.date());
    time_->setTime(when.time());
  } else if (shown == ptParam) {
    item = viDataField;
    sign_->setChecked(sign < 0);
  } else if (shown == ptEmpty) {
    item = viEmpty;
  } else {
    string_->setText(value.toString());
  }
  {
    const QSignalBlocker block(type_);
    type_->setCurrentIndex(item);
  }
  ShowDataField();
  dataField_->setVisible(item == viDataField);
  sign_->setVisible(item == viDataField);
  string_->setVisible(item == viString && !hasPredefined);
  number_->setVisible(item == viNumber && !hasPredefined);
  date_->setVisible(item == viDate && !hasPredefined);
  time_->setVisible(item == viDate && !hasPredefined);
  valueLabel_->setVisible(item != viEmpty);
  // Signals of the editors were ignored while filling, so the shown value is stored here; this is
  // how an empty argument turned into 0 reaches param_. A data field or an empty value needs no
  // writing, as param_ already holds it.
  if (hasPredefined)
    PredefinedChosen();
  else if (item != viDataField && item != viEmpty)
    WriteEditorValue(item);
  caption_->setVisible(formulaFunc_ != nullptr);
  caption_->setText(param ? param->Description : QString());
  // Asks whether the field would show once the dialog does. During construction the dialog is
  // still hidden, and isVisible would be false.
  const bool stringShown = string_->isVisibleTo(this);
  escapesInfo_->setVisible(stringShown);
  addCurrency_->setVisible(stringShown);
  addSpecialChar_->setVisible(stringShown);
  characterMap_->setVisible(stringShown);
  // Any new return above must reset this flag as well, or the editors would stop writing to
  // param_.
  filling_ = false;
}

// A name that the field list does not know is shown as a gray message, while param_ keeps the
// name.
void TFormulaValueSelect::ShowDataField() {
  const QSignalBlocker block(dataField_);
  QPalette palette = dataField_->palette();
  if (param_->InitValueType != ptParam) {
    dataField_->clear();
    return;
  }
  const QString name = param_->InitValue.toString();
  const TAllFieldsMain* fields = AllFieldsMain();
  if (fields && !name.isEmpty() && fields->GetFieldByTemplateVarName(name)) {
    dataField_->setText(GetFieldCaption(name));
    // Takes back the gray of an earlier unknown field. The local variable hides the dialog's
    // palette(), hence the QWidget:: in front.
    palette.setColor(QPalette::Text, QWidget::palette().color(QPalette::Text));
  } else {
    dataField_->setText(LangConst("cMsg704"));
    palette.setColor(QPalette::Text, Qt::gray);
  }
  dataField_->setPalette(palette);
}

void TFormulaValueSelect::WriteEditorValue(TValueItem item) {
  switch (item) {
    case viString:
      param_->InitValue = string_->text();
      param_->InitValueType = ptString;
      break;
    case viNumber:
      param_->InitValue = StrToFloatLenient(number_->text());
      param_->InitValueType = ptFloat;
      // The text already carries the minus, so the sign goes back to 1. If it stayed at -1, the
      // next FillControls would turn -5 into 5.
      param_->InitValueSign = 1;
      break;
    case viDate:
      param_->InitValue = QDateTime(date_->date(), time_->time());
      param_->InitValueType = ptDate;
      break;
    // Data fields are written by ChooseDataField, empty values by TypeChosen or PredefinedChosen.
    default:
      break;
  }
}

// Carries the old value over through its text, so the string "12" becomes the number 12. Picking
// Empty for a parameter that does not allow it can jump to another type, because FillControls then
// puts a start value in.
void TFormulaValueSelect::TypeChosen() {
  if (filling_) return;
  const QString text = param_->InitValue.toString();
  switch (type_->currentIndex()) {
    case viDataField:
      param_->InitValue = text;
      param_->InitValueType = ptParam;
      break;
    case viString:
      param_->InitValue = text;
      param_->InitValueType = ptString;
      param_->InitValueSign = 1;
      break;
    case viNumber:
      param_->InitValue = StrToFloatLenient(text);
      param_->InitValueType = ptFloat;
      break;
    case viDate: {
      // The locale's short format is tried first, then the general conversion, which ends at the
      // present moment if the text is no date.
      QDateTime when = QDateTime::fromString(text, QLocale().dateTimeFormat(QLocale::ShortFormat));
      if (!when.isValid()) when = ValueAsDateTime(text);
      param_->InitValue = when;
      param_->InitValueType = ptDate;
      param_->InitValueSign = 1;
      break;
    }
    default:
      param_->InitValue = QVariant();
      param_->InitValueType = ptEmpty;
      param_->InitValueSign = 1;
      break;
  }
  param_->Functions.clear();
  FillControls();
}

void TFormulaValueSelect::PredefinedChosen() {
  const TFormulaFuncParam* param = formulaFunc_ ? formulaFunc_->ParamAt(paramNum_) : nullptr;
  if (!param && formulaFunc_) param = formulaFunc_->ParamAt(0);
  const int item = predefined_->currentIndex() - (emptyFirst_ ? 1 : 0);
  // Clearing the list reports index -1 during a rebuild; nothing has been chosen then.
  if (!param || predefined_->currentIndex() < 0) return;
  // The shown text decides, so a predefined value with an empty caption is stored as ptEmpty
  // without a value, just like the blank entry.
  const bool empty = predefined_->currentText().isEmpty();
  param_->InitValue = item >= 0 && item < param->PredefinedValues.size()
                          ? param->PredefinedValues[item]
                          : QVariant(QString());
  param_->InitValueType = empty ? ptEmpty : ptString;
  if (empty) param_->InitValue = QVariant();
}

void TFormulaValueSelect::InsertIntoString(const QString& text) {
  const int caret = string_->cursorPosition();
  QString value = string_->text();
  value.insert(caret, text);
  string_->setText(value);
  // setText moves the caret to the end, so it is put back behind the inserted text: caret 2 plus
  // two characters gives 4. The new text reaches param_ through textChanged.
  string_->setCursorPosition(caret + static_cast<int>(text.size()));
  string_->setFocus();
}

void TFormulaValueSelect::InsertSpecialChar() {
  int selected = 0;
  if (ShowSelectQuestion(
          QStringLiteral("Special character"), {},
          {LangConst("cMsg491"), LangConst("cMsg492"), LangConst("cMsg493"), LangConst("cMsg494")},
          selected, dbYesCancel, 0, 0, dtNoIcon) != mrOk ||
      selected < 0 || selected > 3)
    return;
  // The order must match the four choices above. Each entry is a backslash and a letter, two
  // characters that go into the string as an escape and not as the control character itself.
  static const char* const kEscapes[] = {"\\n", "\\r", "\\t", "\\b"};
  InsertIntoString(QString::fromLatin1(kEscapes[selected]));
}

void TFormulaValueSelect::InsertCurrencySymbol() {
  const auto& pick = FormulaEditorsContext().PickCurrencySymbol;
  if (!pick) return;
  // The picker works on a copy, so the remembered font changes only when a symbol was really
  // chosen.
  QString font = currencySymbolsFontName_;
  QString symbol;
  if (!pick(font, symbol) || symbol.isEmpty()) return;
  currencySymbolsFontName_ = font;
  InsertIntoString(symbol);
}

// The picker starts at the current field, or at none if the value has another type. The sign is
// left alone, so "Negative" still applies to the newly chosen field.
void TFormulaValueSelect::ChooseDataField() {
  QString name = param_->InitValueType == ptParam ? param_->InitValue.toString() : QString();
  if (!PickFormulaDataField(name, visualDesign_, this)) return;
  param_->InitValue = name;
  param_->InitValueType = ptParam;
  ShowDataField();
}

bool TFormulaValueSelect::eventFilter(QObject* watched, QEvent* event) {
  if (watched == dataField_ && IsDataFieldEditActivation(*event)) {
    ChooseDataField();
    return true;
  }
  return TFormulaDialog::eventFilter(watched, event);
}

// Writes to one target only: the call in Format mode, else the argument. The argument's other
// members, such as its calls and ParentFunction, are not touched, and the font name is handed back
// only in argument mode.
bool TFormulaValueSelect::TakeResult(int dialogResult, TFormula* param, TFormulaFunc* formulaFunc,
                                     QString& currencySymbolsFontName) {
  if (dialogResult != QDialog::Accepted) return false;
  if (isFormat_) {
    if (formulaFunc) format_->WriteTo(*formulaFunc);
    return true;
  }
  if (param) {
    param->InitValue = param_->InitValue;
    param->InitValueType = param_->InitValueType;
    param->InitValueSign = param_->InitValueSign;
    param->NamedParam = param_->NamedParam;
  }
  currencySymbolsFontName = currencySymbolsFontName_;
  return true;
}

// False means cancelled or failed. An exception from building the dialog or taking its result is
// logged here and does not reach the caller.
bool TFormulaValueSelect::Execute(TFormula* param, TFormulaFunc* formulaFunc, int paramNum,
                                  TFieldDataType forceFormatType, QString& currencySymbolsFontName,
                                  TVisualDesign* visualDesign, QWidget* parent) {
  try {
    TFormulaValueSelect window(param, formulaFunc, paramNum, forceFormatType,
                               currencySymbolsFontName, visualDesign, parent);
    return window.TakeResult(window.exec(), param, formulaFunc, currencySymbolsFontName);
  } catch (...) {
    AddToLog(QStringLiteral("Formula value editor error. ") + CurrentExceptionMessage(), lmtError);
    return false;
  }
}

bool TFormulaValueSelect::Execute(TFormula* param, TFormulaFunc* formulaFunc, int paramNum,
                                  TFieldDataType forceFormatType, TVisualDesign* visualDesign,
                                  QWidget* parent) {
  // For callers that keep no font name: the picker starts with an empty one, and the chosen name
  // is dropped.
  QString font;
  return Execute(param, formulaFunc, paramNum, forceFormatType, font, visualDesign, parent);
}

}  // namespace kp
