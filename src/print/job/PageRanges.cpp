#include "print/job/PageRanges.h"

#include "foundation/MemoryMetrics.h"

#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <exception>
#include <latch>
#include <vector>

namespace kp {

namespace {

thread_local bool tInRangeThread = false;

// The threads that run the ranges, kept for the process: a thread started and ended for each
// range costs its stack's mapping and unmapping, which stops every other thread of the process
// for the system to drop the mapping. A thread gives back what its range freed as the range ends.
// Left to the end of the process, where its idle threads end with it.
QThreadPool& RangePool() {
  static QThreadPool* const pool = [] {
    auto* made = new QThreadPool;
    made->setExpiryTimeout(-1);
    made->setMaxThreadCount(std::max(QThread::idealThreadCount() - 1, 1));
    return made;
  }();
  return *pool;
}

}  // namespace

std::size_t PageRangeCount(std::size_t count, std::size_t minPerRange, int threadCount) {
  const int threads = threadCount > 0 ? threadCount : std::max(QThread::idealThreadCount(), 1);
  const std::size_t most = count / std::max<std::size_t>(minPerRange, 1);
  return std::clamp<std::size_t>(most, 1, static_cast<std::size_t>(threads));
}

void ForEachPageRange(
    std::size_t count, std::size_t minPerRange,
    const std::function<void(std::size_t range, std::size_t begin, std::size_t end)>& work,
    int threadCount) {
  const std::size_t ranges = PageRangeCount(count, minPerRange, threadCount);
  if (ranges <= 1) {
    if (count > 0) work(0, 0, count);
    return;
  }
  const auto bound = [count, ranges](std::size_t range) { return count * range / ranges; };
  std::vector<std::exception_ptr> raised(ranges);
  const auto run = [&](std::size_t range) {
    try {
      work(range, bound(range), bound(range + 1));
    } catch (...) {
      raised[range] = std::current_exception();
    }
  };
  // Range 0 runs here, the others on the pool's threads; on one of those threads (a range
  // that splits its work again) all run here, as the pool may have no thread left for them.
  if (tInRangeThread) {
    for (std::size_t range = 0; range < ranges; ++range) run(range);
  } else {
    std::latch done(static_cast<std::ptrdiff_t>(ranges - 1));
    QThreadPool& pool = RangePool();
    for (std::size_t range = 1; range < ranges; ++range)
      pool.start([&run, &done, range] {
        tInRangeThread = true;
        run(range);
        tInRangeThread = false;
        GiveBackThreadFreedMemory();
        done.count_down();
      });
    run(0);
    done.wait();
  }
  for (const std::exception_ptr& error : raised)
    if (error) std::rethrow_exception(error);
}

}  // namespace kp
