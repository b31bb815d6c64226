/*
 * Creates entries for a section and passes its list changes on to the structure, if there is one.
 */
#include "template/MetaLabelStructureElements.h"

#include "template/MetaLabelStructure.h"

namespace kp {

TMetaLabelStructureElements::~TMetaLabelStructureElements() {
  // Clear can run Notify, which must find no structure to report to by then.
  fOwner = nullptr;
  Clear();
}

TMetaLabelStructureElement* TMetaLabelStructureElements::AddNew() {
  return Add(std::make_unique<TMetaLabelStructureElement>(fOwner));
}

int TMetaLabelStructureElements::LabelTemplateVersion() const {
  return fOwner ? fOwner->LabelTemplateVersion() : 0;
}

void TMetaLabelStructureElements::Notify(TMetaLabelStructureElement& item, bool added) {
  (void)item;
  (void)added;
  if (fOwner) fOwner->DoOnChange();
}

}  // namespace kp
