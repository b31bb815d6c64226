/*
 * Lists the current design's layers in a combo box and turns the user's choice into a layer change
 * of the selected elements. Fill and MoveSelectedToLayer both ask the host for the label and its
 * design anew, so no pointer to a design is kept across a label switch.
 */
#include "gui/designer/panels/LayerBox.h"

#include "gui/designer/panels/DesignerPanelHost.h"
#include "render/VisualLabel.h"
#include "template/Design.h"
#include "template/LabelElement.h"
#include "template/LabelLayers.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>

namespace kp {

TLayerBox::TLayerBox(IDesignerPanelHost* host, QWidget* parent) : QWidget(parent), fHost(host) {
  auto* caption = new QLabel(QStringLiteral("Layer:"), this);
  fBox = new QComboBox(this);
  fBox->setObjectName(QStringLiteral("cboxLayer"));
  caption->setBuddy(fBox);
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(caption);
  layout->addWidget(fBox, 1);
  // Qt emits activated for a user's choice but not for setCurrentIndex, so filling the box moves
  // no elements.
  connect(fBox, &QComboBox::activated, this, [this](int index) { MoveSelectedToLayer(index); });
}

void TLayerBox::Fill(int index) {
  const QSignalBlocker blocker(fBox);
  fBox->clear();
  TVisualLabel* label = fHost->CurrentLabel();
  const TVisualDesign* design = label ? label->GetDesign() : nullptr;
  if (design == nullptr) return;
  for (const TLabelLayer* layer : design->Source->Layers()) fBox->addItem(layer->Name());
  // An index past the end is dropped: with two layers, index 2 leaves the first one shown.
  if (index >= 0 && index < fBox->count()) fBox->setCurrentIndex(index);
}

void TLayerBox::MoveSelectedToLayer(int layerIndex) {
  TVisualLabel* label = fHost->CurrentLabel();
  TVisualDesign* design = label ? label->GetDesign() : nullptr;
  if (design == nullptr || !fHost->CanDesign() || layerIndex < 0 ||
      layerIndex >= design->Source->Layers().Count())
    return;
  label->BeginUpdate();
  for (TVisualLabelElement* element : design->SelectedElements())
    element->Source()->SetLayerIndex(layerIndex);
  label->EndUpdate();
}

}  // namespace kp
