// The program's print pool: the print jobs that are running, so that no second print or print
// settings window starts while one is active, and so that jobs still listed at exit are freed.
#pragma once

#include <memory>
#include <vector>

namespace kp {

class TPrintObject;

// No lock of its own: every change is made under the program-wide critical section.
class TPrintPool {
 public:
  TPrintPool();
  TPrintPool(const TPrintPool&) = delete;
  TPrintPool& operator=(const TPrintPool&) = delete;
  // Frees the jobs it holds.
  ~TPrintPool();

  // Lists a job the pool holds until it is removed.
  TPrintObject* Add(std::unique_ptr<TPrintObject> job);
  // Lists a job that stays its owner's (the preview window's).
  void List(TPrintObject* job);
  // Takes the job off the list; a job the pool held comes back to the caller.
  std::unique_ptr<TPrintObject> Remove(TPrintObject* job);
  bool Contains(const TPrintObject* job) const;
  int Count() const { return static_cast<int>(PrintObjects.size()); }

  // Every listed job in the order listed; not owned through this list.
  std::vector<TPrintObject*> PrintObjects;

 private:
  std::vector<std::unique_ptr<TPrintObject>> fHeld;
};

// The pool of the print context (PrintContext.h), made with the core objects; none outside a
// run.
TPrintPool* PrintPool();

}  // namespace kp
