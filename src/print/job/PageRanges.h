// Work on a job's pages split into consecutive ranges, one a thread, for the stages that pass over
// every page on the job's thread (the counting values, the print history's job copy), and work
// that goes on beside the job's thread.
#pragma once

#include <cstddef>
#include <functional>
#include <future>

namespace kp {

// Calls work(range, begin, end) for ranges (numbered from 0) that cover [0, count) in order,
// each of at least minPerRange items, at most threadCount of them at once (0: the machine's cores);
// the first range runs on the calling thread. Returns when every range is done; what a range raised
// is raised again, the earliest range's first, as one pass from the start would have raised it.
void ForEachPageRange(
    std::size_t count, std::size_t minPerRange,
    const std::function<void(std::size_t range, std::size_t begin, std::size_t end)>& work,
    int threadCount = 0);

// The number of ranges ForEachPageRange makes for the count.
std::size_t PageRangeCount(std::size_t count, std::size_t minPerRange, int threadCount = 0);

// Runs work on a thread of its own while the caller goes on; the future is its end. Where no
// thread can start, work runs here first and the future is none (not valid).
std::future<void> RunBeside(std::function<void()> work);

}  // namespace kp
