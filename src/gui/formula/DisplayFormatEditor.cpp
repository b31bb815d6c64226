// The display format editor.
#include "gui/formula/DisplayFormatEditor.h"

#include "foundation/LangConst.h"
#include "foundation/LogSaver.h"
#include "gui/formula/FormulaTree.h"
#include "scripting/formula/FormulaEvaluator.h"
#include "scripting/formula/FormulaFunctionsMain.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDateTime>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimeEdit>
#include <QVBoxLayout>

#include <array>

namespace kp {

namespace {

// The named group separators after "Default", "Without separator" and the plain ones.
struct TNamedSeparator {
  // Doubles as the item text in the group separator box and as the key by which the item is found
  // again, so both uses must keep the same wording.
  const char* Caption;
  char16_t Character;
};
// Searched in both directions: SetGroupSeparator turns a character into its caption,
// GroupSeparatorText turns the caption back. The captions let the user tell apart characters that
// look alike or nearly invisible in a box.
constexpr std::array<TNamedSeparator, 7> kNamedSeparators = {{
    {"Space", u' '},
    {"Narrow No-Break Space", u'\u202F'},
    {"Thin Space", u'\u2009'},
    {"Hair Space", u'\u200A'},
    {"Six-Per-Em Space", u'\u2006'},
    {"Figure Space", u'\u2007'},
    {"Punctuation Space", u'\u2008'},
}};

// The pointers are borrowed from the call and hold only while its arguments stay as they are; take
// a new list after the arguments are parsed again.
std::vector<TFormula*> ArgumentsOf(TFormulaFunc& call) {
  std::vector<TFormula*> arguments;
  for (auto& argument : call.Args) arguments.push_back(argument.get());
  return arguments;
}

// The editable box's option: "Default" (item 0) stands for the default value.
QString OptionText(const QComboBox& box) {
  // Index and text are both checked because typing into an editable box leaves the index where it
  // was: with item 0 chosen and "/" typed over it, the index is still 0 but the option is "/".
  if (box.currentIndex() == 0 && box.currentText() == box.itemText(0))
    return TFormatFuncHelper::kUseDefaultValue;
  return box.currentText();
}

// The reverse of OptionText. A value that is not in the list goes into the edit line, so unusual
// separators survive loading.
void SetOption(QComboBox& box, const QString& option) {
  if (option == TFormatFuncHelper::kUseDefaultValue) {
    box.setCurrentIndex(0);
    return;
  }
  const int item = box.findText(option);
  if (item >= 0)
    box.setCurrentIndex(item);
  else
    box.setEditText(option);
}

// The call's Value is both input and output: the sample goes in and the formatted text is read
// back from the same field. The call is therefore changed, so pass a working copy or a temporary,
// not the caller's own call.
QString EvaluateFormat(TFormulaFunc& call, const QVariant& value, TFieldDataType type) {
  call.Value = value;
  call.ValueType = type;
  EvaluateFormulaFunction(call, nullptr, false, 0, nullptr, nullptr, nullptr, false);
  return call.Value.toString();
}

}  // namespace

// Builds both pages, then connects the signals at the end. Until Load creates the working copy,
// the handlers that write options or refresh the preview return at once.
TDisplayFormatEditor::TDisplayFormatEditor(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("panFormat"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  pages_ = new QTabWidget(this);
  pages_->setObjectName(QStringLiteral("pcFormat"));
  layout->addWidget(pages_);

  auto* number = new QWidget(pages_);
  number->setObjectName(QStringLiteral("tabsheetDigit"));
  auto* numberLayout = new QVBoxLayout(number);
  auto* presetRow = new QFormLayout;
  preset_ = new QComboBox(number);
  preset_->setObjectName(QStringLiteral("cbNumberFormatPreset"));
  // The item positions are used as TPreset values, and the first four also index the preset table
  // in NumberControlChanged. Reordering the items means changing both.
  preset_->addItems({QStringLiteral("No formatting (as is)"), QStringLiteral("Integer only"),
                     QStringLiteral("2 decimal places only"),
                     QStringLiteral("Integer + 2 decimal places"), QStringLiteral("Custom")});
  presetRow->addRow(QStringLiteral("Preset:"), preset_);
  numberLayout->addLayout(presetRow);
  custom_ = new QWidget(number);
  custom_->setObjectName(QStringLiteral("panParamTypeDigitOther"));
  auto* customLayout = new QFormLayout(custom_);
  customLayout->setContentsMargins(0, 0, 0, 0);
  integerDigits_ = new QSpinBox(custom_);
  integerDigits_->setObjectName(QStringLiteral("sedIntegerDigits"));
  integerDigits_->setRange(0, 15);
  decimals_ = new QSpinBox(custom_);
  decimals_->setObjectName(QStringLiteral("sedDecimals"));
  decimals_->setRange(-10, 10);
  decimals_->setToolTip(QStringLiteral("0 = none, positive = fixed, negative = optional"));
  outputMode_ = new QComboBox(custom_);
  outputMode_->setObjectName(QStringLiteral("cboxOutputMode"));
  // Positions matter here: FillControls and ReadNumberControls take 1 as alphabetic and 2 as
  // words, and anything else as a plain number.
  outputMode_->addItems(
      {QStringLiteral("Number"), QStringLiteral("Alphabetic (ABC)"), QStringLiteral("Words")});
  decimalSep_ = new QComboBox(custom_);
  decimalSep_->setObjectName(QStringLiteral("cboxDecimalSeparator"));
  decimalSep_->setEditable(true);
  decimalSep_->addItems({QStringLiteral("Default"), QStringLiteral("."), QStringLiteral(","),
                         QStringLiteral("-"), QStringLiteral(":")});
  groupSep_ = new QComboBox(custom_);
  groupSep_->setObjectName(QStringLiteral("cboxGroupSeparator"));
  groupSep_->setEditable(true);
  // Items 0 and 1 are addressed by position: the default value and the empty separator. The others
  // are matched by their text.
  groupSep_->addItems({QStringLiteral("Default"), QStringLiteral("Without separator"),
                       QStringLiteral("."), QStringLiteral(","), QStringLiteral("-"),
                       QStringLiteral(":")});
  for (const TNamedSeparator& named : kNamedSeparators)
    groupSep_->addItem(QString::fromLatin1(named.Caption));
  zero_ = new QComboBox(custom_);
  zero_->setObjectName(QStringLiteral("sedZero"));
  zero_->setEditable(true);
  zero_->addItems({QStringLiteral("Default"), QStringLiteral("0"), QStringLiteral("Zero"),
                   QStringLiteral("-"), QStringLiteral(" "), QStringLiteral("Missing"),
                   QStringLiteral("Empty")});
  display_ = new QComboBox(custom_);
  display_->setObjectName(QStringLiteral("cboxDsiplayNumber"));
  // Position 1 maps to the helper's IntegerOnly and position 2 to FractionalOnly, in both
  // directions.
  display_->addItems({QStringLiteral("Full value"),
                      QStringLiteral("Integer only (without rounding)"),
                      QStringLiteral("Fraction only")});
  customLayout->addRow(QStringLiteral("Leading zeros:"), integerDigits_);
  customLayout->addRow(QStringLiteral("Decimal places:"), decimals_);
  customLayout->addRow(QStringLiteral("Output as:"), outputMode_);
  customLayout->addRow(QStringLiteral("Decimal separator:"), decimalSep_);
  customLayout->addRow(QStringLiteral("Thousands separator:"), groupSep_);
  customLayout->addRow(QStringLiteral("Show zero as:"), zero_);
  customLayout->addRow(QStringLiteral("Display:"), display_);
  numberLayout->addWidget(custom_);
  auto* codeRow = new QFormLayout;
  numberCode_ = new QLineEdit(number);
  numberCode_->setObjectName(QStringLiteral("edNumberFormatString"));
  codeRow->addRow(QStringLiteral("Format code:"), numberCode_);
  numberLayout->addLayout(codeRow);
  auto* numberPreview = new QGroupBox(QStringLiteral("Live preview"), number);
  auto* numberPreviewLayout = new QHBoxLayout(numberPreview);
  exampleNumber_ = new QDoubleSpinBox(numberPreview);
  exampleNumber_->setObjectName(QStringLiteral("cedExampleNumber"));
  // The spin box rounds to two decimals by default, which would turn the sample 1234.567 into
  // 1234.57.
  exampleNumber_->setDecimals(6);
  // The default upper limit of 99.99 would cut the sample value down.
  exampleNumber_->setRange(-1e15, 1e15);
  exampleNumber_->setGroupSeparatorShown(true);
  numberOut_ = new QLineEdit(numberPreview);
  numberOut_->setObjectName(QStringLiteral("edExampleNumberOut"));
  numberOut_->setReadOnly(true);
  numberPreviewLayout->addWidget(exampleNumber_);
  numberPreviewLayout->addWidget(new QLabel(QStringLiteral("→"), numberPreview));
  numberPreviewLayout->addWidget(numberOut_, 1);
  numberLayout->addWidget(numberPreview);
  numberLayout->addStretch();
  pages_->addTab(number, QStringLiteral("Number"));

  auto* date = new QWidget(pages_);
  date->setObjectName(QStringLiteral("tabsheetDate"));
  auto* dateLayout = new QVBoxLayout(date);
  dateLayout->addWidget(new QLabel(QStringLiteral("Format:"), date));
  dateFormats_ = new QListWidget(date);
  dateFormats_->setObjectName(QStringLiteral("lbDateFormat"));
  dateLayout->addWidget(dateFormats_, 1);
  auto* dateCodeRow = new QFormLayout;
  dateCode_ = new QLineEdit(date);
  dateCode_->setObjectName(QStringLiteral("edDateFormatString"));
  dateCodeRow->addRow(QStringLiteral("Format code:"), dateCode_);
  dateLayout->addLayout(dateCodeRow);
  auto* datePreview = new QGroupBox(QStringLiteral("Live preview"), date);
  auto* datePreviewLayout = new QHBoxLayout(datePreview);
  exampleDate_ = new QDateEdit(datePreview);
  exampleDate_->setObjectName(QStringLiteral("dtpExampleDate"));
  exampleDate_->setCalendarPopup(true);
  exampleTime_ = new QTimeEdit(datePreview);
  exampleTime_->setObjectName(QStringLiteral("dtpExampleTime"));
  exampleTime_->setDisplayFormat(QStringLiteral("HH:mm:ss"));
  dateOut_ = new QLineEdit(datePreview);
  dateOut_->setObjectName(QStringLiteral("edExampleDateOut"));
  dateOut_->setReadOnly(true);
  datePreviewLayout->addWidget(exampleDate_);
  datePreviewLayout->addWidget(exampleTime_);
  datePreviewLayout->addWidget(new QLabel(QStringLiteral("→"), datePreview));
  datePreviewLayout->addWidget(dateOut_, 1);
  dateLayout->addWidget(datePreview);
  // Must stay the second tab: IsDatePage and Load identify the date page by index 1.
  pages_->addTab(date, QStringLiteral("Date and time"));

  // The text signal also reports what is typed into the editable boxes, which an index signal
  // would miss.
  for (QComboBox* box : {preset_, outputMode_, decimalSep_, groupSep_, zero_, display_})
    connect(box, &QComboBox::currentTextChanged, this, [this] { NumberControlChanged(); });
  for (QSpinBox* box : {integerDigits_, decimals_})
    connect(box, &QSpinBox::valueChanged, this, [this] { NumberControlChanged(); });
  // This signal comes only from user typing, so the handlers can put text into the box without
  // being called again.
  connect(numberCode_, &QLineEdit::textEdited, this, [this] { NumberCodeTyped(); });
  // Unlike the number code, this also reacts to text set by code, so a click on a ready format
  // takes the same path as typing its code.
  connect(dateCode_, &QLineEdit::textChanged, this, [this] { DateCodeTyped(); });
  connect(dateFormats_, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
    dateCode_->setText(item->data(Qt::UserRole).toString());
  });
  connect(pages_, &QTabWidget::currentChanged, this, [this] { PageChanged(); });
  connect(exampleNumber_, &QDoubleSpinBox::valueChanged, this, [this] { RefreshPreview(); });
  connect(exampleDate_, &QDateEdit::dateChanged, this, [this] { RefreshPreview(); });
  connect(exampleTime_, &QTimeEdit::timeChanged, this, [this] { RefreshPreview(); });
}

// Translates the interface's numeric language id into a two-letter code for numbers written as
// words. Several ids may share a code (1046 and 2070 both give "pt"), and an id outside the table
// gives "en".
QString TDisplayFormatEditor::InterfaceLanguageCode() {
  static const std::pair<int, const char*> kCodes[] = {
      {1033, "en"}, {2057, "en"}, {1031, "de"}, {1036, "fr"}, {1034, "es"}, {3082, "es"},
      {1040, "it"}, {1049, "ru"}, {1045, "pl"}, {1029, "cs"}, {1043, "nl"}, {1046, "pt"},
      {2070, "pt"}, {1053, "sv"}, {1030, "da"}, {1044, "no"}, {1035, "fi"}, {1058, "uk"},
      {1051, "sk"}, {1060, "sl"}, {1038, "hu"}, {1048, "ro"}, {1055, "tr"}, {1032, "el"},
      {1061, "et"}, {1062, "lv"}, {1063, "lt"}, {1026, "bg"}, {1050, "hr"}};
  const int id = TLangConst::Global().CurrentLangId();
  for (const auto& [lcid, code] : kCodes)
    if (lcid == id) return QString::fromLatin1(code);
  return QStringLiteral("en");
}

bool TDisplayFormatEditor::IsDatePage() const { return pages_->currentIndex() == 1; }

QString TDisplayFormatEditor::PreviewText() const {
  return IsDatePage() ? dateOut_->text() : numberOut_->text();
}

// Edits a copy, so the caller's call stays unchanged until WriteTo. A forced date or float type
// decides the page; otherwise the call's own format does.
void TDisplayFormatEditor::Load(const TFormulaFunc& call, TFieldDataType forceFormatType) {
  working_ = CopyCallValues(call);
  // Setting the page and the controls fires their change signals; the flag keeps those handlers
  // from writing half-filled controls into the working copy.
  filling_ = true;
  bool date = false;
  if (forceFormatType == ptDate) {
    date = true;
  } else if (forceFormatType != ptFloat) {
    helper_.LoadFromParams(ArgumentsOf(*working_), false);
    date = TFormatFuncHelper::IsDateFormat(helper_.FormatStr);
  }
  // The page has to be chosen before FillControls and WriteOptions, since both work only on the
  // page that is showing.
  pages_->setCurrentIndex(date ? 1 : 0);
  // Filled before the date code is set, so that DateCodeTyped can find and select the matching
  // row.
  FillReadyDateFormats();
  {
    // RefreshPreview does not look at filling_, so without the blockers each sample value would
    // evaluate the format before the options are ready.
    const QSignalBlocker blockNumber(exampleNumber_);
    const QSignalBlocker blockDate(exampleDate_);
    const QSignalBlocker blockTime(exampleTime_);
    const QDateTime now = QDateTime::currentDateTime();
    exampleDate_->setDate(now.date());
    exampleTime_->setTime(now.time());
    exampleNumber_->setValue(1234.567);
  }
  // Needed for the forced types too, for which the helper has not yet read the arguments.
  helper_.LoadFromParams(ArgumentsOf(*working_), false);
  if (helper_.FormatStr.isEmpty() && !date) helper_.FormatStr = helper_.GetDefaultNumberFormat();
  FillControls();
  filling_ = false;
  // Brings the working copy in line with the controls before the preview evaluates it. The format
  // code is taken as shown instead of being rebuilt.
  WriteOptions(*working_, false);
  RefreshPreview();
}

// Lists the translated ready formats, each shown as the current moment formatted with it. Without
// the function catalogue or its Format function the list stays empty.
void TDisplayFormatEditor::FillReadyDateFormats() {
  dateFormats_->clear();
  const TFormulaFunctionsMain* catalogue = FormulaFunctionsMain();
  if (!catalogue || !catalogue->Format) return;
  const QDateTime now = QDateTime::currentDateTime();
  QStringList listed;
  // The text holds several formats separated by "|||"; blank entries and repeats are skipped.
  for (const QString& entry : LangConst("cMsg121").split(QStringLiteral("|||"))) {
    const QString format = entry.trimmed();
    if (format.isEmpty() || listed.contains(format)) continue;
    TFormulaFunc call;
    call.Definition = catalogue->Format;
    // The first format that fails to parse is logged and ends the filling; rows already added
    // remain.
    const QString error = call.ParseArgs(u'"' + format + u'"', true, true);
    if (!error.isEmpty()) {
      AddToLog(QStringLiteral("Ready date format error. ") + error, lmtError);
      break;
    }
    auto* item = new QListWidgetItem(EvaluateFormat(call, now, ptDate), dateFormats_);
    // The row shows a formatted date, so the code itself travels as item data: a click copies it
    // to the code box and DateCodeTyped compares against it.
    item->setData(Qt::UserRole, format);
    item->setToolTip(format);
    listed << format;
  }
}

// Three cases: the default value selects item 0, an empty option means no separator and selects
// item 1, and a special space is shown by name, so U+2009 selects "Thin Space". Anything else is
// selected or typed in as plain text.
void TDisplayFormatEditor::SetGroupSeparator(const QString& option) {
  if (option == TFormatFuncHelper::kUseDefaultValue) {
    groupSep_->setCurrentIndex(0);
  } else if (option.isEmpty()) {
    groupSep_->setCurrentIndex(1);
  } else {
    for (const TNamedSeparator& named : kNamedSeparators)
      if (option == QString(QChar(named.Character))) {
        groupSep_->setCurrentIndex(groupSep_->findText(QString::fromLatin1(named.Caption)));
        return;
      }
    SetOption(*groupSep_, option);
  }
}

QString TDisplayFormatEditor::GroupSeparatorText() const {
  const QString text = groupSep_->currentText();
  if (groupSep_->currentIndex() == 0 && text == groupSep_->itemText(0))
    return TFormatFuncHelper::kUseDefaultValue;
  // Compared by text, not by index, because the index may be out of date after typing.
  if (text == groupSep_->itemText(1)) return {};
  for (const TNamedSeparator& named : kNamedSeparators)
    if (text == QLatin1String(named.Caption)) return QString(QChar(named.Character));
  return text;
}

// Shows the helper's state on the current page only.
void TDisplayFormatEditor::FillControls() {
  // Restored at the end instead of cleared, because Load and PageChanged call this with the flag
  // already on and still need it afterwards.
  const bool wasFilling = filling_;
  filling_ = true;
  if (IsDatePage()) {
    // Triggers DateCodeTyped, which selects the matching ready format and then stops at filling_
    // before writing anything.
    dateCode_->setText(helper_.FormatStr);
  } else {
    helper_.ParseNumberFormatStr();
    TPreset preset = fpCustom;
    // The presets cover only digits and the displayed part, so an output mode, separator or zero
    // text other than the default leads to Custom. The later tests run from the special cases to
    // the general ones, and a combination that matches none stays Custom.
    if (!helper_.OutputMode.isEmpty() ||
        helper_.DecimalSep != TFormatFuncHelper::kUseDefaultValue ||
        helper_.GroupSep != TFormatFuncHelper::kUseDefaultValue ||
        helper_.Zero != TFormatFuncHelper::kUseDefaultValue)
      preset = fpCustom;
    else if (helper_.IntegerOnly)
      preset = fpIntegerOnly;
    else if (helper_.FractionalOnly)
      preset = helper_.FixedDecimals == 2 ? fpTwoDecimalsOnly : fpCustom;
    else if (helper_.FormatStr == helper_.GetDefaultNumberFormat())
      preset = fpNone;
    else if (helper_.IntegerDigits == 1 && helper_.FixedDecimals == 2)
      preset = fpIntegerTwoDecimals;
    preset_->setCurrentIndex(preset);
    custom_->setVisible(preset == fpCustom);
    SetOption(*decimalSep_, helper_.DecimalSep);
    SetGroupSeparator(helper_.GroupSep);
    integerDigits_->setValue(helper_.IntegerDigits);
    // One signed box stands for two fields: 2 fixed decimals show as 2, up to 6 optional ones as
    // -6, and neither as 0.
    decimals_->setValue(helper_.FixedDecimals >= 1      ? helper_.FixedDecimals
                        : helper_.OptionalDecimals >= 1 ? -helper_.OptionalDecimals
                                                        : 0);
    SetOption(*zero_, helper_.Zero);
    outputMode_->setCurrentIndex(helper_.OutputMode == QLatin1String("alphabetic") ? 1
                                 : helper_.OutputMode == QLatin1String("words")    ? 2
                                                                                   : 0);
    display_->setCurrentIndex(helper_.IntegerOnly ? 1 : helper_.FractionalOnly ? 2 : 0);
    numberCode_->setText(helper_.FormatStr);
  }
  filling_ = wasFilling;
}

// Fills the helper from the controls. With buildFormat the code is composed from them; without it
// the text of the code box is kept, so a hand-typed code is not rewritten.
void TDisplayFormatEditor::ReadNumberControls(bool buildFormat) {
  // Output mode and language are set below only for some choices, so values from an earlier
  // reading must go first.
  helper_.Clear();
  helper_.DecimalSep = OptionText(*decimalSep_);
  helper_.GroupSep = GroupSeparatorText();
  helper_.IntegerDigits = integerDigits_->value();
  const int decimals = decimals_->value();
  // The sign is split again: -3 gives 0 fixed and 3 optional decimals.
  helper_.FixedDecimals = decimals >= 0 ? decimals : 0;
  helper_.OptionalDecimals = decimals < 0 ? -decimals : 0;
  helper_.IntegerOnly = display_->currentIndex() == 1;
  helper_.FractionalOnly = display_->currentIndex() == 2;
  helper_.Zero = OptionText(*zero_);
  if (outputMode_->currentIndex() == 1) helper_.OutputMode = QStringLiteral("alphabetic");
  if (outputMode_->currentIndex() == 2) {
    helper_.OutputMode = QStringLiteral("words");
    helper_.Language = InterfaceLanguageCode();
  }
  helper_.FormatStr = buildFormat ? helper_.BuildNumberFormatStr() : numberCode_->text().trimmed();
}

// Turns the visible page into argument text and parses it into the call. It also leaves the
// resulting code in helper_.FormatStr, which NumberControlChanged then displays.
void TDisplayFormatEditor::WriteOptions(TFormulaFunc& call, bool buildFormat) {
  QString arguments;
  if (IsDatePage()) {
    helper_.Clear();
    helper_.FormatStr = dateCode_->text().trimmed();
    // An empty date code falls back to the helper's date format.
    if (helper_.FormatStr.isEmpty()) helper_.FormatStr = helper_.DateFormat;
    QString quoted = helper_.FormatStr;
    // Backslashes are doubled before quotes are escaped; in the other order the backslash added
    // for a quote would itself be doubled and the quote would end the string early.
    quoted.replace(u'\\', QLatin1String("\\\\")).replace(u'"', QLatin1String("\\\""));
    arguments = u'"' + quoted + u'"';
  } else {
    ReadNumberControls(buildFormat);
    arguments = helper_.GetParamsStr();
  }
  const QString error = call.ParseArgs(arguments, true, true);
  if (!error.isEmpty()) AddToLog(QStringLiteral("Display format error. ") + error, lmtError);
}

// Handles a change in any number control. A preset first overwrites the detailed controls, and
// then the code is rebuilt from them, so the code always follows the controls here.
void TDisplayFormatEditor::NumberControlChanged() {
  if (filling_ || !working_) return;
  // Setting the preset's values changes up to seven controls; the flag stops each of them from
  // starting this method again.
  filling_ = true;
  const int preset = preset_->currentIndex();
  if (preset != fpCustom) {
    for (QComboBox* box : {decimalSep_, groupSep_, zero_, outputMode_}) box->setCurrentIndex(0);
    // One row per preset in item order, without Custom, which is why the index is used only after
    // that check. The first row shows the full value with 1 leading digit and up to 6 optional
    // decimals.
    const struct {
      int display, leading, decimals;
    } kPresets[] = {{0, 1, -6}, {1, 1, 0}, {2, 0, 2}, {0, 1, 2}};
    display_->setCurrentIndex(kPresets[preset].display);
    integerDigits_->setValue(kPresets[preset].leading);
    decimals_->setValue(kPresets[preset].decimals);
  }
  custom_->setVisible(preset == fpCustom);
  WriteOptions(*working_, true);
  numberCode_->setText(helper_.FormatStr);
  filling_ = false;
  RefreshPreview();
}

// The opposite direction to NumberControlChanged: the typed code is parsed and the controls follow
// it.
void TDisplayFormatEditor::NumberCodeTyped() {
  if (filling_ || !working_) return;
  helper_.FormatStr = numberCode_->text().trimmed();
  helper_.ParseNumberFormatStr();
  // FillControls replaces the box with the trimmed code, so the raw text is put back; otherwise a
  // space typed at the end would vanish at once.
  const QString typed = numberCode_->text();
  FillControls();
  numberCode_->setText(typed);
  WriteOptions(*working_, false);
  // Selecting Custom would otherwise run NumberControlChanged, which rebuilds the code and
  // overwrites what was typed. Custom is chosen even when the code equals a preset.
  filling_ = true;
  preset_->setCurrentIndex(fpCustom);
  custom_->setVisible(true);
  filling_ = false;
  RefreshPreview();
}

// The list selection is updated before the filling_ check, so the row also follows a code set by
// FillControls. Only the writing and the preview are skipped then.
void TDisplayFormatEditor::DateCodeTyped() {
  const QString code = dateCode_->text().trimmed();
  const QSignalBlocker block(dateFormats_);
  dateFormats_->clearSelection();
  dateFormats_->setCurrentRow(-1);
  // Letter case is ignored and the first match wins; a code not in the list leaves no row
  // selected.
  for (int row = 0; row < dateFormats_->count(); ++row)
    if (dateFormats_->item(row)->data(Qt::UserRole).toString().compare(code, Qt::CaseInsensitive) ==
        0) {
      dateFormats_->setCurrentRow(row);
      break;
    }
  if (filling_ || !working_) return;
  WriteOptions(*working_, false);
  RefreshPreview();
}

// Each page keeps its own code text. The page now showing supplies the format, or its default when
// the box is empty, and the working copy is rewritten to match.
void TDisplayFormatEditor::PageChanged() {
  if (filling_ || !working_) return;
  filling_ = true;
  const QString code = IsDatePage() ? dateCode_->text().trimmed() : numberCode_->text().trimmed();
  helper_.SetFormatStr(code.isEmpty()
                           ? (IsDatePage() ? helper_.DateFormat : helper_.GetDefaultNumberFormat())
                           : code);
  FillControls();
  filling_ = false;
  WriteOptions(*working_, false);
  RefreshPreview();
}

// Shows the working copy's result for the sample of the current page. The options must have been
// written beforehand, since the controls are not read here.
void TDisplayFormatEditor::RefreshPreview() {
  if (!working_) return;
  if (IsDatePage())
    dateOut_->setText(
        EvaluateFormat(*working_, QDateTime(exampleDate_->date(), exampleTime_->time()), ptDate));
  else
    numberOut_->setText(EvaluateFormat(*working_, exampleNumber_->value(), ptFloat));
}

// Writes the visible page's options straight into the caller's call instead of copying the working
// one, whose Value holds preview results. Before the first Load it does nothing.
void TDisplayFormatEditor::WriteTo(TFormulaFunc& call) {
  if (!working_) return;
  WriteOptions(call, false);
}

}  // namespace kp
