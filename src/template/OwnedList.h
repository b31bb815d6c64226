// The list every part of the label model keeps its items in: it owns them and tells the
// subclass of each item added or removed, so that membership changes can be reported.
#pragma once

#include "foundation/Exceptions.h"

#include <QString>

#include <memory>
#include <utility>
#include <vector>

namespace kp {

template <class T>
class TOwnedList {
 public:
  // Walks the items as plain pointers; the list keeps owning them.
  class const_iterator {
   public:
    using Inner = typename std::vector<std::unique_ptr<T>>::const_iterator;
    explicit const_iterator(Inner it) : it_(it) {}
    T* operator*() const { return it_->get(); }
    const_iterator& operator++() {
      ++it_;
      return *this;
    }
    bool operator==(const const_iterator&) const = default;

   private:
    Inner it_;
  };

  TOwnedList() = default;
  TOwnedList(const TOwnedList&) = delete;
  TOwnedList& operator=(const TOwnedList&) = delete;
  // Frees the items without notifying: a subclass is gone by then.
  virtual ~TOwnedList() = default;

  int Count() const { return static_cast<int>(fItems.size()); }
  bool IsEmpty() const { return fItems.empty(); }
  // Raises the range error outside 0 .. Count - 1.
  T* Items(int index) const {
    CheckIndex(index, Count() - 1);
    return fItems[static_cast<std::size_t>(index)].get();
  }
  T* First() const { return Items(0); }
  T* Last() const { return Items(Count() - 1); }
  int IndexOf(const T* item) const {
    for (std::size_t i = 0; i < fItems.size(); ++i)
      if (fItems[i].get() == item) return static_cast<int>(i);
    return -1;
  }
  const_iterator begin() const { return const_iterator(fItems.begin()); }
  const_iterator end() const { return const_iterator(fItems.end()); }

  T* Add(std::unique_ptr<T> item) { return Insert(Count(), std::move(item)); }
  // Raises the range error outside 0 .. Count.
  T* Insert(int index, std::unique_ptr<T> item) {
    CheckIndex(index, Count());
    T* added = item.get();
    fItems.insert(fItems.begin() + index, std::move(item));
    Notify(*added, true);
    return added;
  }
  // Takes the item out of the list and hands it to the caller; raises the range error.
  std::unique_ptr<T> Extract(int index) {
    CheckIndex(index, Count() - 1);
    std::unique_ptr<T> item = std::move(fItems[static_cast<std::size_t>(index)]);
    fItems.erase(fItems.begin() + index);
    Notify(*item, false);
    return item;
  }
  void Delete(int index) { Extract(index); }
  // Frees every item, last to first, each removal notified.
  void ClearItems() {
    while (!fItems.empty()) Delete(Count() - 1);
  }

 protected:
  // Called after the item was added, or after it was removed and before it is freed.
  virtual void Notify(T& item, bool added) {
    (void)item;
    (void)added;
  }

 private:
  static void CheckIndex(int index, int last) {
    if (index < 0 || index > last)
      throw TException(QStringLiteral("List index out of bounds (%1)").arg(index));
  }

  std::vector<std::unique_ptr<T>> fItems;
};

}  // namespace kp
