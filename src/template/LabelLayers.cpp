/*
 * Keeps a design's layers in an owned list and the elements' layer positions in step with it.
 * Elements store a plain index, so removing a layer also renumbers the elements of the owning
 * design. Additions and removals reported through Notify reach that design as a change with an
 * empty set.
 */
#include "template/LabelLayers.h"

#include "foundation/LangConst.h"
#include "template/Design.h"

namespace kp {

TLabelLayers::TLabelLayers(TDesign* owner) : fOwner(owner) {
  Clear();
  CreateDefaultLayer();
}

TLabelLayers::~TLabelLayers() {
  // Notify tests the owner, so clearing the list from here on reports nothing to the design.
  fOwner = nullptr;
  Clear();
}

TLabelLayer* TLabelLayers::CreateDefaultLayer() {
  auto layer = std::make_unique<TLabelLayer>(fOwner);
  layer->SetName(GetLangConst(QStringLiteral("cMsg120")));
  return Add(std::move(layer));
}

void TLabelLayers::Assign(const TLabelLayers& source) {
  if (&source == this) return;
  Clear();
  for (const TLabelLayer* layer : source) {
    auto copy = std::make_unique<TLabelLayer>(fOwner);
    copy->Assign(*layer);
    Add(std::move(copy));
  }
  if (source.IsEmpty()) CreateDefaultLayer();
}

void TLabelLayers::DeleteLayerAndMoveObjectsToAnotherLayer(int layerIndex,
                                                           int targetLayerIndexForLayerElements) {
  if (layerIndex == 0 || layerIndex > Count() - 1) return;
  Delete(layerIndex);  // raises for a negative index
  if (fOwner == nullptr) return;
  for (TLabelElement* element : fOwner->Elements()) {
    int index = element->LayerIndex();
    // With layers 0 to 3, deleting 1 with target 0 sends elements on 1 to 0, on 2 to 1 and on 3 to
    // 2.
    if (index == layerIndex)
      index = targetLayerIndexForLayerElements;
    else if (index > layerIndex)
      --index;
    // A negative target ends up on layer 0; the upper end is not limited here.
    element->SetLayerIndex(index < 0 ? 0 : index);
  }
}

bool TLabelLayers::IsLayerEmpty(int layerIndex) const {
  if (layerIndex < 0 || layerIndex > Count() - 1 || fOwner == nullptr) return true;
  for (const TLabelElement* element : fOwner->Elements())
    if (element->LayerIndex() == layerIndex) return false;
  return true;
}

void TLabelLayers::Notify(TLabelLayer& item, bool added) {
  (void)item;
  (void)added;
  if (fOwner) fOwner->DoOnChange({});
}

QString TLabelLayers::ToJSON(Json& array) const {
  for (const TLabelLayer* layer : *this) {
    Json obj = Json::object();
    layer->ToJSON(obj);
    array.push_back(std::move(obj));
  }
  return {};
}

}  // namespace kp
