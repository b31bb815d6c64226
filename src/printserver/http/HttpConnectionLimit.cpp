/*
 * Counts live connections in total and per peer under one mutex. A TSlot adds its connection when
 * it is made and takes it off when it is destroyed, which wakes the threads waiting for room or
 * for the last connection to end.
 */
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

bool THttpConnectionLimit::PeerHasRoom(const QString& peer) const {
  // Returns before taking the lock: the loopback and a server without a cap per peer are not
  // limited here.
  if (peer.isEmpty() || maxPerPeer_ <= 0) return true;
  const std::lock_guard<std::mutex> hold(lock_);
  const auto it = perPeer_.find(peer);
  return it == perPeer_.end() || it->second < maxPerPeer_;
}

THttpConnectionLimit::TSlot::TSlot(THttpConnectionLimit& limit, QString peer)
    : limit_(limit), peer_(std::move(peer)) {
  const std::lock_guard<std::mutex> hold(limit_.lock_);
  ++limit_.count_;
  if (!peer_.isEmpty()) ++limit_.perPeer_[peer_];
}

THttpConnectionLimit::TSlot::~TSlot() {
  const std::lock_guard<std::mutex> hold(limit_.lock_);
  --limit_.count_;
  if (!peer_.isEmpty()) {
    const auto it = limit_.perPeer_.find(peer_);
    if (it != limit_.perPeer_.end() && --it->second <= 0) limit_.perPeer_.erase(it);
  }
  // The waiters have different conditions: with a cap of 10, a drop from 10 to 9 satisfies
  // WaitForRoom but not WaitUntilIdle, so all are woken.
  limit_.ended_.notify_all();
}

}  // namespace kp
