#include "printserver/http/HttpConnectionLimit.h"

#include <chrono>

namespace kp {

bool THttpConnectionLimit::WaitForRoom(int timeoutMs) {
  std::unique_lock<std::mutex> hold(lock_);
  return ended_.wait_for(hold, std::chrono::milliseconds(timeoutMs),
                         [this] { return count_ < max_; });
}

bool THttpConnectionLimit::WaitUntilIdle(int timeoutMs) {
  std::unique_lock<std::mutex> hold(lock_);
  return ended_.wait_for(hold, std::chrono::milliseconds(timeoutMs),
                         [this] { return count_ == 0; });
}

int THttpConnectionLimit::Count() const {
  const std::lock_guard<std::mutex> hold(lock_);
  return count_;
}

THttpConnectionLimit::TSlot::TSlot(THttpConnectionLimit& limit) : limit_(limit) {
  const std::lock_guard<std::mutex> hold(limit_.lock_);
  ++limit_.count_;
}

THttpConnectionLimit::TSlot::~TSlot() {
  const std::lock_guard<std::mutex> hold(limit_.lock_);
  --limit_.count_;
  limit_.ended_.notify_all();
}

}  // namespace kp
