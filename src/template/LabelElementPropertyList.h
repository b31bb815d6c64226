// The owned lists of an element's polygon sides and points; adding or removing an item
// reports an element change.
#pragma once

#include "template/LabelElementProperties.h"
#include "template/OwnedList.h"

#include <memory>

namespace kp {

template <class T>
class TLabelElementPropertyList : public TOwnedList<T> {
 public:
  explicit TLabelElementPropertyList(TLabelElement* owner) : fOwner(owner) { Clear(); }
  ~TLabelElementPropertyList() override {
    fOwner = nullptr;
    Clear();
  }

  TLabelElement* Owner() const { return fOwner; }
  void SetOwner(TLabelElement* owner) { fOwner = owner; }

  void Clear() { this->ClearItems(); }
  // Copies of the source's items, in order, owned by this list's element.
  void Assign(const TLabelElementPropertyList& source) {
    if (&source == this) return;
    Clear();
    for (const T* item : source) {
      std::unique_ptr<TLabelElementProperties> copy = item->CreateNew(fOwner);
      copy->Assign(*item);
      this->Add(std::unique_ptr<T>(static_cast<T*>(copy.release())));
    }
  }
  T* AddNew() { return this->Add(std::make_unique<T>(fOwner)); }

  int LabelTemplateVersion() const;

 protected:
  void Notify(T& item, bool added) override;

 private:
  TLabelElement* fOwner = nullptr;  // not owned
};

using TLabelElementSides = TLabelElementPropertyList<TLabelElementSide>;
using TLabelElementPoints = TLabelElementPropertyList<TLabelElementPoint>;

}  // namespace kp
