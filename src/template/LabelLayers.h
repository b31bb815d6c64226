// A design's layers; elements refer to a layer by its position, and layer 0 always exists.
#pragma once

#include "foundation/JsonHelpers.h"
#include "template/LabelLayer.h"
#include "template/OwnedList.h"

namespace kp {

class TDesign;

class TLabelLayers : public TOwnedList<TLabelLayer> {
 public:
  // Starts with one default layer.
  explicit TLabelLayers(TDesign* owner);
  ~TLabelLayers() override;

  TDesign* Owner() const { return fOwner; }
  void SetOwner(TDesign* owner) { fOwner = owner; }

  // Frees every layer; no default layer is added.
  void Clear() { ClearItems(); }
  // Appends a layer named "Default" (cMsg120).
  TLabelLayer* CreateDefaultLayer();
  // Copies of the source's layers; one default layer when the source has none.
  void Assign(const TLabelLayers& source);

  // Removes the layer and moves its elements to the target (counted after the removal);
  // elements above it move down one. Layer 0 and indexes above the last change nothing; a
  // negative index raises the list's range error.
  void DeleteLayerAndMoveObjectsToAnotherLayer(int layerIndex,
                                               int targetLayerIndexForLayerElements);
  // True outside 0 .. Count - 1, else when no element of the design is on the layer.
  bool IsLayerEmpty(int layerIndex) const;

  // One object per item, appended in list order; error text, always empty.
  QString ToJSON(Json& array) const;

 protected:
  void Notify(TLabelLayer& item, bool added) override;

 private:
  TDesign* fOwner = nullptr;  // not owned
};

}  // namespace kp
