// The drawn copies of an element that shows record details: entry 0 is the element itself
// (not owned), every later entry a copy that the list owns.
#pragma once

#include <memory>
#include <vector>

namespace kp {

class TVisualLabelElement;

class TRecordDetailsElements {
 public:
  explicit TRecordDetailsElements(TVisualLabelElement* owner);
  TRecordDetailsElements(const TRecordDetailsElements&) = delete;
  TRecordDetailsElements& operator=(const TRecordDetailsElements&) = delete;
  ~TRecordDetailsElements();

  TVisualLabelElement* Owner() const { return fOwner; }
  int Count() const { return static_cast<int>(fItems.size()); }
  TVisualLabelElement* Items(int index) const { return fItems[static_cast<std::size_t>(index)]; }
  TVisualLabelElement* Last() const { return fItems.empty() ? nullptr : fItems.back(); }
  // Appends an entry; every entry but the owner is owned from now on.
  void Add(TVisualLabelElement* element);
  // Frees every entry but the owner and empties the list.
  void Clear();

 private:
  TVisualLabelElement* fOwner = nullptr;  // not owned
  std::vector<TVisualLabelElement*> fItems;
  std::vector<std::unique_ptr<TVisualLabelElement>> fCopies;
};

}  // namespace kp
