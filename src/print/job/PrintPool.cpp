/*
 * Keeps two lists in step: PrintObjects names the jobs that are listed, while fHeld owns just
 * those that came in through Add. List touches the first alone, and Remove takes a job out of
 * both.
 */
#include "print/job/PrintPool.h"

#include "print/PrintContext.h"
#include "print/job/PrintObject.h"

#include <algorithm>

namespace kp {

namespace {}  // namespace

TPrintPool::TPrintPool() = default;

// The raw pointers go first, so the list names no job that is already freed while fHeld empties.
TPrintPool::~TPrintPool() {
  PrintObjects.clear();
  fHeld.clear();
}

TPrintObject* TPrintPool::Add(std::unique_ptr<TPrintObject> job) {
  TPrintObject* listed = job.get();
  if (listed == nullptr) return nullptr;
  fHeld.push_back(std::move(job));
  PrintObjects.push_back(listed);
  return listed;
}

void TPrintPool::List(TPrintObject* job) {
  if (job && !Contains(job)) PrintObjects.push_back(job);
}

std::unique_ptr<TPrintObject> TPrintPool::Remove(TPrintObject* job) {
  std::erase(PrintObjects, job);
  const auto it =
      std::find_if(fHeld.begin(), fHeld.end(),
                   [job](const std::unique_ptr<TPrintObject>& held) { return held.get() == job; });
  if (it == fHeld.end()) return nullptr;
  // Moved out before the erase, which would otherwise free the job.
  std::unique_ptr<TPrintObject> released = std::move(*it);
  fHeld.erase(it);
  return released;
}

bool TPrintPool::Contains(const TPrintObject* job) const {
  return std::find(PrintObjects.begin(), PrintObjects.end(), job) != PrintObjects.end();
}

TPrintPool* PrintPool() { return PrintContext().PrintPool; }

}  // namespace kp
