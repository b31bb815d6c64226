// One section of a meta label structure: its entries in order; adding or removing one
// reports lctData through the structure.
#pragma once

#include "template/MetaLabelStructureElement.h"
#include "template/OwnedList.h"

namespace kp {

class TMetaLabelStructure;

class TMetaLabelStructureElements : public TOwnedList<TMetaLabelStructureElement> {
 public:
  explicit TMetaLabelStructureElements(TMetaLabelStructure* owner) : fOwner(owner) {}
  ~TMetaLabelStructureElements() override;

  TMetaLabelStructure* Owner() const { return fOwner; }
  void SetOwner(TMetaLabelStructure* owner) { fOwner = owner; }

  void Clear() { ClearItems(); }
  // Appends a new, cleared entry owned by the structure.
  TMetaLabelStructureElement* AddNew();

  int LabelTemplateVersion() const;

 protected:
  void Notify(TMetaLabelStructureElement& item, bool added) override;

 private:
  TMetaLabelStructure* fOwner = nullptr;  // not owned
};

}  // namespace kp
