/*
 * Owns the elements of one design and passes changes up to it: the list base calls Notify for an
 * added or removed item, and DoOnChange forwards that to the owner while there is one.
 */
#include "template/LabelElements.h"

#include "model/data/FieldTypes.h"
#include "template/Design.h"

#include <algorithm>

namespace kp {

TLabelElements::TLabelElements(TDesign* owner) : fOwner(owner) { Clear(); }

TLabelElements::~TLabelElements() {
  // The link is cut before the items go, so clearing them reports nothing to a design that may
  // itself be in destruction.
  fOwner = nullptr;
  Clear();
}

void TLabelElements::Assign(const TLabelElements& source) {
  if (&source == this) return;
  Clear();
  for (const TLabelElement* element : source) {
    auto copy = std::make_unique<TLabelElement>(fOwner);
    copy->Assign(*element);
    Add(std::move(copy));
  }
}

void TLabelElements::DoOnChange(TLabelChangeTypes changeTypes) {
  if (fOwner) fOwner->DoOnChange(changeTypes);
}

quint32 TLabelElements::GetNextElementID() const {
  // IDs 3 and 7 give 8; gaps are not refilled.
  quint32 largest = 0;
  for (const TLabelElement* element : *this) largest = std::max(largest, element->ID());
  return largest + 1;
}

TLabelElement* TLabelElements::GetElementByName(const QString& name) const {
  TLabelElement* found = nullptr;
  for (TLabelElement* element : *this)
    if (SameNameAscii(element->Name(), name)) found = element;
  return found;
}

void TLabelElements::Notify(TLabelElement& item, bool added) {
  (void)item;
  (void)added;
  DoOnChange(lctData_Elements);
}

QString TLabelElements::ToJSON(Json& array) const {
  for (const TLabelElement* element : *this) {
    Json obj = Json::object();
    element->ToJSON(obj);
    array.push_back(std::move(obj));
  }
  return {};
}

}  // namespace kp
