// Work begun in order on a pool of threads and taken back in the same order, with a bound on
// the work begun and not yet taken (so that the memory of the pages in flight stays bounded).
// Used from one thread, the one that begins and takes the work. The pool is the work's own, or
// one that lives on (its threads keep what they set up, as their fonts) and that others share.
#pragma once

#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <deque>
#include <future>
#include <memory>
#include <utility>

namespace kp {

template <class T>
class TOrderedWork {
 public:
  TOrderedWork(int threadCount, int maxPending)
      : fOwnPool(std::make_unique<QThreadPool>()),
        fPool(*fOwnPool),
        fMaxPending(static_cast<std::size_t>(std::max(maxPending, 1))) {
    fPool.setMaxThreadCount(std::max(threadCount, 1));
  }
  TOrderedWork(QThreadPool& pool, int maxPending)
      : fPool(pool), fMaxPending(static_cast<std::size_t>(std::max(maxPending, 1))) {}
  ~TOrderedWork() { Drop(); }
  TOrderedWork(const TOrderedWork&) = delete;
  TOrderedWork& operator=(const TOrderedWork&) = delete;

  // Whether the oldest work must be taken before more is begun.
  bool Full() const { return fPending.size() >= fMaxPending; }
  bool Empty() const { return fPending.empty(); }

  // `work` runs on one of the pool's threads; the key (a page) tells it among the work pending.
  template <class F>
  void Begin(F&& work, int key = -1) {
    auto task = std::make_shared<std::packaged_task<T()>>(
        [work = std::forward<F>(work), dropped = fDropped]() mutable {
          return dropped->load() ? T() : work();
        });
    fPending.push_back(task->get_future());
    fKeys.push_back(key);
    fPool.start([task] { (*task)(); });
  }
  // Whether work of the key is pending: a page must not be prepared again while it is painted.
  bool Holds(int key) const { return std::find(fKeys.begin(), fKeys.end(), key) != fKeys.end(); }

  // Drops the work not begun yet and waits for the rest, whose results are dropped too: no
  // work outlives the call.
  void Drop() {
    if (fOwnPool) {
      fPool.clear();
      fPool.waitForDone();
    } else {
      // The work not begun yet ends at once; a shared pool's other work is not waited for.
      fDropped->store(true);
      for (const std::future<T>& pending : fPending) pending.wait();
      fDropped = std::make_shared<std::atomic<bool>>(false);
    }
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
  std::unique_ptr<QThreadPool> fOwnPool;
  QThreadPool& fPool;
  std::shared_ptr<std::atomic<bool>> fDropped = std::make_shared<std::atomic<bool>>(false);
  std::deque<std::future<T>> fPending;
  std::deque<int> fKeys;
  const std::size_t fMaxPending;
};

}  // namespace kp
