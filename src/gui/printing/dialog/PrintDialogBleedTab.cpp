/*
 * Builds the four bleed fields with their "same on all sides" box and a preset button, and locks
 * or frees three of the sides as the model's states say. Left is the leading side: the model
 * copies it to the others while the box is ticked.
 */
#include "gui/printing/dialog/PrintDialogBleedTab.h"

#include "foundation/UserInteraction.h"
#include "gui/shell/DialogParent.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace kp {

using F = TPrintDialogField;

TPrintDialogBleedTab::TPrintDialogBleedTab(TPrintDialogModel& model, QWidget* parent)
    : TPrintDialogTab(model, parent) {
  setObjectName(QStringLiteral("tsPrintOpt_Bleed"));
  auto* bleedLayout = new QVBoxLayout(this);
  auto* offsets = new QGroupBox(QStringLiteral("Offsets"), this);
  auto* offsetsLayout = new QFormLayout(offsets);
  sedLabelLayout_Bleed_Left = NewLength(offsets, F::BleedLeft, "sedLabelLayout_Bleed_Left");
  sedLabelLayout_Bleed_Right = NewLength(offsets, F::BleedRight, "sedLabelLayout_Bleed_Right");
  sedLabelLayout_Bleed_Top = NewLength(offsets, F::BleedTop, "sedLabelLayout_Bleed_Top");
  sedLabelLayout_Bleed_Bottom = NewLength(offsets, F::BleedBottom, "sedLabelLayout_Bleed_Bottom");
  chbBleed_SameOnAllSides = NewFlag(QStringLiteral("Same on all sides"), offsets,
                                    F::BleedSameOnAllSides, "chbBleed_SameOnAllSides");
  // The model's flag for equal sides starts switched on, so the three following sides start
  // locked.
  for (QDoubleSpinBox* side :
       {sedLabelLayout_Bleed_Right, sedLabelLayout_Bleed_Top, sedLabelLayout_Bleed_Bottom})
    side->setEnabled(false);
  offsetsLayout->addRow(QStringLiteral("Left:"), sedLabelLayout_Bleed_Left);
  offsetsLayout->addRow(QStringLiteral("Right:"), sedLabelLayout_Bleed_Right);
  offsetsLayout->addRow(QStringLiteral("Top:"), sedLabelLayout_Bleed_Top);
  offsetsLayout->addRow(QStringLiteral("Bottom:"), sedLabelLayout_Bleed_Bottom);
  offsetsLayout->addRow(chbBleed_SameOnAllSides);
  btnBleedPresets = new QPushButton(QStringLiteral("Presets..."), offsets);
  btnBleedPresets->setObjectName(QStringLiteral("btnBleedPresets"));
  connect(btnBleedPresets, &QPushButton::clicked, this, [this] {
    int index = 0;
    // The list opens on the first preset, and the model is changed only when the answer is OK. The
    // index refers to the order of BleedPresetNames, which ApplyBleedPreset shares.
    if (ShowSelectQuestion(QString(), QString(), TPrintDialogModel::BleedPresetNames(), index,
                           dbYesCancel, 0, 0, dtNoIcon, {}, {}, HandleOfWindow(this)) == mrOk)
      model_.ApplyBleedPreset(index);
  });
  offsetsLayout->addRow(btnBleedPresets);
  bleedLayout->addWidget(offsets);
  bleedLayout->addStretch(1);
}

// The lock follows a state of its own in the model, not the check box: loading settings with four
// equal sides ticks the box but leaves these fields as they were.
void TPrintDialogBleedTab::ShowStates(const TPrintDialogStates& states) {
  for (QDoubleSpinBox* side :
       {sedLabelLayout_Bleed_Right, sedLabelLayout_Bleed_Top, sedLabelLayout_Bleed_Bottom})
    side->setEnabled(states.bleedSidesEnabled);
}

}  // namespace kp
