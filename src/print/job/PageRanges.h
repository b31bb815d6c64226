// Work on a job's pages split into consecutive ranges, one a thread, for the stages that pass over
// every page on the job's thread (the counting values, the print history's job copy).
#pragma once

#include <cstddef>
#include <functional>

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

}  // namespace kp
