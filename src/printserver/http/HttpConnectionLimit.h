// The connection cap of an HTTP server whose connections run on threads of their own: the live
// connections are counted, and the accept loop takes a new one only while fewer than the cap run
// (more wait in the listener's accept queue).
#pragma once

#include <condition_variable>
#include <mutex>

namespace kp {

class THttpConnectionLimit {
 public:
  explicit THttpConnectionLimit(int maxConnections) : max_(maxConnections) {}

  // Waits at most timeoutMs until fewer than the cap run; whether there is room.
  bool WaitForRoom(int timeoutMs);
  // Waits at most timeoutMs until none runs; whether none runs.
  bool WaitUntilIdle(int timeoutMs);
  int Count() const;

  // Counts one connection for its lifetime.
  class TSlot {
   public:
    explicit TSlot(THttpConnectionLimit& limit);
    ~TSlot();
    TSlot(const TSlot&) = delete;
    TSlot& operator=(const TSlot&) = delete;

   private:
    THttpConnectionLimit& limit_;
  };

 private:
  const int max_;
  mutable std::mutex lock_;  // guards count_
  std::condition_variable ended_;
  int count_ = 0;
};

}  // namespace kp
