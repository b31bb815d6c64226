/*
 * Edits the text put before and after a value and how the value is padded to a minimum width.
 * LoadFrom copies these settings from the element into the widgets with fLoading set, and ApplyTo
 * writes them all back. The alignment list is tied to TAlignment by position, so both methods
 * convert by a plain cast.
 */
#include "gui/designer/propertypages/TextFormattingPage.h"

#include "render/VisualLabelElement.h"
#include "template/LabelElement.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QVBoxLayout>

namespace kp {

namespace {

// The object name lets the edit be found with findChild; signals are connected by the caller.
QLineEdit* NewEdit(QWidget* parent, const char* name) {
  auto* edit = new QLineEdit(parent);
  edit->setObjectName(QLatin1String(name));
  return edit;
}

}  // namespace

TTextFormattingPage::TTextFormattingPage(TElementProperties* dialog, QWidget* parent)
    : TPropertyPageBase(dialog, parent) {
  fPrefix = NewEdit(this, "edTextPrefix");
  fPostfix = NewEdit(this, "edTextPostfix");
  fPaddingWidth = NewSpinBox("sedPaddingWidth", 0, 100000);
  fPaddingWidth->setToolTip(
      QStringLiteral("Minimum total width of the formatted value. Padding is added if needed."));
  fPaddingChar = NewEdit(this, "edPaddingChar");
  // In the order of TAlignment.
  fPaddingAlignment =
      NewComboBox("cbPaddingAlignment",
                  {QStringLiteral("Left"), QStringLiteral("Right"), QStringLiteral("Center")});
  // textEdited fires for typing but not for setText, so loading these edits reports no change.
  for (QLineEdit* edit : {fPrefix, fPostfix, fPaddingChar}) Watch(edit, &QLineEdit::textEdited);
  // Unlike textEdited, this signal also fires when code changes the index, as LoadFrom does;
  // fLoading is set during that time.
  Watch(fPaddingAlignment, &QComboBox::currentIndexChanged);

  auto* grid = new QGridLayout;
  AddRow(grid, NewLabel("lblTextPrefix", QStringLiteral("Prefix:")), fPrefix);
  AddRow(grid, NewLabel("lblTextPostfix", QStringLiteral("Postfix:")), fPostfix);
  AddRow(grid, NewLabel("lblPaddingWidth", QStringLiteral("Width:")), fPaddingWidth);
  AddRow(grid, NewLabel("lblPaddingChar", QStringLiteral("Pad character:")), fPaddingChar);
  AddRow(grid, NewLabel("lblPaddingAlignment", QStringLiteral("Alignment:")), fPaddingAlignment);
  // Column 2 takes the spare width, so the fields stay near their labels.
  grid->setColumnStretch(2, 1);
  for (QLineEdit* edit : {fPrefix, fPostfix}) edit->setMinimumWidth(360);
  fPaddingWidth->setMaximumWidth(180);
  fPaddingChar->setMaximumWidth(180);
  fPaddingAlignment->setMaximumWidth(180);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(grid);
  layout->addStretch(1);
}

QString TTextFormattingPage::Caption() const { return QStringLiteral("Text formatting"); }

void TTextFormattingPage::LoadFrom(const TVisualLabelElement& element) {
  const TLabelElement& e = *element.Source();
  fLoading = true;
  fPrefix->setText(e.TextPrefix());
  fPostfix->setText(e.TextPostfix());
  fPaddingWidth->setValue(e.PaddingWidth());
  fPaddingChar->setText(e.PaddingChar());
  // An alignment outside the list keeps the selection.
  const int alignment = static_cast<int>(e.PaddingAlignment());
  // With three entries, indexes 0 to 2 are accepted and 3 is skipped.
  if (alignment >= 0 && alignment < fPaddingAlignment->count())
    fPaddingAlignment->setCurrentIndex(alignment);
  fLoading = false;
}

QString TTextFormattingPage::ApplyTo(TVisualLabelElement& element) {
  TLabelElement& e = *element.Source();
  e.SetTextPrefix(fPrefix->text());
  e.SetTextPostfix(fPostfix->text());
  e.SetPaddingWidth(fPaddingWidth->value());
  e.SetPaddingChar(fPaddingChar->text());
  // currentIndex is -1 when nothing is selected; the element then keeps its alignment instead of
  // getting a cast of -1.
  if (fPaddingAlignment->currentIndex() >= 0)
    e.SetPaddingAlignment(static_cast<TAlignment>(fPaddingAlignment->currentIndex()));
  return {};
}

}  // namespace kp
