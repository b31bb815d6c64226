// Work begun in order on a pool of threads and taken back in the same order, with a bound on
// the work begun and not yet taken (so that the memory of the pages in flight stays bounded).
// Used from one thread, the one that begins and takes the work.
#pragma once

#include <QThreadPool>

#include <algorithm>
#include <deque>
#include <future>
#include <memory>
#include <utility>

namespace kp {

template <class T>
class TOrderedWork {
 public:
  TOrderedWork(int threadCount, int maxPending)
      : fMaxPending(static_cast<std::size_t>(std::max(maxPending, 1))) {
    fPool.setMaxThreadCount(std::max(threadCount, 1));
  }
  ~TOrderedWork() { Drop(); }
  TOrderedWork(const TOrderedWork&) = delete;
  TOrderedWork& operator=(const TOrderedWork&) = delete;

  // Whether the oldest work must be taken before more is begun.
  bool Full() const { return fPending.size() >= fMaxPending; }
  bool Empty() const { return fPending.empty(); }

  // `work` runs on one of the pool's threads; the key (a page) tells it among the work pending.
  template <class F>
  void Begin(F&& work, int key = -1) {
    auto task = std::make_shared<std::packaged_task<T()>>(std::forward<F>(work));
    fPending.push_back(task->get_future());
    fKeys.push_back(key);
    fPool.start([task] { (*task)(); });
  }
  // Whether work of the key is pending: a page must not be prepared again while it is painted.
  bool Holds(int key) const { return std::find(fKeys.begin(), fKeys.end(), key) != fKeys.end(); }

  // Drops the work not begun yet and waits for the rest, whose results are dropped too: no
  // work outlives the call.
  void Drop() {
    fPool.clear();
    fPool.waitForDone();
    fPending.clear();
    fKeys.clear();
  }

  // Waits for the oldest work and gives its result; raises what the work raised.
  T TakeOldest() {
    std::future<T> oldest = std::move(fPending.front());
    fPending.pop_front();
    fKeys.pop_front();
    return oldest.get();
  }

 private:
  QThreadPool fPool;
  std::deque<std::future<T>> fPending;
  std::deque<int> fKeys;
  const std::size_t fMaxPending;
};

}  // namespace kp
