/*
 * Lists elements in the order added and also puts each one except the owner into fCopies, keeping
 * the owner out of that second list.
 */
#include "render/RecordDetailsElements.h"

#include "render/VisualLabelElement.h"

namespace kp {

TRecordDetailsElements::TRecordDetailsElements(TVisualLabelElement* owner) : fOwner(owner) {}

TRecordDetailsElements::~TRecordDetailsElements() { Clear(); }

void TRecordDetailsElements::Add(TVisualLabelElement* element) {
  fItems.push_back(element);
  if (element != fOwner) fCopies.emplace_back(element);
}

void TRecordDetailsElements::Clear() {
  fItems.clear();
  fCopies.clear();
}

}  // namespace kp
