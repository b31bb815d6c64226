/*
 * Edits how an element's text looks and is laid out, on two inner tabs built by BuildFontPage and
 * BuildLayoutPage. LoadFrom fills the widgets from the element and ApplyTo writes them back; both
 * translate list positions to model values, so the order of entries in each list is part of their
 * contract. The state loaded for autosize and fit-to-text is kept in fAutoSizeLoaded and
 * fFitLoaded, because ApplyTo needs it to see which was just switched on. UpdateControls only
 * shows or hides fields that depend on a choice.
 */
#include "gui/designer/propertypages/TextStylePage.h"

#include "foundation/Fonts.h"
#include "model/settings/UnitOfLength.h"
#include "gui/designer/propertydialog/ElementProperties.h"
#include "gui/designer/propertydialog/LengthSpinEdit.h"
#include "gui/designer/propertypages/ColorSwatch.h"
#include "render/VisualLabelElement.h"
#include "template/LabelElement.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace kp {

namespace {

// The inner page last chosen, for the whole program run.
int lastInnerPage = 0;

// Object names of widgets this page does not create but looks up in the dialog with findChild.
// They must match the names set there, or the lookup returns null and the step that uses it is
// skipped.
constexpr char kFitToTextBoxName[] = "chboxFitToTextSize";
constexpr char kTextEditorName[] = "TextEditor";
const QString kIconFontName = QStringLiteral("FontAwesome");

// Whole sizes show without decimals; a size with a fraction (read from a file) shows it, and
// the write drops it.
class TFontSizeSpinBox : public QDoubleSpinBox {
 public:
  // Two decimals let a loaded 12.5 stay visible; with none, the box would round it on load.
  explicit TFontSizeSpinBox(QWidget* parent) : QDoubleSpinBox(parent) {
    setDecimals(2);
    setRange(0, 10000);
    setSingleStep(1);
  }
  // The shortest form drops trailing zeros: 12.00 shows as 12 and 12.50 as 12.5, with the decimal
  // sign of the locale.
  QString textFromValue(double value) const override {
    return locale().toString(value, 'f', QLocale::FloatingPointShortest);
  }
};

// Connects no signal; the caller has to watch the box, as BuildLayoutPage does for its four in one
// loop.
QDoubleSpinBox* NewDoubleBox(QWidget* parent, const char* name, double minimum, double maximum,
                             int decimals, double step) {
  auto* box = new QDoubleSpinBox(parent);
  box->setObjectName(QLatin1String(name));
  box->setRange(minimum, maximum);
  box->setDecimals(decimals);
  box->setSingleStep(step);
  return box;
}

QToolButton* NewStyleButton(QWidget* parent, const char* name, const QString& text,
                            const QString& hint) {
  auto* button = new QToolButton(parent);
  button->setObjectName(QLatin1String(name));
  button->setText(text);
  button->setToolTip(hint);
  button->setCheckable(true);
  button->setMinimumWidth(28);
  // Starts from the button's own font and changes one attribute, picked by the letter, so each
  // button previews its style. Another text would leave the font as it is.
  QFont font = button->font();
  if (text == u'B') font.setBold(true);
  if (text == u'I') font.setItalic(true);
  if (text == u'U') font.setUnderline(true);
  if (text == u'S') font.setStrikeOut(true);
  button->setFont(font);
  return button;
}

QCheckBox* NewCheckBox(QWidget* parent, const char* name, const QString& text) {
  auto* box = new QCheckBox(text, parent);
  box->setObjectName(QLatin1String(name));
  return box;
}

// Cuts towards zero: 2.7 gives 2 and -2.7 gives -2. Infinity and NaN give 0, and the clamp comes
// before the cast because converting a double outside the range of int is undefined.
int Truncated(float value) {
  if (!std::isfinite(value)) return 0;
  return static_cast<int>(std::clamp(std::trunc(static_cast<double>(value)), -1e9, 1e9));
}

}  // namespace

TTextStylePage::TTextStylePage(TElementProperties* dialog, QWidget* parent)
    : TPropertyPageBase(dialog, parent) {
  fInnerPages = new QTabWidget(this);
  fInnerPages->setObjectName(QStringLiteral("pctrlText"));
  QWidget* font = BuildFontPage();
  font->setObjectName(QStringLiteral("tsFont"));
  fInnerPages->addTab(font, QStringLiteral("Font"));
  QWidget* layoutPage = BuildLayoutPage();
  layoutPage->setObjectName(QStringLiteral("tsTextLayout"));
  fInnerPages->addTab(layoutPage, QStringLiteral("Layout"));
  // The remembered index is checked against the tab count, and one that is too high opens the
  // first tab.
  fInnerPages->setCurrentIndex(lastInnerPage < fInnerPages->count() ? lastInnerPage : 0);
  // Connected after the tabs are added, since adding the first tab already emits currentChanged
  // with 0 and would overwrite the remembered page.
  connect(fInnerPages, &QTabWidget::currentChanged, this, [](int index) { lastInnerPage = index; });
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(fInnerPages);
}

// Widgets are created as children of the whole page and move to the tab's widget when the finished
// grid is added to its layout.
QWidget* TTextStylePage::BuildFontPage() {
  auto* page = new QWidget(this);

  fFontName = NewComboBox("cboxFontName", GetInstalledFontNames());
  // Editable, so a font that is not installed can still be shown and typed. NoInsert keeps typed
  // names out of the list.
  fFontName->setEditable(true);
  fFontName->setInsertPolicy(QComboBox::NoInsert);
  // Covers both picking a name from the list and typing one.
  Watch(fFontName, &QComboBox::currentTextChanged);
  fFontSize = new TFontSizeSpinBox(this);
  fFontSize->setObjectName(QStringLiteral("sedFontSize"));
  Watch(fFontSize, &QDoubleSpinBox::valueChanged);
  fBold = NewStyleButton(this, "btnBold", QStringLiteral("B"), QStringLiteral("Bold"));
  fItalic = NewStyleButton(this, "btnItalic", QStringLiteral("I"), QStringLiteral("Italic"));
  fUnderline =
      NewStyleButton(this, "btnUnderline", QStringLiteral("U"), QStringLiteral("Underline"));
  fStrikethrough = NewStyleButton(this, "btnStrikethrough", QStringLiteral("S"),
                                  QStringLiteral("Strikethrough"));
  auto* fontRow = new QHBoxLayout;
  fontRow->addWidget(fFontName, 1);
  fontRow->addWidget(fFontSize);
  for (QToolButton* button : {fBold, fItalic, fUnderline, fStrikethrough}) {
    Watch(button, &QToolButton::toggled);
    fontRow->addWidget(button);
  }

  fFontColor1 = NewSwatch("shFontColor1");
  fFontColor2 = NewSwatch("shFontColor2");
  // Positions 0, 1 and 2 are mapped to solid, linear and radial by hand in LoadFrom and ApplyTo,
  // and UpdateControls tests them too. A new entry needs a change in all three.
  fTextBrushType =
      NewComboBox("cboxTextBrushType", {QStringLiteral("Solid"), QStringLiteral("Linear gradient"),
                                        QStringLiteral("Radial gradient")});
  // The three controls watched with true are the ones UpdateControls reads to decide what is
  // visible.
  Watch(fTextBrushType, &QComboBox::currentIndexChanged, true);
  auto* colorRow = new QHBoxLayout;
  colorRow->addWidget(fTextBrushType);
  colorRow->addWidget(fFontColor1);
  colorRow->addWidget(fFontColor2);
  colorRow->addStretch(1);
  fTextGradientAngle = NewSpinBox("sedTextGradientAngle", 0, 359, QStringLiteral(" °"));
  fTextGradientAngleLabel = NewLabel("lblTextGradientAngle", QStringLiteral("Gradient angle:"));
  fOpacity = NewSpinBox("udOpacity", 0, 100);

  fAutoFontSize = NewCheckBox(this, "chboxAutoFontSize", QStringLiteral("Autosize"));
  Watch(fAutoFontSize, &QCheckBox::toggled, true);
  // One box around the autosize fields lets UpdateControls hide them together.
  fAutoFontSizeGroup = new QGroupBox(this);
  fAutoFontSizeGroup->setObjectName(QStringLiteral("gboxAutoFontSize"));
  fAutoFontSizeType =
      NewComboBox("chboxAutoFontSizeType", {QStringLiteral("Reduce text if it does not fit"),
                                            QStringLiteral("Fit text to the element size")});
  Watch(fAutoFontSizeType, &QComboBox::currentIndexChanged, true);
  fAutoFontSizeMin = NewSpinBox("udAutoFontSize_MinSize", 1, 1000);
  {
    // The starting minimum of 4 is not a user's edit, so it is set with the box's signals blocked.
    // It equals the lowest maximum the next box accepts.
    const QSignalBlocker blocker(fAutoFontSizeMin);
    fAutoFontSizeMin->setValue(4);
  }
  fAutoFontSizeMax = NewSpinBox("udAutoFontSize_MaxSize", 4, 1000);
  fAutoFontSizeMaxLabel = NewLabel("lblAutoFontSize_MaxSize", QStringLiteral("Max. size:"));
  auto* autoGrid = new QGridLayout(fAutoFontSizeGroup);
  AddRow(autoGrid, NewLabel("lblAutoFontSizeType", QStringLiteral("Mode:")), fAutoFontSizeType);
  AddRow(autoGrid, NewLabel("lblAutoFontSize_MinSize", QStringLiteral("Min. size:")),
         fAutoFontSizeMin);
  AddRow(autoGrid, static_cast<QLabel*>(fAutoFontSizeMaxLabel), fAutoFontSizeMax);
  autoGrid->setColumnStretch(2, 1);
  fAutoFontSizeMin->setMinimumWidth(100);
  fAutoFontSizeMax->setMinimumWidth(100);

  auto* grid = new QGridLayout;
  // Read once before adding, because the label would raise the row count and put the field one row
  // lower. The field is a layout of several widgets, so it is added by hand.
  const int fontRowIndex = grid->rowCount();
  grid->addWidget(NewLabel("lblFontName", QStringLiteral("Font:")), fontRowIndex, 0);
  grid->addLayout(fontRow, fontRowIndex, 1);
  const int colorRowIndex = grid->rowCount();
  grid->addWidget(NewLabel("lblFontColor", QStringLiteral("Color:")), colorRowIndex, 0);
  grid->addLayout(colorRow, colorRowIndex, 1);
  AddRow(grid, static_cast<QLabel*>(fTextGradientAngleLabel), fTextGradientAngle);
  AddRow(grid, NewLabel("lblOpacity", QStringLiteral("Opacity (%):")), fOpacity);
  AddRow(grid, nullptr, fAutoFontSize);
  AddRow(grid, nullptr, fAutoFontSizeGroup);
  fAutoFontSizeGroup->setMaximumWidth(520);
  // The field column itself stretches here to give the font name room; the narrow fields are held
  // back by maximum widths.
  grid->setColumnStretch(1, 1);
  fTextGradientAngle->setMaximumWidth(120);
  fOpacity->setMaximumWidth(120);

  auto* layout = new QVBoxLayout(page);
  layout->addLayout(grid);
  layout->addStretch(1);
  return page;
}

QWidget* TTextStylePage::BuildLayoutPage() {
  auto* page = new QWidget(this);

  // Positions 0 to 3 are used as numbers in LoadFrom and ApplyTo. Justified has no alignment value
  // of its own but is a separate flag on the element.
  fAlignment = NewComboBox("cbAlignment", {QStringLiteral("Left"), QStringLiteral("Center"),
                                           QStringLiteral("Right"), QStringLiteral("Justified")});
  fVerticalAlignment = NewComboBox(
      "cbLayout", {QStringLiteral("Top"), QStringLiteral("Center"), QStringLiteral("Bottom")});
  for (QComboBox* box : {fAlignment, fVerticalAlignment})
    Watch(box, &QComboBox::currentIndexChanged);
  fLineSpacing = NewDoubleBox(this, "sedTextLineSpacing", 0, 100, 2, 0.05);
  fParagraphSpacing = NewDoubleBox(this, "sedTextParagraphSpacing", 0, 100, 2, 0.05);
  // Negative values are allowed, down to -1000. One decimal is kept, so a loaded 1.26 becomes 1.3.
  fCharSpacing = NewDoubleBox(this, "sedTextCharSpacing", -1000, 1000, 1, 0.1);
  fArcAngle = NewDoubleBox(this, "sedTextArcAngle", -360, 360, 1, 0.1);
  for (QDoubleSpinBox* box : {fLineSpacing, fParagraphSpacing, fCharSpacing, fArcAngle})
    Watch(box, &QDoubleSpinBox::valueChanged);
  fParagraphIndent = NewLengthBox("sedTextParagraphIndent");
  fFaceTextInward = NewCheckBox(this, "chbTextFaceTextInward", QStringLiteral("Face text inward"));
  fVerticalText = NewCheckBox(this, "chbVerticalText",
                              QStringLiteral("Vertical text (Chinese, Japanese, Korean)"));
  for (QCheckBox* box : {fFaceTextInward, fVerticalText}) Watch(box, &QCheckBox::toggled);
  fWrapCharacters = new QLineEdit(this);
  fWrapCharacters->setObjectName(QStringLiteral("edWrapCharacters"));
  // textChanged, unlike textEdited, also fires for setText, so using the Default link counts as a
  // change. LoadFrom sets the same text under fLoading.
  Watch(fWrapCharacters, &QLineEdit::textChanged);
  // The # target only makes the word clickable; a QLabel does not open links by itself unless told
  // to, and the handler below does the work.
  auto* defaultWrap = new QLabel(QStringLiteral("<a href=\"#\">Default</a>"), this);
  defaultWrap->setObjectName(QStringLiteral("btnDefWrapCharacters"));
  connect(defaultWrap, &QLabel::linkActivated, this,
          [this] { fWrapCharacters->setText(kDefaultWrapCharacters); });
  auto* wrapRow = new QHBoxLayout;
  wrapRow->addWidget(fWrapCharacters, 1);
  wrapRow->addWidget(defaultWrap);

  auto* grid = new QGridLayout;
  AddRow(grid, NewLabel("lblAlignment", QStringLiteral("Horizontal alignment:")), fAlignment);
  AddRow(grid, NewLabel("lblLayout", QStringLiteral("Vertical alignment:")), fVerticalAlignment);
  AddRow(grid, NewLabel("lblTextLineSpacing", QStringLiteral("Line spacing:")), fLineSpacing);
  AddRow(grid, NewLabel("lblTextParagraphSpacing", QStringLiteral("Paragraph spacing:")),
         fParagraphSpacing);
  AddRow(grid, NewLabel("lblTextParagraphIndent", QStringLiteral("First line indent:")),
         fParagraphIndent);
  AddRow(grid, NewLabel("lblTextCharSpacing", QStringLiteral("Character spacing:")), fCharSpacing);
  AddRow(grid, NewLabel("lblTextArcAngle", QStringLiteral("Arc angle:")), fArcAngle);
  AddRow(grid, nullptr, fFaceTextInward);
  AddRow(grid, nullptr, fVerticalText);
  const int wrapRowIndex = grid->rowCount();
  grid->addWidget(NewLabel("lblWrapCharacters", QStringLiteral("Wrap after these characters:")),
                  wrapRowIndex, 0);
  grid->addLayout(wrapRow, wrapRowIndex, 1);
  // The list type is spelled out because these widgets have different pointer types, from which a
  // braced list cannot be deduced.
  for (QWidget* narrow : std::initializer_list<QWidget*>{fAlignment, fVerticalAlignment,
                                                         fLineSpacing, fParagraphSpacing,
                                                         fParagraphIndent, fCharSpacing, fArcAngle})
    narrow->setMaximumWidth(220);

  // Whole numbers only, and they may be negative; LoadFrom cuts the element's fractions to fit.
  auto* margins = new QGroupBox(QStringLiteral("Margins (%)"), this);
  margins->setObjectName(QStringLiteral("gboxTextMargins"));
  auto* marginGrid = new QGridLayout(margins);
  fMarginLeft = NewSpinBox("udTextMargins_Left", -10000, 10000);
  fMarginTop = NewSpinBox("udTextMargins_Top", -10000, 10000);
  fMarginRight = NewSpinBox("udTextMargins_Right", -10000, 10000);
  fMarginBottom = NewSpinBox("udTextMargins_Bottom", -10000, 10000);
  marginGrid->addWidget(NewLabel("lblTextMargins_Left", QStringLiteral("Left:")), 0, 0);
  marginGrid->addWidget(fMarginLeft, 0, 1);
  marginGrid->addWidget(NewLabel("lblTextMargins_Top", QStringLiteral("Top:")), 0, 2);
  marginGrid->addWidget(fMarginTop, 0, 3);
  marginGrid->addWidget(NewLabel("lblTextMargins_Right", QStringLiteral("Right:")), 1, 0);
  marginGrid->addWidget(fMarginRight, 1, 1);
  marginGrid->addWidget(NewLabel("lblTextMargins_Bottom", QStringLiteral("Bottom:")), 1, 2);
  marginGrid->addWidget(fMarginBottom, 1, 3);
  marginGrid->setColumnStretch(4, 1);

  auto* layout = new QVBoxLayout(page);
  layout->addLayout(grid);
  layout->addWidget(margins);
  layout->addStretch(1);
  return page;
}

QString TTextStylePage::Caption() const { return QStringLiteral("Text properties"); }

// The box belongs to another page, so it is looked up on each call instead of being stored.
// Callers must expect null, both without a dialog and when the dialog has no such box.
QCheckBox* TTextStylePage::FitToTextBox() const {
  return Dialog() ? Dialog()->findChild<QCheckBox*>(QLatin1String(kFitToTextBoxName)) : nullptr;
}

void TTextStylePage::LoadFrom(const TVisualLabelElement& element) {
  const TLabelElement& e = *element.Source();
  // Most setters below emit change signals; the flag stays up until the last widget is filled.
  fLoading = true;

  fFontColor1->SetColor(e.FontColor1());
  fFontColor2->SetColor(e.FontColor2());
  switch (e.TextBrushType()) {
    case ebtGradientLinear:
      fTextBrushType->setCurrentIndex(1);
      break;
    case ebtGradientRadial:
      fTextBrushType->setCurrentIndex(2);
      break;
    // Brush types without an entry of their own show as solid.
    default:
      fTextBrushType->setCurrentIndex(0);
  }
  fTextGradientAngle->setValue(e.TextGradientAngle());
  // findText gives -1 for a font that is not in the list. Its name then goes into the edit field,
  // so ApplyTo gets it back through currentText and the element keeps its font.
  const int fontIndex = fFontName->findText(e.FontName());
  if (fontIndex >= 0)
    fFontName->setCurrentIndex(fontIndex);
  else
    fFontName->setEditText(e.FontName());
  fFontSize->setValue(e.FontSize());
  fBold->setChecked(e.FontStyle().testFlag(fsBold));
  fItalic->setChecked(e.FontStyle().testFlag(fsItalic));
  fUnderline->setChecked(e.FontStyle().testFlag(fsUnderline));
  fStrikethrough->setChecked(e.FontStyle().testFlag(fsStrikeOut));
  SetOpacity(fOpacity, e.TextOpacity());
  fAutoFontSize->setChecked(e.FontAutoSize());
  // Taken from the element rather than the check boxes. ApplyTo compares against these two to tell
  // an option just switched on from one that was already on.
  fAutoSizeLoaded = e.FontAutoSize();
  fFitLoaded = e.FitToTextSize();
  fAutoFontSizeMin->setValue(e.FontAutoSize_MinSize());
  fAutoFontSizeMax->setValue(e.FontAutoSize_MaxSize());
  fAutoFontSizeType->setCurrentIndex(e.FontAutoSizeType());

  // Icon characters of the icon font show only in that font.
  if (e.FontName() == kIconFontName && Dialog()) {
    if (auto* editor = Dialog()->findChild<QWidget*>(QLatin1String(kTextEditorName))) {
      QFont font = editor->font();
      font.setFamily(kIconFontName);
      editor->setFont(font);
    }
  }

  // The flag is tested first, since a justified element also has an ordinary alignment that would
  // otherwise be shown.
  if (e.IsTextAlignmentJustify()) {
    fAlignment->setCurrentIndex(3);
  } else {
    switch (e.TextAlignment()) {
      case taCenter:
        fAlignment->setCurrentIndex(1);
        break;
      case taRightJustify:
        fAlignment->setCurrentIndex(2);
        break;
      default:
        fAlignment->setCurrentIndex(0);
    }
  }
  switch (e.TextVerticalAlignment()) {
    case taVerticalCenter:
      fVerticalAlignment->setCurrentIndex(1);
      break;
    case taAlignBottom:
      fVerticalAlignment->setCurrentIndex(2);
      break;
    default:
      fVerticalAlignment->setCurrentIndex(0);
  }
  fLineSpacing->setValue(e.TextLineSpacing());
  fParagraphSpacing->setValue(e.TextParagraphSpacing());
  // The unit is set before the value. The value passes in millimetres in both directions, whatever
  // unit is displayed.
  fParagraphIndent->SetUnit(Unit());
  fParagraphIndent->SetMm(e.TextParagraphIndent());
  fCharSpacing->setValue(e.TextCharSpacing());
  fArcAngle->setValue(e.TextArcAngle());
  fFaceTextInward->setChecked(e.TextFaceTextInward());
  fVerticalText->setChecked(e.VerticalText());
  // An element without its own wrap characters shows the default set; ApplyTo turns that text back
  // into an empty string.
  fWrapCharacters->setText(e.WrapCharacters().isEmpty() ? kDefaultWrapCharacters
                                                        : e.WrapCharacters());
  const TRectF margins = e.TextMargins();
  // A margin of 2.7 loads as 2, and the spin box then limits it to -10000 to 10000.
  fMarginLeft->setValue(Truncated(margins.Left));
  fMarginTop->setValue(Truncated(margins.Top));
  fMarginRight->setValue(Truncated(margins.Right));
  fMarginBottom->setValue(Truncated(margins.Bottom));

  fLoading = false;
  // Called directly, because a setter that leaves its widget's value unchanged emits no signal,
  // and visibility must match the loaded values anyway.
  UpdateControls();
}

QString TTextStylePage::ApplyTo(TVisualLabelElement& element) {
  TLabelElement& e = *element.Source();

  // The justify flag is written in every branch; otherwise an element that was justified would
  // stay so after another alignment is chosen.
  switch (fAlignment->currentIndex()) {
    case 1:
      e.SetIsTextAlignmentJustify(false);
      e.SetTextAlignment(taCenter);
      break;
    case 2:
      e.SetIsTextAlignmentJustify(false);
      e.SetTextAlignment(taRightJustify);
      break;
    case 3:
      // Justified lines keep the alignment for the last line of a paragraph.
      e.SetIsTextAlignmentJustify(true);
      break;
    default:
      e.SetIsTextAlignmentJustify(false);
      e.SetTextAlignment(taLeftJustify);
  }
  switch (fVerticalAlignment->currentIndex()) {
    case 1:
      e.SetTextVerticalAlignment(taVerticalCenter);
      break;
    case 2:
      e.SetTextVerticalAlignment(taAlignBottom);
      break;
    default:
      e.SetTextVerticalAlignment(taAlignTop);
  }
  e.SetTextLineSpacing(static_cast<float>(fLineSpacing->value()));
  e.SetTextParagraphSpacing(static_cast<float>(fParagraphSpacing->value()));
  e.SetTextParagraphIndent(static_cast<float>(fParagraphIndent->Mm()));
  e.SetTextCharSpacing(static_cast<float>(fCharSpacing->value()));
  e.SetTextArcAngle(static_cast<float>(fArcAngle->value()));
  e.SetTextFaceTextInward(fFaceTextInward->isChecked());
  // The order is left, top, right, bottom.
  e.SetTextMargins(
      {static_cast<float>(fMarginLeft->value()), static_cast<float>(fMarginTop->value()),
       static_cast<float>(fMarginRight->value()), static_cast<float>(fMarginBottom->value())});

  e.SetFontColor1(fFontColor1->Color());
  e.SetFontColor2(fFontColor2->Color());
  switch (fTextBrushType->currentIndex()) {
    case 1:
      e.SetTextBrushType(ebtGradientLinear);
      break;
    case 2:
      e.SetTextBrushType(ebtGradientRadial);
      break;
    default:
      e.SetTextBrushType(ebtSolid);
  }
  e.SetTextGradientAngle(fTextGradientAngle->value());
  e.SetFontName(fFontName->currentText());
  e.SetFontSize(static_cast<float>(std::trunc(fFontSize->value())));
  // Starts from the element's current style, so flags without a button here survive.
  TFontStyles style = e.FontStyle();
  style.setFlag(fsBold, fBold->isChecked());
  style.setFlag(fsItalic, fItalic->isChecked());
  style.setFlag(fsUnderline, fUnderline->isChecked());
  style.setFlag(fsStrikeOut, fStrikethrough->isChecked());
  e.SetFontStyle(style);
  e.SetTextOpacity(fOpacity->value());

  // Autosize and fit-to-text exclude each other: the one switched on now wins, and when both
  // were switched on at once fit-to-text does. The values before are those loaded (every apply
  // loads again), whichever page the dialog writes first.
  const bool autoSizeBefore = fAutoSizeLoaded;
  const bool fitBefore = fFitLoaded;
  QCheckBox* fitBox = FitToTextBox();
  bool autoSize = fAutoFontSize->isChecked();
  // Without the box the loaded value stands, so this page leaves fit-to-text as it was unless
  // autosize is switched on.
  bool fit = fitBox ? fitBox->isChecked() : fitBefore;
  // Example: autosize was loaded on and fit-to-text off, and the user ticks fit-to-text. The first
  // branch applies and autosize goes off. In the opposite case the second branch clears fit. When
  // neither was switched on since loading, both pass through unchanged.
  if (fit && !fitBefore)
    autoSize = false;
  else if (autoSize && !autoSizeBefore)
    fit = false;
  // The autosize check box is not corrected here; the load that follows an apply shows the result.
  e.SetFontAutoSize(autoSize);
  e.SetFitToTextSize(fit);
  if (fitBox && fitBox->isChecked() != fit) {
    // The size and position page writes its box after this page.
    const QSignalBlocker blocker(fitBox);
    // Signals are blocked so that this correction does not set off the handlers for a click while
    // the apply is still running.
    fitBox->setChecked(fit);
  }
  e.SetFontAutoSize_MinSize(fAutoFontSizeMin->value());
  e.SetFontAutoSize_MaxSize(fAutoFontSizeMax->value());
  // With no mode selected the index is -1, and the element keeps its mode.
  if (fAutoFontSizeType->currentIndex() >= 0)
    e.SetFontAutoSizeType(fAutoFontSizeType->currentIndex());

  e.SetVerticalText(fVerticalText->isChecked());
  // Storing the default set as empty keeps the element on the default. A field the user has
  // cleared is stored empty as well, so the default set appears again on the next load.
  e.SetWrapCharacters(fWrapCharacters->text() == kDefaultWrapCharacters ? QString()
                                                                        : fWrapCharacters->text());
  return {};
}

// Hiding a field does not reset it: ApplyTo writes the values of hidden fields too, so a gradient
// angle survives a change to solid and back.
void TTextStylePage::UpdateControls() {
  fAutoFontSizeGroup->setVisible(fAutoFontSize->isChecked());
  // Position 1 fits the text to the element, the mode in which the maximum size is offered; the
  // minimum shows in both modes.
  const bool fitsElement = fAutoFontSizeType->currentIndex() == 1;
  fAutoFontSizeMaxLabel->setVisible(fitsElement);
  fAutoFontSizeMax->setVisible(fitsElement);
  // Both gradients use the second color, but the angle shows for the linear one only.
  fFontColor2->setVisible(fTextBrushType->currentIndex() > 0);
  const bool linear = fTextBrushType->currentIndex() == 1;
  fTextGradientAngleLabel->setVisible(linear);
  fTextGradientAngle->setVisible(linear);
}

}  // namespace kp
