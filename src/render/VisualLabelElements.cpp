/*
 * Gives the elements and layers of a template their visual counterparts, in template order, and
 * tells the design when the set of elements changes later. The constructors fill the lists from
 * the source; a null source leaves them empty. A layer works out its own visibility on request,
 * from the formula of its template layer and the label reached through its design.
 */
#include "render/VisualLabelElements.h"

#include "foundation/ContentType.h"
#include "foundation/Result.h"
#include "model/data/DataRec.h"
#include "render/ElementEvaluation.h"
#include "render/VisualDesign.h"
#include "render/VisualLabel.h"
#include "scripting/content/ContentEvaluation.h"
#include "template/LabelElements.h"
#include "template/LabelLayer.h"
#include "template/LabelLayers.h"

namespace kp {

TVisualLabelElements::TVisualLabelElements(TLabelElements* source, TVisualDesign* owner)
    : fOwner(owner), fSource(source) {
  if (source != nullptr)
    for (TLabelElement* element : *source)
      Add(std::make_unique<TVisualLabelElement>(element, owner, false));
  // Raised last: Notify ignores the additions of the loop above, so filling the list rebuilds no
  // selection and reports no change.
  fWatching = true;
}

TVisualLabelElements::~TVisualLabelElements() { fWatching = false; }

TVisualLabelElement* TVisualLabelElements::GetElementByName(const QString& name) const {
  TVisualLabelElement* found = nullptr;
  // Runs to the end, since a later match replaces an earlier one.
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

void TVisualLabelLayer::EvaluateDynamicData() {
  const TVisualLabel* label = VisualLabel();
  // Must precede the next test, which would make a print-job copy without dynamic data visible and
  // lose its state.
  if (label && label->IsPrintJob) return;
  if (!label || !label->ShowDynamicData() || !Source->ConditionalVisibility()) {
    Visible = true;
    return;
  }
  const QString formula = StripContentTypeMarker(Source->ConditionalVisibilityFormula(), ctUnknown);
  if (formula.isEmpty()) {
    Visible = true;
    return;
  }
  TResult result;
  EvaluateContent(formula, label->DynamicData(), this, ctFormula, nullptr, nullptr, result);
  SetVisibilityFromResult(result, Visible);
}

TVisualLabelLayers::TVisualLabelLayers(TLabelLayers* source, TVisualDesign* owner)
    : fOwner(owner), fSource(source) {
  if (source != nullptr)
    for (TLabelLayer* layer : *source) Add(std::make_unique<TVisualLabelLayer>(layer, owner));
}

}  // namespace kp
