/*
 * Shows the design's fill type, colour and opacity and writes each change straight into the
 * design. Load copies the design into the controls with the handlers silenced by loading_; after
 * that, a handler or the colour dialog passes one value to the design between the label's
 * BeginUpdate and EndUpdate. Without a design the page does nothing, and a context with a design
 * must have a label as well.
 */
#include "gui/labelproperties/pages/LabelBackgroundPage.h"

#include "gui/labelproperties/pages/LabelPageContext.h"

#include "render/VisualLabel.h"
#include "template/Design.h"

#include <QColorDialog>
#include <QComboBox>
#include <QFormLayout>
#include <QSpinBox>
#include <QToolButton>

namespace kp {

namespace {

// TColor holds red in its lowest byte, the reverse of the usual RRGGBB reading: 0xFF8000 gives red
// 0, green 128, blue 255. Higher bits are ignored.
QColor ToQColor(TColor color) {
  return QColor(static_cast<int>(color & 0xFF), static_cast<int>((color >> 8) & 0xFF),
                static_cast<int>((color >> 16) & 0xFF));
}

// The inverse of ToQColor; the alpha of the QColor is dropped.
TColor FromQColor(const QColor& color) {
  return static_cast<TColor>(color.red()) | (static_cast<TColor>(color.green()) << 8) |
         (static_cast<TColor>(color.blue()) << 16);
}

}  // namespace

// Starting values are set before the signals are connected, so building the page writes nothing.
// The context is kept by reference: it must outlive the page, and a design put into it later is
// the one the handlers use.
TLabelBackgroundPage::TLabelBackgroundPage(const TLabelPageContext& context, QWidget* parent)
    : QWidget(parent), context_(context) {
  setObjectName(QStringLiteral("tsBackground"));
  cboxBrushType = new QComboBox(this);
  cboxBrushType->setObjectName(QStringLiteral("cboxBrushType"));
  cboxBrushType->addItems({QStringLiteral("None"), QStringLiteral("Color")});
  shBrushColor1 = new QToolButton(this);
  shBrushColor1->setObjectName(QStringLiteral("shBrushColor1"));
  shBrushColor1->setFixedSize(64, 24);
  edBrushOpacity = new QSpinBox(this);
  edBrushOpacity->setObjectName(QStringLiteral("edBrushOpacity"));
  edBrushOpacity->setRange(0, 100);
  edBrushOpacity->setValue(100);
  auto* form = new QFormLayout(this);
  form->addRow(QStringLiteral("Type:"), cboxBrushType);
  form->addRow(QStringLiteral("Color:"), shBrushColor1);
  form->addRow(QStringLiteral("Opacity (%):"), edBrushOpacity);

  // Each change is one update of the label, so that it reports one change.
  connect(cboxBrushType, &QComboBox::currentIndexChanged, this, [this](int index) {
    if (loading_ || !context_.Design) return;
    context_.Label->BeginUpdate();
    context_.Design->SetBrushType(index == 1 ? ebtSolid : ebtClear);
    context_.Label->EndUpdate();
  });
  connect(edBrushOpacity, &QSpinBox::valueChanged, this, [this](int value) {
    if (loading_ || !context_.Design) return;
    context_.Label->BeginUpdate();
    context_.Design->SetBrushOpacity1(value);
    context_.Label->EndUpdate();
  });
  connect(shBrushColor1, &QToolButton::clicked, this, [this] { ChooseColor(); });
}

// Keeps color_ and the button in step but does not touch the design; ChooseColor does that.
void TLabelBackgroundPage::ShowColor(TColor color) {
  color_ = color;
  shBrushColor1->setStyleSheet(
      QStringLiteral("background: %1; border: 1px solid #808080;").arg(ToQColor(color).name()));
}

void TLabelBackgroundPage::Load() {
  if (!context_.Design) return;
  // Filling the controls emits their change signals, and without this flag the handlers would
  // write the shown values back into the design.
  loading_ = true;
  const TDesign& design = *context_.Design;
  cboxBrushType->setCurrentIndex(design.BrushType() == ebtSolid ? 1 : 0);
  ShowColor(design.BrushColor1());
  const int opacity = design.BrushOpacity1();
  // An opacity outside 0 to 100 is shown as 100: a stored 255 reads 100 here, while the design
  // keeps 255 until the user changes the field.
  edBrushOpacity->setValue(opacity >= 0 && opacity <= 100 ? opacity : 100);
  loading_ = false;
}

void TLabelBackgroundPage::ChooseColor() {
  if (!context_.Design) return;
  // Qt shares the custom colours across the application, so all slots are set anew: the design's
  // colour first, white in the rest.
  QColorDialog::setCustomColor(0, ToQColor(context_.Design->BrushColor1()));
  for (int i = 1; i < QColorDialog::customCount(); ++i) QColorDialog::setCustomColor(i, Qt::white);
  const QColor chosen = QColorDialog::getColor(ToQColor(color_), this, QStringLiteral("Color"));
  // A cancelled dialog returns an invalid colour; color_ then stays, and the lines below write
  // that same colour again.
  if (chosen.isValid()) ShowColor(FromQColor(chosen));
  context_.Label->BeginUpdate();
  context_.Design->SetBrushColor1(color_);
  context_.Label->EndUpdate();
}

}  // namespace kp
