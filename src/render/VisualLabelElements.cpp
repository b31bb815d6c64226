#include "render/VisualLabelElements.h"

#include "render/VisualDesign.h"
#include "template/LabelElements.h"
#include "template/LabelLayers.h"

namespace kp {

TVisualLabelElements::TVisualLabelElements(TLabelElements* source, TVisualDesign* owner)
    : fOwner(owner), fSource(source) {
  if (source != nullptr)
    for (TLabelElement* element : *source)
      Add(std::make_unique<TVisualLabelElement>(element, owner, false));
  fWatching = true;
}

TVisualLabelElements::~TVisualLabelElements() { fWatching = false; }

TVisualLabelElement* TVisualLabelElements::GetElementByName(const QString& name) const {
  TVisualLabelElement* found = nullptr;
  for (TVisualLabelElement* element : *this)
    if (element->Source()->Name().compare(name, Qt::CaseInsensitive) == 0) found = element;
  return found;
}

void TVisualLabelElements::Notify(TVisualLabelElement&, bool) {
  if (!fWatching || fOwner == nullptr) return;
  fOwner->RebuildSelection();
  fOwner->DoOnVisualChange(lctVisual_Elements);
}

TVisualLabel* TVisualLabelLayer::VisualLabel() const { return Owner ? Owner->Owner : nullptr; }

TVisualLabelLayers::TVisualLabelLayers(TLabelLayers* source, TVisualDesign* owner)
    : fOwner(owner), fSource(source) {
  if (source != nullptr)
    for (TLabelLayer* layer : *source) Add(std::make_unique<TVisualLabelLayer>(layer, owner));
}

}  // namespace kp
