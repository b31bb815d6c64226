/*
 * Splits a count of items into near-equal consecutive ranges and runs them on short-lived threads,
 * with the caller taking a share. PageRangeCount alone settles the number of ranges, so a caller
 * can size per-range storage with the same arguments beforehand. Exceptions wait in a slot per
 * range until the threads are joined.
 */
#include "print/job/PageRanges.h"

#include <QThread>

#include <algorithm>
#include <exception>
#include <system_error>
#include <thread>
#include <vector>

namespace kp {

std::size_t PageRangeCount(std::size_t count, std::size_t minPerRange, int threadCount) {
  const int threads = threadCount > 0 ? threadCount : std::max(QThread::idealThreadCount(), 1);
  const std::size_t most = count / std::max<std::size_t>(minPerRange, 1);
  // 10 items at 4 or more a range give 10 / 4 = 2 ranges; a count below the minimum, even 0, gives
  // 1.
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
  // 10 items in 3 ranges split at 0, 3, 6 and 10: each end is the next begin, so no item is
  // skipped or repeated.
  const auto bound = [count, ranges](std::size_t range) { return count * range / ranges; };
  std::vector<std::exception_ptr> raised(ranges);
  const auto run = [&](std::size_t range) {
    try {
      work(range, bound(range), bound(range + 1));
    } catch (...) {
      // An exception leaving a thread's function would end the process.
      raised[range] = std::current_exception();
    }
  };
  {
    std::vector<std::jthread> threads;
    threads.reserve(ranges - 1);
    // A range whose thread cannot start runs here after the first.
    std::vector<std::size_t> here{0};
    for (std::size_t range = 1; range < ranges; ++range) {
      try {
        threads.emplace_back(run, range);
      } catch (const std::system_error&) {
        here.push_back(range);
      }
    }
    for (const std::size_t range : here) run(range);
  }  // the threads are joined here
  for (const std::exception_ptr& error : raised)
    if (error) std::rethrow_exception(error);
}

std::future<void> RunBeside(std::function<void()> work) {
  try {
    // This future's destructor waits for the work, so a caller must keep it to go on meanwhile.
    return std::async(std::launch::async, work);
  } catch (const std::system_error&) {
    work();
    return {};
  }
}

}  // namespace kp
