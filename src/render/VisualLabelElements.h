// The visual elements of one visual design, one per template element in the same order, and
// its visual layers, one per template layer.
#pragma once

#include "render/VisualLabelElement.h"
#include "template/OwnedList.h"

#include <QString>

namespace kp {

class TLabelElements;
class TLabelLayer;
class TLabelLayers;
class TVisualDesign;

// Once built, every addition or removal rebuilds the design's selection and reports
// lctVisual_Elements through the design.
class TVisualLabelElements : public TOwnedList<TVisualLabelElement> {
 public:
  TVisualLabelElements(TLabelElements* source, TVisualDesign* owner);
  ~TVisualLabelElements() override;

  TVisualDesign* Owner() const { return fOwner; }
  TLabelElements* Source() const { return fSource; }

  // The last element whose template name equals the name, letter case ignored; none when no
  // element has it.
  TVisualLabelElement* GetElementByName(const QString& name) const;

 protected:
  void Notify(TVisualLabelElement& item, bool added) override;

 private:
  TVisualDesign* fOwner = nullptr;    // not owned
  TLabelElements* fSource = nullptr;  // not owned
  bool fWatching = false;
};

class TVisualLabelLayer : public IFormulaCaller {
 public:
  TVisualLabelLayer(TLabelLayer* source, TVisualDesign* owner) : Owner(owner), Source(source) {}

  TVisualLabel* VisualLabel() const;
  // Visible from the layer's conditional-visibility formula for the label's current record;
  // always visible without dynamic data; a print-job copy keeps its state.
  void EvaluateDynamicData();

  TVisualDesign* Owner = nullptr;  // not owned
  TLabelLayer* Source = nullptr;   // not owned
  // Set by the layer's conditional visibility.
  bool Visible = true;
};

class TVisualLabelLayers : public TOwnedList<TVisualLabelLayer> {
 public:
  TVisualLabelLayers(TLabelLayers* source, TVisualDesign* owner);

  TVisualDesign* Owner() const { return fOwner; }
  TLabelLayers* Source() const { return fSource; }

 private:
  TVisualDesign* fOwner = nullptr;  // not owned
  TLabelLayers* fSource = nullptr;  // not owned
};

}  // namespace kp
