// Work begun in order on a pool's threads whose results are written in the same order by
// whichever thread finishes the next result due: no thread of its own waits to write, and each
// result is freed by the thread that made it. The work begun and not yet written is bounded.
#pragma once

#include "foundation/Exceptions.h"

#include <QString>
#include <QThreadPool>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <iterator>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace kp {

// What the beginning thread learns of a result written: its key, a note for the log, and the
// error that stopped the writing (nothing after it is written).
struct TWrittenWork {
  int Key = -1;
  QString Note;
  QString Error;
};

template <class TIn, class TOut>
class TOrderedWriting {
  // How long a thread waits for work before it goes back to its pool.
  static constexpr std::chrono::milliseconds kIdleWait{50};

 public:
  // make runs on a pool thread and must not keep in; write runs on one thread at a time, the
  // results in the order begun, and its error stops the writing.
  using TMake = std::function<TOut(TIn&)>;
  using TWrite = std::function<TWrittenWork(TOut&)>;

  // At most maxQueued work waits for a thread (its input is the larger), and at most
  // maxPending is begun and not written: enough that a thread held up (by the system, or by a
  // slow page) does not keep the others waiting.
  TOrderedWriting(QThreadPool& pool, int threadCount, int maxQueued, int maxPending, TMake make,
                  TWrite write)
      : pool_(pool), state_(std::make_shared<TState>()) {
    state_->ThreadCount = std::max(threadCount, 1);
    state_->MaxPending = std::max(maxPending, 1);
    state_->MaxQueued = std::clamp(maxQueued, 1, state_->MaxPending);
    // Woken with room for some work at once, not for every result.
    state_->Slack = std::max(state_->MaxPending / 8, 1);
    state_->QueueSlack = std::max(state_->MaxQueued / 4, 1);
    state_->Slots.resize(static_cast<std::size_t>(state_->MaxPending));
    state_->Garbage.resize(static_cast<std::size_t>(state_->ThreadCount));
    for (int worker = state_->ThreadCount - 1; worker >= 0; --worker)
      state_->FreeWorkers.push_back(worker);
    state_->Make = std::move(make);
    state_->Write = std::move(write);
  }
  ~TOrderedWriting() { Drop(); }
  TOrderedWriting(const TOrderedWriting&) = delete;
  TOrderedWriting& operator=(const TOrderedWriting&) = delete;

  // Begins the work of in, waiting while the most work is pending; gives what was written
  // meanwhile, in order. Once the writing stopped, in is dropped.
  const std::vector<TWrittenWork>& Begin(TIn in, int key) {
    TState& s = *state_;
    std::unique_lock lock(s.Lock);
    if (!s.Failed && (Pending(s) >= s.MaxPending || std::ssize(s.Queue) >= s.MaxQueued))
      WaitRoom(lock, s.MaxPending - s.Slack, s.MaxQueued - s.QueueSlack);
    bool wake = false;
    int startWorker = -1;
    if (!s.Failed) {
      s.Queue.push_back({std::move(in), key, s.Begun++});
      keys_.push_back(key);
      if (s.Idle > s.Waking) {
        ++s.Waking;
        wake = true;
      } else if (!s.FreeWorkers.empty()) {
        startWorker = s.FreeWorkers.back();
        s.FreeWorkers.pop_back();
        ++s.Loops;
      }
    }
    const std::vector<TWrittenWork>& taken = TakeWrittenLocked();
    lock.unlock();
    if (wake) s.WorkChanged.notify_one();
    if (startWorker >= 0) pool_.start([state = state_, startWorker] { Loop(*state, startWorker); });
    return taken;
  }

  // Whether work of the key is begun and not written yet.
  bool Holds(int key) const { return std::find(keys_.begin(), keys_.end(), key) != keys_.end(); }
  // Waits for the work of the key begun last to be written (or the writing to stop).
  const std::vector<TWrittenWork>& WaitWritten(int key) {
    const auto last = std::find(keys_.rbegin(), keys_.rend(), key);
    const auto after = static_cast<int>(std::distance(keys_.rbegin(), last));
    std::unique_lock lock(state_->Lock);
    if (last != keys_.rend() && Pending(*state_) > after) WaitRoom(lock, after, -1);
    return TakeWrittenLocked();
  }

  // Waits for every work begun to be written (or the writing to stop) and ends the threads'
  // work: between jobs no pool thread waits here.
  const std::vector<TWrittenWork>& Finish() {
    TState& s = *state_;
    std::unique_lock lock(s.Lock);
    if (Pending(s) > 0) WaitRoom(lock, 0, -1);
    EndLoops(lock);
    return TakeWrittenLocked();
  }

  // Drops the work not begun yet and waits for the rest, whose results are dropped too: no
  // work outlives the call.
  void Drop() {
    TState& s = *state_;
    std::deque<TItem> dropped;
    std::vector<std::optional<TSlot>> done;
    {
      std::unique_lock lock(s.Lock);
      s.Stop = true;
      dropped.swap(s.Queue);
      EndLoops(lock);
      done.swap(s.Slots);
      s.Slots.resize(static_cast<std::size_t>(s.MaxPending));
      s.Written.clear();
      s.Stop = false;
      s.Failed = false;
      s.Begun = 0;
      s.NextWrite = 0;
    }
    keys_.clear();
  }

 private:
  struct TItem {
    TIn In;
    int Key = -1;
    std::int64_t Ordinal = 0;
  };
  struct TSlot {
    std::optional<TOut> Out;  // none when make failed
    QString Error;
    int Key = -1;
    int Worker = 0;
  };
  // Shared with the pool's threads, which may end after the owner let go of it.
  struct TState {
    std::mutex Lock;                       // guards all below but the functions
    std::condition_variable WorkChanged;   // work queued, or the loops must end
    std::condition_variable WrittenMoved;  // written on, or a loop ended
    std::deque<TItem> Queue;
    std::vector<std::optional<TSlot>> Slots;  // made, by ordinal modulo MaxPending
    std::vector<std::vector<TOut>> Garbage;   // written, for their maker to free
    std::vector<TWrittenWork> Written;        // not taken yet
    std::int64_t Begun = 0;
    std::int64_t NextWrite = 0;
    int ThreadCount = 1;
    int MaxPending = 1;
    int MaxQueued = 1;
    int Slack = 1;
    int QueueSlack = 1;
    int Loops = 0;                 // running or started
    std::vector<int> FreeWorkers;  // the numbers of no loop
    int Idle = 0;                  // loops waiting for work
    int Waking = 0;
    // The counts the beginning thread waits for; none when WakeAtPending is negative.
    int WakeAtPending = -1;
    int WakeAtQueued = 0;
    bool Notified = false;  // of room since the beginning thread began to wait
    bool Writing = false;
    bool Failed = false;
    bool Stop = false;
    bool Ending = false;
    TMake Make;
    TWrite Write;
  };

  static std::int64_t Pending(const TState& s) { return s.Begun - s.NextWrite; }

  // Waits until no more than pending work is pending and no more than queued (when not
  // negative) waits for a thread, or the writing stopped.
  void WaitRoom(std::unique_lock<std::mutex>& lock, int pending, int queued) {
    TState& s = *state_;
    s.WakeAtPending = pending;
    s.WakeAtQueued = queued < 0 ? s.MaxPending : queued;
    s.Notified = false;
    s.WrittenMoved.wait(lock, [&] { return HasRoom(s); });
    s.WakeAtPending = -1;
  }
  // Whether the beginning thread waits, and may go on.
  static bool HasRoom(const TState& s) {
    return s.Failed || (Pending(s) <= s.WakeAtPending && std::ssize(s.Queue) <= s.WakeAtQueued);
  }
  static bool Waiting(const TState& s) { return s.WakeAtPending >= 0; }

  void EndLoops(std::unique_lock<std::mutex>& lock) {
    TState& s = *state_;
    s.Ending = true;
    s.WorkChanged.notify_all();
    s.WrittenMoved.wait(lock, [&] { return s.Loops == 0; });
    s.Ending = false;
    s.Idle = 0;
    s.Waking = 0;
    for (std::vector<TOut>& garbage : s.Garbage) garbage.clear();
  }

  const std::vector<TWrittenWork>& TakeWrittenLocked() {
    taken_.clear();
    taken_.swap(state_->Written);
    const std::size_t written = std::min(taken_.size(), keys_.size());
    keys_.erase(keys_.begin(), keys_.begin() + static_cast<std::ptrdiff_t>(written));
    return taken_;
  }

  // A thread's work until the work ends, or until it waited a while for work: a thread of a
  // shared pool is not kept from other work (a print that this one's job thread runs meanwhile).
  static void Loop(TState& s, int worker) {
    std::unique_lock lock(s.Lock);
    std::vector<TOut>& ownGarbage = s.Garbage[static_cast<std::size_t>(worker)];
    std::vector<TOut> garbage;
    for (;;) {
      garbage.swap(ownGarbage);
      if (s.Stop || s.Queue.empty()) {
        if (!garbage.empty()) {
          lock.unlock();
          garbage.clear();
          lock.lock();
          continue;
        }
        if (s.Stop || s.Ending) break;
        ++s.Idle;
        const bool woken = s.WorkChanged.wait_for(lock, kIdleWait) == std::cv_status::no_timeout;
        --s.Idle;
        // A wake-up meant for a loop that timed out meanwhile wakes no other.
        if (s.Waking > 0 && woken) --s.Waking;
        s.Waking = std::min(s.Waking, s.Idle);
        if (!woken && s.Queue.empty() && ownGarbage.empty()) break;
        continue;
      }
      TItem item = std::move(s.Queue.front());
      s.Queue.pop_front();
      const bool room = Waiting(s) && !s.Notified && HasRoom(s);
      if (room) s.Notified = true;
      lock.unlock();
      if (room) s.WrittenMoved.notify_all();
      garbage.clear();
      TSlot slot;
      slot.Key = item.Key;
      slot.Worker = worker;
      try {
        slot.Out.emplace(s.Make(item.In));
      } catch (...) {
        slot.Error = CurrentExceptionMessage();
      }
      item.In = TIn();
      lock.lock();
      if (s.Stop) continue;
      s.Slots[static_cast<std::size_t>(item.Ordinal % s.MaxPending)] = std::move(slot);
      if (!s.Writing) WriteReady(s, lock);
    }
    --s.Loops;
    s.FreeWorkers.push_back(worker);
    s.WrittenMoved.notify_all();
  }

  // Writes the results made that are due next, in order, outside the lock: those made by then
  // at once, then those made meanwhile.
  static void WriteReady(TState& s, std::unique_lock<std::mutex>& lock) {
    s.Writing = true;
    std::vector<TSlot> due;
    std::vector<TWrittenWork> written;
    for (;;) {
      for (std::int64_t next = s.NextWrite; !s.Stop && !s.Failed; ++next) {
        std::optional<TSlot>& slot = s.Slots[static_cast<std::size_t>(next % s.MaxPending)];
        if (!slot || std::ssize(due) >= s.MaxPending) break;
        due.push_back(std::move(*slot));
        slot.reset();
      }
      if (due.empty()) break;
      lock.unlock();
      for (TSlot& slot : due) {
        TWrittenWork page;
        if (slot.Out) {
          try {
            page = s.Write(*slot.Out);
          } catch (...) {
            page.Error = CurrentExceptionMessage();
          }
        } else {
          page.Error = slot.Error;
        }
        page.Key = slot.Key;
        written.push_back(std::move(page));
        if (!written.back().Error.isEmpty()) break;
      }
      lock.lock();
      for (TSlot& slot : due)
        if (slot.Out)
          s.Garbage[static_cast<std::size_t>(slot.Worker)].push_back(std::move(*slot.Out));
      due.clear();
      s.NextWrite += std::ssize(written);
      if (!written.empty() && !written.back().Error.isEmpty()) {
        // Nothing after the failure is written: the work queued is not made either.
        s.Failed = true;
        s.Queue.clear();
      }
      for (TWrittenWork& page : written) s.Written.push_back(std::move(page));
      written.clear();
      if (Waiting(s) && !s.Notified && HasRoom(s)) {
        s.Notified = true;
        s.WrittenMoved.notify_all();
      }
    }
    s.Writing = false;
  }

  QThreadPool& pool_;
  std::shared_ptr<TState> state_;
  // The beginning thread's own.
  std::deque<int> keys_;  // of the work not taken back as written, in order
  std::vector<TWrittenWork> taken_;
};

}  // namespace kp
