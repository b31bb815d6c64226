// Work on a job's pages in consecutive ranges on several threads.
#include "print/job/PageRanges.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

namespace kp {

namespace {

// Checks how ForEachPageRange splits a number of items into consecutive half-open ranges and hands
// each to a callback with its range number, begin and end. Callbacks may run on several threads at
// once, so they record into locked or atomic variables. Results are read without a lock once the
// call has returned, which holds only because it waits for all its ranges.
TEST(PageRangesTest, TheRangesCoverEveryItemOnceInOrder) {
  for (const std::size_t count : {0, 1, 7, 100, 1001})
    for (const std::size_t minPerRange : {1, 10, 250})
      for (const int threads : {0, 1, 3}) {
        std::mutex lock;
        std::vector<std::tuple<std::size_t, std::size_t, std::size_t>> seen;
        ForEachPageRange(
            count, minPerRange,
            [&](std::size_t range, std::size_t begin, std::size_t end) {
              const std::lock_guard hold(lock);
              seen.emplace_back(range, begin, end);
            },
            threads);
        // Ranges may report in any order. Tuples compare by range number first, so sorting
        // restores the order the loop below expects.
        std::sort(seen.begin(), seen.end());
        const std::string where = std::to_string(count) + " items, at least " +
                                  std::to_string(minPerRange) + " a range, " +
                                  std::to_string(threads) + " threads";
        ASSERT_EQ(seen.size(), count == 0 ? 0 : PageRangeCount(count, minPerRange, threads))
            << where;
        // `next` is the end of the previous range, so a gap or overlap shows as a wrong `begin`.
        // With 0 items it stays 0, which equals `count`.
        std::size_t next = 0;
        for (std::size_t k = 0; k < seen.size(); ++k) {
          const auto [range, begin, end] = seen[k];
          EXPECT_EQ(range, k) << where;
          EXPECT_EQ(begin, next) << where;
          EXPECT_LT(begin, end) << where;
          next = end;
        }
        EXPECT_EQ(next, count) << where;
      }
}

TEST(PageRangesTest, TheEarliestRangesErrorIsRaisedAfterEveryRangeEnded) {
  std::atomic<int> ended = 0;
  try {
    ForEachPageRange(
        100, 10,
        [&](std::size_t range, std::size_t, std::size_t) {
          // Counted before the throw, so the two failing ranges are among the 8 as well.
          ++ended;
          if (range == 2 || range == 5) throw std::runtime_error("range " + std::to_string(range));
        },
        8);
    FAIL() << "nothing was raised";
  } catch (const std::runtime_error& error) {
    // Range 5 may throw before range 2 does; the lower range number decides, not the time.
    EXPECT_STREQ(error.what(), "range 2");
  }
  EXPECT_EQ(ended, 8);
}

// Ranges that split their work again, and two callers at once, all end.
TEST(PageRangesTest, NestedAndSideBySideCallsEnd) {
  const auto sumOfSquares = [](std::size_t count) {
    std::atomic<std::size_t> sum = 0;
    ForEachPageRange(count, 1, [&](std::size_t, std::size_t begin, std::size_t end) {
      // The inner range counts from 0 within the outer one, hence `begin + from` below.
      ForEachPageRange(end - begin, 1, [&](std::size_t, std::size_t from, std::size_t to) {
        for (std::size_t k = begin + from; k < begin + to; ++k) sum += k * k;
      });
    });
    return sum.load();
  };
  std::size_t first = 0;
  std::size_t second = 0;
  std::thread other([&] { first = sumOfSquares(1000); });
  second = sumOfSquares(1000);
  other.join();
  // The squares of 0 to 999: 999 × 1000 × 1999 / 6 = 332833500.
  EXPECT_EQ(first, 332833500u);
  EXPECT_EQ(second, 332833500u);
}

}  // namespace

}  // namespace kp
