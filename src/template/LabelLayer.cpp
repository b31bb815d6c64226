/*
 * Keeps one layer's values and tells the owning design about a write that differs, with an empty
 * change set. Clear and Assign go through the same setters, so they report per differing value,
 * not once per call.
 */
#include "template/LabelLayer.h"

#include "foundation/ContentType.h"
#include "template/Design.h"
#include "template/LabelFileValues.h"

namespace kp {

TLabelLayer::TLabelLayer(TDesign* owner) : fOwner(owner) { Clear(); }

TLabelLayer::~TLabelLayer() {
  // Detached first, so the setters inside Clear cannot call into the design during destruction.
  fOwner = nullptr;
  Clear();
}

template <class V>
void TLabelLayer::Store(V& field, const V& value) {
  if (field == value) return;
  field = value;
  if (fOwner) fOwner->DoOnChange({});
}

void TLabelLayer::SetName(const QString& value) { Store(fName, value); }

void TLabelLayer::SetConditionalVisibility(bool value) { Store(fConditionalVisibility, value); }

void TLabelLayer::SetConditionalVisibilityFormula(const QString& value) {
  Store(fConditionalVisibilityFormula, value);
}

void TLabelLayer::Clear() {
  SetName(QString());
  SetConditionalVisibility(false);
  SetConditionalVisibilityFormula(ContentTypeMarker(ctFormula));
}

void TLabelLayer::Assign(const TLabelLayer& source) {
  if (&source == this) return;
  // Resetting first can report one value twice: name "A" replaced by "B" goes "A" to empty, then
  // empty to "B".
  Clear();
  SetName(source.fName);
  SetConditionalVisibility(source.fConditionalVisibility);
  SetConditionalVisibilityFormula(source.fConditionalVisibilityFormula);
}

int TLabelLayer::LabelTemplateVersion() const {
  return fOwner ? fOwner->LabelTemplateVersion() : 0;
}

QString TLabelLayer::ToJSON(Json& obj) const {
  obj["name"] = TextToJSON(fName);
  obj["conditionalVisibility"] = fConditionalVisibility;
  obj["conditionalVisibilityFormula"] = TextToJSON(fConditionalVisibilityFormula);
  return {};
}

}  // namespace kp
