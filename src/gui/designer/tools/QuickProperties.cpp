/*
 * Shows the text, colour and border settings of the first selected element in a small panel and
 * applies a change made there to the whole selection. A change runs through StoreFormat, which
 * copies the controls into the shared TToolbarFormat, and then ApplyToSelectedElements, which
 * calls ApplyTo with one operation code. The other way, a timer calls Refresh, which compares the
 * selection with what was last shown and calls ShowSelectionFormat if it differs. fShowing and
 * signal blockers keep the boxes from answering this second path with the first. The style and
 * alignment buttons are window actions found again by their names.
 */
#include "gui/designer/tools/QuickProperties.h"

#include "foundation/Conversions.h"
#include "foundation/Exceptions.h"
#include "foundation/Fonts.h"
#include "foundation/LogSaver.h"
#include "gui/designer/commands/CommandIcons.h"
#include "gui/designer/commands/ElementInsertCommands.h"
#include "gui/designer/commands/LabelBatch.h"
#include "gui/designer/commands/UserUnit.h"
#include "gui/designer/kinds/ElementKindsGui.h"
#include "gui/designer/tools/QuickColorButton.h"
#include "gui/designer/window/DesignerWindow.h"
#include "model/settings/AppSettings.h"
#include "render/VisualDesign.h"
#include "render/VisualLabel.h"
#include "render/VisualLabelElement.h"
#include "template/LabelElement.h"

#include <QAction>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QTimer>
#include <QToolBar>

#include <algorithm>
#include <cmath>

namespace kp {

namespace {

// ApplyTo compares the box's text with these constants and the format stores the text itself, so a
// format holding another wording matches no item.
const QString kAutoOff = QStringLiteral("Off");
const QString kAutoReduce = QStringLiteral("Reduce if needed");
const QString kAutoFit = QStringLiteral("Fit to the element");

const TUserSettings* User() {
  const TAppSettings* settings = AppSettings();
  return settings ? &settings->UserSettings : nullptr;
}

// The steps widen with the size: 1 to 12 by 1, 14 to 40 by 2, 48 to 72 by 8, then 88, 104 and so
// on up to 168. The list only suggests; other sizes can be typed.
QStringList FontSizeItems() {
  QStringList items;
  for (int size = 1; size <= 12; ++size) items << QString::number(size);
  for (int size = 14; size <= 40; size += 2) items << QString::number(size);
  for (int size = 48; size <= 72; size += 8) items << QString::number(size);
  for (int size = 88; size <= 168; size += 16) items << QString::number(size);
  return items;
}

// A box the user may type into, listing the items; the text typed is no new item.
QComboBox* NewEditableCombo(const QString& name, const QString& hint, const QStringList& items,
                            int minimumCharacters, QWidget* parent) {
  auto* box = new QComboBox(parent);
  box->setObjectName(name);
  box->setToolTip(hint);
  box->setEditable(true);
  box->setInsertPolicy(QComboBox::NoInsert);
  box->addItems(items);
  // The width follows this character count and not the longest item, so a long name among the
  // installed fonts doesn't stretch the panel.
  box->setMinimumContentsLength(minimumCharacters);
  box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  return box;
}

QDoubleSpinBox* NewSpin(const QString& name, const QString& hint, int decimals, QWidget* parent) {
  auto* spin = new QDoubleSpinBox(parent);
  spin->setObjectName(name);
  spin->setToolTip(hint);
  spin->setDecimals(decimals);
  spin->setRange(-10000, 10000);
  // Without keyboard tracking valueChanged waits for Enter or the loss of focus; otherwise typing
  // 12 would first apply 1 to the selected elements.
  spin->setKeyboardTracking(false);
  return spin;
}

// A box takes the element's value only when it differs by more than 0.002, so a value being
// typed is not reformatted.
void ShowValue(QDoubleSpinBox* box, double value) {
  if (std::abs(box->value() - value) > 0.002) box->setValue(value);
}

// A border or fill in the colour: "none" clears it (its stored colour stays), a clear one
// becomes solid, one that was there keeps its kind.
void FillOrClear(TLabelElement& element, TColor colour,
                 TElementBrushType (TLabelElement::*type)() const,
                 void (TLabelElement::*setType)(TElementBrushType),
                 void (TLabelElement::*setColour)(TColor)) {
  if (colour == clNone) {
    (element.*setType)(ebtClear);
    return;
  }
  // The kind is changed only from clear, so a new colour doesn't turn another kind into solid. The
  // member pointers let border and fill share this rule.
  if ((element.*type)() == ebtClear) (element.*setType)(ebtSolid);
  (element.*setColour)(colour);
}

struct TFormatCommand {
  const char* name;
  const char* caption;
  int shortcut;
};

// The rows stand in toolbar order. BuildFormatActions puts a separator after strikethrough and
// after justify, which splits styles, horizontal and vertical alignment, so a row moved across
// those two lands in another group.
const TFormatCommand kFormatCommands[] = {
    {"FormatBold", "Bold", static_cast<int>(Qt::CTRL) | Qt::Key_B},
    {"FormatItalic", "Italic", static_cast<int>(Qt::CTRL) | Qt::Key_I},
    {"FormatUnderline", "Underline", static_cast<int>(Qt::CTRL) | Qt::Key_U},
    {"FormatStrikethrough", "Strikethrough", 0},
    {"FormatAlignLeft", "Align left", 0},
    {"FormatCenter", "Align center", 0},
    {"FormatAlignRight", "Align right", 0},
    {"FormatAlignJustify", "Justify", 0},
    {"FormatAlignTop", "Align top", 0},
    {"FormatVCenter", "Align middle", 0},
    {"FormatAlignBottom", "Align bottom", 0},
};

}  // namespace

// A comma counts as the decimal sign and the size is rounded to hundredths: "8,256" becomes 8.256,
// then 826 / 100 = 8.26. Zero and below give 1, and so does 0.004, which rounds to 0.
float FontSizeFromText(const QString& text) {
  QString value = text.trimmed();
  value.replace(u',', u'.');
  const double size = std::round(StrToFloatLenient(value) * 100) / 100;
  return size <= 0 ? 1.0F : static_cast<float>(size);
}

TQuickProperties::TQuickProperties(IDesignerWindow& window, TToolbarFormat* format, QWidget* parent)
    : QWidget(parent), fWindow(window), fFormat(format) {
  setObjectName(QStringLiteral("QuickProperties"));
  auto* grid = new QGridLayout(this);
  grid->setContentsMargins(6, 6, 6, 6);
  grid->setHorizontalSpacing(6);
  grid->setVerticalSpacing(4);
  auto* title = new QLabel(QStringLiteral("Quick properties"), this);
  QFont bold = title->font();
  bold.setBold(true);
  title->setFont(bold);
  grid->addWidget(title, 0, 0, 1, 4);

  cbxFontName = NewEditableCombo(QStringLiteral("cbxFontName"), QStringLiteral("Font"),
                                 GetInstalledFontNames(), 12, this);
  grid->addWidget(cbxFontName, 1, 0, 1, 3);
  cbxFontSize = NewEditableCombo(QStringLiteral("cbxFontSize"), QStringLiteral("Font size"),
                                 FontSizeItems(), 4, this);
  grid->addWidget(cbxFontSize, 1, 3);

  grid->addWidget(new QLabel(QStringLiteral("Auto font size:"), this), 2, 0, 1, 2);
  cboxFontAutoSize = new QComboBox(this);
  cboxFontAutoSize->setObjectName(QStringLiteral("cboxFontAutoSize"));
  cboxFontAutoSize->setToolTip(QStringLiteral("Automatic font size"));
  cboxFontAutoSize->addItems({kAutoOff, kAutoReduce, kAutoFit});
  grid->addWidget(cboxFontAutoSize, 2, 2, 1, 2);

  // The third argument withholds "No color" from the font: ApplyTo passes its colour on as it is,
  // while clNone for border and background means clear in FillOrClear.
  colorbtnFontColor1 = new TQuickColorButton(QStringLiteral("colorbtnFontColor1"),
                                             QStringLiteral("Font color"), false, this);
  colorbtnBorderColor1 = new TQuickColorButton(QStringLiteral("colorbtnBorderColor1"),
                                               QStringLiteral("Border color"), true, this);
  colorbtnBrushColor1 = new TQuickColorButton(QStringLiteral("colorbtnBrushColor1"),
                                              QStringLiteral("Background color"), true, this);
  colorbtnFontColor1->SetColor(0);
  colorbtnBorderColor1->SetColor(0);
  colorbtnBrushColor1->SetColor(clNone);
  auto* colours = new QHBoxLayout;
  colours->addWidget(new QLabel(QStringLiteral("Colors:"), this));
  colours->addWidget(colorbtnFontColor1);
  colours->addWidget(colorbtnBorderColor1);
  colours->addWidget(colorbtnBrushColor1);
  colours->addStretch(1);
  grid->addLayout(colours, 3, 0, 1, 4);

  acttoolbarEdit = new QToolBar(this);
  acttoolbarEdit->setObjectName(QStringLiteral("acttoolbarEdit"));
  acttoolbarEdit->setToolButtonStyle(Qt::ToolButtonIconOnly);
  acttoolbarEdit->setIconSize(QSize(18, 18));
  grid->addWidget(acttoolbarEdit, 4, 0, 1, 4);

  sedTextTopMargin =
      NewSpin(QStringLiteral("sedTextTopMargin"), QStringLiteral("Top text margin"), 1, this);
  sedTextTopMargin->setSuffix(QStringLiteral(" %"));
  sedTextCharSpacing =
      NewSpin(QStringLiteral("sedTextCharSpacing"), QStringLiteral("Character spacing"), 1, this);
  sedBorderWidth =
      NewSpin(QStringLiteral("sedBorderWidth"), QStringLiteral("Border thickness"), 2, this);
  sedBorderWidth->setMinimum(0);
  grid->addWidget(new QLabel(QStringLiteral("Top margin:"), this), 5, 0, 1, 2);
  grid->addWidget(sedTextTopMargin, 5, 2, 1, 2);
  grid->addWidget(new QLabel(QStringLiteral("Spacing:"), this), 6, 0, 1, 2);
  grid->addWidget(sedTextCharSpacing, 6, 2, 1, 2);
  grid->addWidget(new QLabel(QStringLiteral("Border:"), this), 7, 0, 1, 2);
  grid->addWidget(sedBorderWidth, 7, 2, 1, 2);

  // The actions have to exist before StoreFormat below, which reads their checked states. The unit
  // is set before the boxes are connected, so it applies nothing to the selection.
  BuildFormatActions();
  ApplyUnitOfLength();

  // Makes the slot of one control, with its operation code captured by value. The format is stored
  // first, so it takes the change even with nothing selected.
  const auto apply = [this](int operation) {
    return [this, operation] {
      if (fShowing) return;
      StoreFormat();
      ApplyToSelectedElements(operation);
    };
  };
  connect(cbxFontName, &QComboBox::activated, this, apply(foFontName));
  connect(cbxFontName->lineEdit(), &QLineEdit::editingFinished, this, apply(foFontName));
  // Typing alone changes nothing: a click on an item, Enter or leaving the box does.
  connect(cbxFontSize, &QComboBox::activated, this, apply(foFontSize));
  connect(cbxFontSize->lineEdit(), &QLineEdit::editingFinished, this, apply(foFontSize));
  connect(cboxFontAutoSize, &QComboBox::currentIndexChanged, this, apply(foFontAutoSize));
  colorbtnFontColor1->OnColorChosen = apply(foFontColor);
  colorbtnBorderColor1->OnColorChosen = apply(foBorderColor);
  colorbtnBrushColor1->OnColorChosen = apply(foBrushColor);
  connect(sedBorderWidth, &QDoubleSpinBox::valueChanged, this, apply(foBorderWidth));
  connect(sedTextTopMargin, &QDoubleSpinBox::valueChanged, this, apply(foTextTopMargin));
  connect(sedTextCharSpacing, &QDoubleSpinBox::valueChanged, this, apply(foTextCharSpacing));

  if (fFormat) {
    // setCurrentText below may run the auto size slot, whose StoreFormat overwrites the whole
    // format from the controls. Name and size must be in their boxes before that, or the stored
    // ones would be lost. An unknown auto size text leaves the box at its first item.
    cbxFontName->setEditText(fFormat->FontName.isEmpty() ? ProgramFontFamily() : fFormat->FontName);
    cbxFontSize->setEditText(fFormat->FontSize);
    cboxFontAutoSize->setCurrentText(fFormat->FontAutoSize);
  }
  // Only name, size and auto size were read from the format; the rest of it now takes the
  // controls' starting values, such as the centred alignment set in BuildFormatActions.
  StoreFormat();
  // The panel learns of a new selection by asking every 150 ms; Refresh returns early when nothing
  // changed.
  auto* timer = new QTimer(this);
  timer->setInterval(150);
  connect(timer, &QTimer::timeout, this, &TQuickProperties::Refresh);
  timer->start();
}

void TQuickProperties::BuildFormatActions() {
  for (const TFormatCommand& command : kFormatCommands) {
    const QString name = QString::fromLatin1(command.name);
    QAction* action = fWindow.AddAction(name, QString::fromLatin1(command.caption),
                                        QKeySequence(command.shortcut), true);
    action->setCheckable(true);
    action->setIcon(CommandIcon(name));
    action->setToolTip(QString::fromLatin1(command.caption));
    action->setProperty("kpCategory", QStringLiteral("Format"));
    acttoolbarEdit->addAction(action);
    if (name == QLatin1String("FormatStrikethrough") || name == QLatin1String("FormatAlignJustify"))
      acttoolbarEdit->addSeparator();
  }
  ToggleStyle("FormatBold", foAddBold, foRemoveBold);
  ToggleStyle("FormatItalic", foAddItalic, foRemoveItalic);
  ToggleStyle("FormatUnderline", foAddUnderline, foRemoveUnderline);
  ToggleStyle("FormatStrikethrough", foAddStrikeOut, foRemoveStrikeOut);
  for (const char* name :
       {"FormatAlignLeft", "FormatCenter", "FormatAlignRight", "FormatAlignJustify",
        "FormatAlignTop", "FormatVCenter", "FormatAlignBottom"})
    PickAlignment(name);
  SetChecked("FormatCenter", true);
  SetChecked("FormatVCenter", true);
}

QAction* TQuickProperties::Action(const QString& name) const { return fWindow.Action(name); }

void TQuickProperties::SetChecked(const char* name, bool checked) {
  if (QAction* action = Action(QString::fromLatin1(name))) action->setChecked(checked);
}

bool TQuickProperties::IsChecked(const char* name) const {
  const QAction* action = Action(QString::fromLatin1(name));
  return action && action->isChecked();
}

// The lambda keeps the bare pointer, so name must outlive the handler, as the string literals
// passed here do. The state must already be switched when the handler runs: bold just turned on
// sends foAddBold.
void TQuickProperties::ToggleStyle(const char* name, int add, int remove) {
  fWindow.SetActionHandler(QString::fromLatin1(name), [this, name, add, remove] {
    StoreFormat();
    ApplyToSelectedElements(IsChecked(name) ? add : remove);
  });
}

void TQuickProperties::PickAlignment(const char* name) {
  const QString command = QString::fromLatin1(name);
  fWindow.SetActionHandler(command, [this, command] {
    static const char* const horizontal[] = {"FormatAlignLeft", "FormatCenter", "FormatAlignRight",
                                             "FormatAlignJustify"};
    static const char* const vertical[] = {"FormatAlignTop", "FormatVCenter", "FormatAlignBottom"};
    int operation = 0;
    const auto pick = [this, &command](const auto& group) {
      bool inGroup = false;
      for (const char* other : group) inGroup = inGroup || command == QLatin1String(other);
      if (!inGroup) return false;
      // A click on the button already checked would uncheck it; setting the whole group again, the
      // clicked one included, keeps exactly one member on.
      for (const char* other : group) SetChecked(other, command == QLatin1String(other));
      return true;
    };
    if (pick(horizontal)) {
      if (command == QLatin1String("FormatAlignLeft")) operation = foAlignLeft;
      if (command == QLatin1String("FormatCenter")) operation = foAlignCenter;
      if (command == QLatin1String("FormatAlignRight")) operation = foAlignRight;
      if (command == QLatin1String("FormatAlignJustify")) operation = foJustify;
    } else if (pick(vertical)) {
      if (command == QLatin1String("FormatAlignTop")) operation = foAlignTop;
      if (command == QLatin1String("FormatVCenter")) operation = foAlignMiddle;
      if (command == QLatin1String("FormatAlignBottom")) operation = foAlignBottom;
    }
    StoreFormat();
    ApplyToSelectedElements(operation);
  });
}

// Writes only what the operation covers, so a mixed selection keeps its other differences: a new
// font size leaves each element its own font name. An unknown operation does nothing.
void TQuickProperties::ApplyTo(TLabelElement& element, int operation) const {
  const auto style = [&element](TFontStyle bit, bool on) {
    // Starts from the element's own flags so that only one bit changes: making an italic element
    // bold leaves it bold and italic.
    TFontStyles styles = element.FontStyle();
    styles.setFlag(bit, on);
    element.SetFontStyle(styles);
  };
  const auto horizontal = [&element](TAlignment alignment) {
    // Justify is a flag of its own beside the alignment; unless it is cleared, the element stays
    // justified. foJustify in turn leaves the alignment value alone.
    element.SetIsTextAlignmentJustify(false);
    element.SetTextAlignment(alignment);
  };
  switch (operation) {
    case foFontName:
      element.SetFontName(cbxFontName->currentText().trimmed());
      break;
    case foFontSize:
      element.SetFontSize(FontSizeFromText(cbxFontSize->currentText()));
      break;
    case foAddBold:
    case foRemoveBold:
      style(fsBold, operation == foAddBold);
      break;
    case foAddItalic:
    case foRemoveItalic:
      style(fsItalic, operation == foAddItalic);
      break;
    case foAddUnderline:
    case foRemoveUnderline:
      style(fsUnderline, operation == foAddUnderline);
      break;
    case foAddStrikeOut:
    case foRemoveStrikeOut:
      style(fsStrikeOut, operation == foAddStrikeOut);
      break;
    case foAlignLeft:
      horizontal(taLeftJustify);
      break;
    case foAlignCenter:
      horizontal(taCenter);
      break;
    case foAlignRight:
      horizontal(taRightJustify);
      break;
    case foJustify:
      element.SetIsTextAlignmentJustify(true);
      break;
    case foAlignTop:
      element.SetTextVerticalAlignment(taAlignTop);
      break;
    case foAlignMiddle:
      element.SetTextVerticalAlignment(taVerticalCenter);
      break;
    case foAlignBottom:
      element.SetTextVerticalAlignment(taAlignBottom);
      break;
    case foFontColor:
      element.SetFontColor1(colorbtnFontColor1->Color());
      break;
    case foBorderColor:
      FillOrClear(element, colorbtnBorderColor1->Color(), &TLabelElement::BorderType,
                  &TLabelElement::SetBorderType, &TLabelElement::SetBorderColor1);
      break;
    case foBrushColor:
      FillOrClear(element, colorbtnBrushColor1->Color(), &TLabelElement::BrushType,
                  &TLabelElement::SetBrushType, &TLabelElement::SetBrushColor1);
      break;
    case foBorderWidth:
      // The box holds the user's unit, the element its own: with a factor of 0.5 a typed 2 is
      // stored as 4, and ShowSelectionFormat multiplies it back to 2. The factor must not be 0.
      element.SetBorderWidth(static_cast<float>(sedBorderWidth->value() / UserUnitFactor()));
      break;
    case foFontAutoSize:
      if (cboxFontAutoSize->currentText() == kAutoOff) {
        element.SetFontAutoSize(false);
      } else {
        element.SetFontAutoSize(true);
        element.SetFontAutoSizeType(cboxFontAutoSize->currentText() == kAutoFit ? 1 : 0);
      }
      // Automatic font size and fitting to the text size exclude each other here; "Off" leaves
      // both the fit flag and the auto size type alone.
      if (element.FontAutoSize()) element.SetFitToTextSize(false);
      break;
    case foTextTopMargin: {
      TRectF margins = element.TextMargins();
      // The margins are read whole and written back so that the other sides survive.
      margins.Top = static_cast<float>(sedTextTopMargin->value());
      element.SetTextMargins(margins);
      break;
    }
    case foTextCharSpacing:
      element.SetTextCharSpacing(static_cast<float>(sedTextCharSpacing->value()));
      break;
    default:
      break;
  }
}

void TQuickProperties::ApplyToSelectedElements(int operation) {
  TVisualLabel* label = fWindow.CurrentLabel();
  TVisualDesign* design = fWindow.CurrentDesign();
  if (!label || !design || operation == 0) return;
  const std::vector<TVisualLabelElement*> selected = design->SelectedElements();
  if (selected.empty()) return;
  TLabelBatch batch(label, fWindow.Surface());
  try {
    // An exception ends the loop: elements already handled keep the change, the later ones don't
    // get it, and the error goes to the log, not to the caller.
    for (TVisualLabelElement* visual : selected)
      if (visual->Source()) ApplyTo(*visual->Source(), operation);
  } catch (...) {
    AddToLog(QStringLiteral("ApplyToSelectedElements error. ") + CurrentExceptionMessage(),
             lmtError);
  }
}

void TQuickProperties::StoreFormat() {
  if (!fFormat) return;
  TToolbarFormat& f = *fFormat;
  f.FontName = cbxFontName->currentText().trimmed();
  f.FontSize = cbxFontSize->currentText();
  f.FontAutoSize = cboxFontAutoSize->currentText();
  f.FontColor = colorbtnFontColor1->Color();
  f.BorderColor = colorbtnBorderColor1->Color();
  f.BrushColor = colorbtnBrushColor1->Color();
  f.BorderWidth = sedBorderWidth->value();
  f.TextTopMargin = static_cast<float>(sedTextTopMargin->value());
  TFontStyles styles;
  styles.setFlag(fsBold, IsChecked("FormatBold"));
  styles.setFlag(fsItalic, IsChecked("FormatItalic"));
  styles.setFlag(fsUnderline, IsChecked("FormatUnderline"));
  styles.setFlag(fsStrikeOut, IsChecked("FormatStrikethrough"));
  f.FontStyle = styles;
  // With justify checked neither left nor right is, so the alignment is stored as taCenter beside
  // Justify = true.
  f.TextAlignment = IsChecked("FormatAlignLeft")    ? taLeftJustify
                    : IsChecked("FormatAlignRight") ? taRightJustify
                                                    : taCenter;
  f.Justify = IsChecked("FormatAlignJustify");
  f.TextVerticalAlignment = IsChecked("FormatAlignTop")      ? taAlignTop
                            : IsChecked("FormatAlignBottom") ? taAlignBottom
                                                             : taVerticalCenter;
}

void TQuickProperties::ShowSelectionFormat() {
  const TVisualDesign* design = fWindow.CurrentLabel() ? fWindow.CurrentDesign() : nullptr;
  if (!design || design->SelectedElements().empty()) return;
  // Only the first element is shown, yet a later change goes to the whole selection. The early
  // returns come before fShowing is set, so they can't leave it on.
  const TLabelElement* element = design->SelectedElements().front()->Source();
  if (!element) return;
  fShowing = true;
  {
    // The blockers stop valueChanged and currentIndexChanged, which the setters below would emit
    // and which would write the shown values back to the selection.
    const QSignalBlocker b1(cbxFontName);
    const QSignalBlocker b2(cbxFontSize);
    const QSignalBlocker b3(cboxFontAutoSize);
    const QSignalBlocker b4(sedBorderWidth);
    const QSignalBlocker b5(sedTextTopMargin);
    const QSignalBlocker b6(sedTextCharSpacing);
    cbxFontName->setEditText(element->FontName());
    QLineEdit* sizeEdit = cbxFontSize->lineEdit();
    const int caret = sizeEdit->cursorPosition();
    // Rounds to hundredths like FontSizeFromText: a float 8.26, read as about 8.2600002, shows
    // "8.26", and 12 shows "12" without zeros.
    cbxFontSize->setEditText(
        QString::number(std::round(element->FontSize() * 100.0) / 100.0, 'g', 10));
    // Setting the text moves the caret to its end, which would disturb typing. It goes back where
    // it was, at most to the new end: caret 4 in "12.5" becomes 2 in "12".
    if (caret > 1) sizeEdit->setCursorPosition(std::min(caret, int(sizeEdit->text().size())));
    // The numbers are the positions given to addItems: 0 off, 1 reduce, 2 fit. A new item order
    // has to be followed here.
    cboxFontAutoSize->setCurrentIndex(
        !element->FontAutoSize() ? 0 : (element->FontAutoSizeType() == 1 ? 2 : 1));
    ShowValue(sedBorderWidth, element->BorderWidth() * UserUnitFactor());
    ShowValue(sedTextTopMargin, element->TextMargins().Top);
    ShowValue(sedTextCharSpacing, element->TextCharSpacing());
  }
  colorbtnFontColor1->SetColor(element->FontColor1());
  // The reverse of FillOrClear: a clear border or fill shows as no colour, whatever colour the
  // element still stores.
  colorbtnBorderColor1->SetColor(element->BorderType() == ebtClear ? clNone
                                                                   : element->BorderColor1());
  colorbtnBrushColor1->SetColor(element->BrushType() == ebtClear ? clNone : element->BrushColor1());
  const TFontStyles styles = element->FontStyle();
  SetChecked("FormatBold", styles.testFlag(fsBold));
  SetChecked("FormatItalic", styles.testFlag(fsItalic));
  SetChecked("FormatUnderline", styles.testFlag(fsUnderline));
  SetChecked("FormatStrikethrough", styles.testFlag(fsStrikeOut));
  // A justified element checks none of the other three horizontal buttons, whatever alignment it
  // still stores.
  const bool justify = element->IsTextAlignmentJustify();
  SetChecked("FormatAlignLeft", !justify && element->TextAlignment() == taLeftJustify);
  SetChecked("FormatCenter", !justify && element->TextAlignment() == taCenter);
  SetChecked("FormatAlignRight", !justify && element->TextAlignment() == taRightJustify);
  SetChecked("FormatAlignJustify", justify);
  SetChecked("FormatAlignTop", element->TextVerticalAlignment() == taAlignTop);
  SetChecked("FormatVCenter", element->TextVerticalAlignment() == taVerticalCenter);
  SetChecked("FormatAlignBottom", element->TextVerticalAlignment() == taAlignBottom);
  // The format takes over the look of the element shown, so it follows the selection as well as
  // the user's own changes.
  StoreFormat();
  fShowing = false;
}

void TQuickProperties::Refresh() {
  const TVisualLabel* label = fWindow.CurrentLabel();
  const TVisualDesign* design = label ? fWindow.CurrentDesign() : nullptr;
  const bool enabled = design && fWindow.IsEditMode();
  setEnabled(enabled);
  // Forgetting the element makes a later selection of the same one count as new. The test of
  // enabled comes first because design may be null.
  if (!enabled || design->SelectedElements().empty()) {
    fShownElement = nullptr;
    return;
  }
  const void* first = design->SelectedElements().front();
  const double modified = label->ModifiedDate();
  const std::size_t count = design->SelectedElements().size();
  // First element, modification date and number selected together decide whether to show again;
  // the address is only compared. While all three stay equal the boxes aren't rewritten, so
  // half-typed text survives.
  if (first == fShownElement && modified == fShownModified && count == fShownCount) return;
  fShownElement = first;
  fShownModified = modified;
  fShownCount = count;
  ShowSelectionFormat();
}

void TQuickProperties::ShowFormatColors() {
  if (!fFormat) return;
  colorbtnFontColor1->SetColor(fFormat->FontColor);
  colorbtnBorderColor1->SetColor(fFormat->BorderColor);
  colorbtnBrushColor1->SetColor(fFormat->BrushColor);
}

void TQuickProperties::ApplyUnitOfLength() {
  const TUserSettings* user = User();
  if (!user) return;
  // Changing the decimals can round the value and emit valueChanged, which would write the rounded
  // width to the selected elements.
  const QSignalBlocker blocker(sedBorderWidth);
  const TUnitOfLengthClass& unit = user->UnitOfLengthClass;
  // The decimals of the unit's display format ("0.00 mm"), else the unit's own.
  const QString format = unit.DisplayFormat.section(u' ', 0, 0);
  // "0.00 mm" gives "0.00": length 4, point at 1, so 4 - 1 - 1 = 2 decimals. Without a point the
  // unit's own number is used, held to 0..6.
  const qsizetype point = format.indexOf(u'.');
  sedBorderWidth->setDecimals(point >= 0 ? static_cast<int>(format.size() - point - 1)
                                         : std::clamp<int>(unit.Decimal, 0, 6));
  sedBorderWidth->setSingleStep(unit.Increment / 10.0);
  sedBorderWidth->setSuffix(u' ' + unit.EnglishName());
  // Makes the next Refresh show the selected element's width again, converted with the factor then
  // in force.
  fShownElement = nullptr;
}

}  // namespace kp
