// Work made on a pool's threads and written by whichever thread finishes the next one due:
// every result written once, in the order begun, by one thread at a time, freed by its maker;
// a failure stops the writing there; a drop leaves no work running.
#include "print/outputs/OrderedWriting.h"

#include <gtest/gtest.h>

#include <QRandomGenerator>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>
#include <utility>
#include <vector>

namespace kp {

namespace {

// A result that knows the thread that made it and counts the frees on another thread.
struct TMadeOn {
  TMadeOn() = default;
  TMadeOn(int value, std::atomic<int>* strangeFrees)
      : Value(value), Maker(std::this_thread::get_id()), StrangeFrees(strangeFrees) {}
  TMadeOn(TMadeOn&& other) noexcept
      : Value(other.Value),
        Maker(other.Maker),
        StrangeFrees(std::exchange(other.StrangeFrees, nullptr)) {}
  TMadeOn& operator=(TMadeOn&& other) noexcept {
    Value = other.Value;
    Maker = other.Maker;
    StrangeFrees = std::exchange(other.StrangeFrees, nullptr);
    return *this;
  }
  ~TMadeOn() {
    if (StrangeFrees && Maker != std::this_thread::get_id()) ++*StrangeFrees;
  }
  int Value = -1;
  std::thread::id Maker;
  std::atomic<int>* StrangeFrees = nullptr;
};

void Nap(int maxMicroseconds) {
  std::this_thread::sleep_for(
      std::chrono::microseconds(QRandomGenerator::global()->bounded(maxMicroseconds + 1)));
}

class OrderedWritingTest : public ::testing::Test {
 protected:
  OrderedWritingTest() { pool.setMaxThreadCount(6); }

  // Work of 6 threads holding at most maxPending; values failing from failAt on make or write.
  std::unique_ptr<TOrderedWriting<int, TMadeOn>> Work(int maxPending, int failMakeAt = -1,
                                                      int failWriteAt = -1) {
    return std::make_unique<TOrderedWriting<int, TMadeOn>>(
        pool, 6, 3, maxPending,
        [this, failMakeAt](int& in) {
          Nap(300);
          if (in == failMakeAt) throw std::runtime_error("make failed");
          return TMadeOn(in, &strangeFrees);
        },
        [this, failWriteAt](TMadeOn& made) {
          EXPECT_EQ(++writing, 1) << "two writes at once";
          Nap(30);
          values.push_back(made.Value);
          --writing;
          TWrittenWork written;
          if (made.Value == failWriteAt) written.Error = QStringLiteral("write failed");
          if (made.Value % 7 == 0) written.Note = QString::number(made.Value);
          return written;
        });
  }

  // The keys written, in the order taken back; the first error.
  void Take(const std::vector<TWrittenWork>& written) {
    for (const TWrittenWork& w : written) {
      taken.push_back(w.Key);
      if (!w.Note.isEmpty()) {
        EXPECT_EQ(w.Note.toInt(), w.Key);
      }
      if (!w.Error.isEmpty() && error.isEmpty()) error = w.Error;
    }
  }

  QThreadPool pool;
  std::atomic<int> strangeFrees{0};
  std::atomic<int> writing{0};
  std::vector<int> values;  // written, in order
  std::vector<int> taken;
  QString error;
};

// Two jobs through one work (a file that goes on in the next job), with a window far smaller
// than the work: every result written once, in order, and taken back in that order.
TEST_F(OrderedWritingTest, EveryResultIsWrittenOnceInTheOrderBegun) {
  auto work = Work(5);
  std::vector<int> begun;
  for (int job = 0; job < 2; ++job) {
    for (int k = 0; k < 300; ++k) {
      const int key = job * 1000 + k;
      begun.push_back(key);
      Take(work->Begin(key, key));
    }
    Take(work->Finish());
    EXPECT_EQ(taken, begun);
  }
  EXPECT_EQ(values, begun);
  EXPECT_EQ(error, QString());
  // Written by whichever thread, each freed by its maker: only a loop that went back to the pool
  // (a stall of this thread) leaves results made for another thread to free.
  EXPECT_LT(strangeFrees, std::ssize(begun) / 20) << "results freed on another thread";
}

// A key begun again waits for its earlier work to be written, not for all of it.
TEST_F(OrderedWritingTest, AKeyHeldIsWrittenBeforeItIsBegunAgain) {
  auto work = Work(32);
  for (int k = 0; k < 20; ++k) Take(work->Begin(k, k));
  ASSERT_TRUE(work->Holds(3) || std::find(taken.begin(), taken.end(), 3) != taken.end());
  Take(work->WaitWritten(3));
  EXPECT_FALSE(work->Holds(3));
  ASSERT_GE(taken.size(), 4U);
  for (int k = 0; k < 4; ++k) EXPECT_EQ(taken[static_cast<std::size_t>(k)], k);
  Take(work->Finish());
  EXPECT_EQ(taken.size(), 20U);
}

// A failure in the making or in the writing: what comes before it is written, the failure is
// taken back last, nothing after it is written, and the work ends.
TEST_F(OrderedWritingTest, AFailureStopsTheWritingAtItsPlace) {
  struct TCase {
    int failMakeAt;
    int failWriteAt;
    QString error;
  };
  for (const TCase& c : {TCase{40, -1, "make failed"}, TCase{-1, 40, "write failed"}}) {
    values.clear();
    taken.clear();
    error.clear();
    auto work = Work(8, c.failMakeAt, c.failWriteAt);
    for (int k = 0; k < 200 && error.isEmpty(); ++k) Take(work->Begin(k, k));
    Take(work->Finish());
    EXPECT_EQ(error, c.error);
    ASSERT_EQ(taken.size(), 41U);
    EXPECT_EQ(taken.back(), 40);
    EXPECT_EQ(values.size(), c.failWriteAt < 0 ? 40U : 41U);
    for (std::size_t k = 0; k < values.size(); ++k) EXPECT_EQ(values[k], static_cast<int>(k));
  }
}

// A drop in the middle (a cancel) waits for the work running and writes nothing after it; the
// work then serves a next file from its start.
TEST_F(OrderedWritingTest, ADropLeavesNoWorkRunning) {
  auto work = Work(16);
  for (int k = 0; k < 50; ++k) Take(work->Begin(k, k));
  work->Drop();
  const std::size_t written = values.size();
  EXPECT_FALSE(work->Holds(49));
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(values.size(), written);
  for (std::size_t k = 0; k < written; ++k) EXPECT_EQ(values[k], static_cast<int>(k));
  values.clear();
  taken.clear();
  for (int k = 0; k < 10; ++k) Take(work->Begin(k, k));
  Take(work->Finish());
  EXPECT_EQ(values, std::vector<int>({0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
  EXPECT_EQ(taken, values);
}

// Work whose beginning thread, between two of its pages, runs other work on the same pool (a
// print inside a print): the threads waiting for the first work go back to the pool, and the
// other work is done.
TEST_F(OrderedWritingTest, WorkBegunMeanwhileOnTheSamePoolIsDone) {
  pool.setMaxThreadCount(2);
  auto outer = Work(8);
  Take(outer->Begin(0, 0));
  Take(outer->Begin(1, 1));
  Take(outer->WaitWritten(1));
  auto inner = Work(4);
  for (int k = 100; k < 120; ++k) Take(inner->Begin(k, k));
  Take(inner->Finish());
  Take(outer->Begin(2, 2));
  Take(outer->Finish());
  std::vector<int> expected{0, 1};
  for (int k = 100; k < 120; ++k) expected.push_back(k);
  expected.push_back(2);
  EXPECT_EQ(taken, expected);
}

}  // namespace

}  // namespace kp
