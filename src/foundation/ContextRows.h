// The rows that build the core objects (a row: what one object, seam or program-wide value is
// called in logs and exit steps, how it is made, which context entries it goes into), and the
// stack that makes them and takes them out again in the reverse order. Header-only, so that a
// program compiles and links only the rows it uses.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

namespace kp {

// Puts back what a row installed; empty when there is nothing to put back.
using TTakeOut = std::function<void()>;

template <typename TClass, typename TValue>
TValue ContextEntryValueOf(TValue TClass::*);

// One entry of a layer's context: Get reads the installed context, Install installs it whole.
template <auto Get, auto Install, auto Member>
struct TContextEntry {
  using TValue = decltype(ContextEntryValueOf(Member));
  // Sets the entry; the value it held.
  static TValue Put(TValue value) {
    auto context = Get();
    TValue previous = std::move(context.*Member);
    context.*Member = std::move(value);
    Install(context);
    return previous;
  }
};

// The libraries define their rows beside their contexts (<Library>ContextRows.h); the program
// runs them in the order of its row list, a test asks for the rows it needs (TTestCoreObjects).

// A core object of type T (or the implementation of a seam T): Make makes it from the
// arguments, Install puts it into its entries and says how to take it out.
template <typename T, typename... TArgs>
struct TCoreRow {
  const char* Name;
  // None for a seam whose implementation the caller hands in.
  std::unique_ptr<T> (*Make)(TArgs...);
  TTakeOut (*Install)(const std::shared_ptr<T>& object);
};

// Values that the caller gives (a switch, a seam's function, a pointer the caller keeps, a
// program-wide setting): the row installs them and owns nothing.
template <typename... TArgs>
struct TValueRow {
  const char* Name;
  TTakeOut (*Install)(TArgs... values);
};

// The Make of a row whose object its constructor makes.
template <typename T, typename... TArgs>
std::unique_ptr<T> MakeNew(TArgs... args) {
  return std::make_unique<T>(std::forward<TArgs>(args)...);
}

template <typename>
inline constexpr bool kIsSharedPtr = false;
template <typename T>
inline constexpr bool kIsSharedPtr<std::shared_ptr<T>> = true;

// The Install of an object row: the object into each entry (an entry that shares ownership gets
// the shared pointer, the others a plain one).
template <typename... TEntry, typename T>
TTakeOut InstallIn(const std::shared_ptr<T>& object) {
  static_assert(sizeof...(TEntry) > 0, "an object in no context: InstallNowhere");
  const auto valueFor = [&object]<typename TEntryValue>() -> TEntryValue {
    if constexpr (kIsSharedPtr<TEntryValue>)
      return object;
    else
      return object.get();
  };
  std::tuple<typename TEntry::TValue...> previous{
      TEntry::Put(valueFor.template operator()<typename TEntry::TValue>())...};
  return [previous] {
    [&previous]<std::size_t... I>(std::index_sequence<I...>) {
      (TEntry::Put(std::get<I>(previous)), ...);
    }
    (std::index_sequence_for<TEntry...>{});
  };
}

// The Install of an object row whose object only the rows hold (the program reaches it through
// them).
template <typename T>
TTakeOut InstallNowhere(const std::shared_ptr<T>&) {
  return {};
}

// The Install of a value row with one entry.
template <typename TEntry>
TTakeOut PutIn(typename TEntry::TValue value) {
  return [previous = TEntry::Put(std::move(value))] { TEntry::Put(previous); };
}

// What rows made, in the order of making.
class TContextRows {
 public:
  TContextRows() = default;
  TContextRows(const TContextRows&) = delete;
  TContextRows& operator=(const TContextRows&) = delete;
  ~TContextRows() {
    while (!held_.empty()) FreeAt(held_.size() - 1);
  }

  // Makes the row's object and installs it; when the row is made already, its object.
  template <typename T, typename... TArgs, typename... TGiven>
  T& Make(const TCoreRow<T, TArgs...>& row, TGiven&&... args) {
    if (T* made = Find(row)) return *made;
    std::shared_ptr<T> object(row.Make(std::forward<TGiven>(args)...));
    held_.push_back({&row, row.Name, object, row.Install(object)});
    return *object;
  }
  // Installs the object the caller made in place of the one the row holds; none only takes
  // that one out.
  template <typename T, typename... TArgs>
  void Hand(const TCoreRow<T, TArgs...>& row, std::type_identity_t<std::unique_ptr<T>> object) {
    Free(row);
    if (!object) return;
    std::shared_ptr<T> shared(std::move(object));
    held_.push_back({&row, row.Name, shared, row.Install(shared)});
  }
  // Installs the values in place of those an earlier Put of the row installed.
  template <typename... TArgs, typename... TGiven>
  void Put(const TValueRow<TArgs...>& row, TGiven&&... values) {
    Free(row);
    held_.push_back({&row, row.Name, nullptr, row.Install(std::forward<TGiven>(values)...)});
  }

  // The row's object; none when the row is not made.
  template <typename T, typename... TArgs>
  T* Find(const TCoreRow<T, TArgs...>& row) const {
    const std::size_t at = IndexOf(&row);
    return at < held_.size() ? static_cast<T*>(held_[at].object.get()) : nullptr;
  }

  // Takes one row out and frees what it made, the later rows staying; nothing when it is not
  // held.
  template <typename TRow>
  void Free(const TRow& row) {
    const std::size_t at = IndexOf(&row);
    if (at < held_.size()) FreeAt(at);
  }
  // The same for the row that made the object.
  void FreeObject(const void* object) {
    for (std::size_t i = held_.size(); i-- > 0;)
      if (held_[i].object.get() == object) return FreeAt(i);
  }
  // Takes every row out and frees it, the last made first; step(name, free) runs each (the
  // program guards them).
  template <typename TStep>
  void FreeAll(TStep&& step) {
    while (!held_.empty()) {
      THeld held = std::move(held_.back());
      held_.pop_back();
      step(held.name, [&held] { Release(held); });
    }
  }

 private:
  struct THeld {
    const void* row;
    const char* name;
    std::shared_ptr<void> object;  // none for values
    TTakeOut takeOut;
  };

  static void Release(THeld& held) {
    if (held.takeOut) held.takeOut();
    held.object.reset();
  }

  std::size_t IndexOf(const void* row) const {
    for (std::size_t i = 0; i < held_.size(); ++i)
      if (held_[i].row == row) return i;
    return held_.size();
  }

  void FreeAt(std::size_t index) {
    THeld held = std::move(held_[index]);
    held_.erase(held_.begin() + static_cast<std::ptrdiff_t>(index));
    Release(held);
  }

  std::vector<THeld> held_;
};

}  // namespace kp
