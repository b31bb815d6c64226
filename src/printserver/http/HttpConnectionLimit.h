// The connection caps of an HTTP server whose connections run on threads of their own: the live
// connections are counted, and the accept loop takes a new one only while fewer than the cap run
// (more wait in the listener's accept queue); a peer other than the loopback may hold only so
// many of them at once, so that one machine cannot take every slot.
#pragma once

#include <QString>

#include <condition_variable>
#include <map>
#include <mutex>

namespace kp {

class THttpConnectionLimit {
 public:
  // maxPerPeer 0: no cap per peer.
  explicit THttpConnectionLimit(int maxConnections, int maxPerPeer = 0)
      : max_(maxConnections), maxPerPeer_(maxPerPeer) {}

  // Waits at most timeoutMs until fewer than the cap run; whether there is room.
  bool WaitForRoom(int timeoutMs);
  // Waits at most timeoutMs until none runs; whether none runs.
  bool WaitUntilIdle(int timeoutMs);
  int Count() const;
  // Whether the peer (its address; empty for the loopback, which has no cap of its own) may
  // open one more connection. Only the accept loop adds connections, so the answer holds until
  // it makes the slot.
  bool PeerHasRoom(const QString& peer) const;

  // Counts one connection for its lifetime, and for its peer (empty: the loopback).
  class TSlot {
   public:
    explicit TSlot(THttpConnectionLimit& limit, QString peer = {});
    ~TSlot();
    TSlot(const TSlot&) = delete;
    TSlot& operator=(const TSlot&) = delete;

   private:
    THttpConnectionLimit& limit_;
    const QString peer_;
  };

 private:
  const int max_;
  const int maxPerPeer_;
  mutable std::mutex lock_;  // guards count_ and perPeer_
  std::condition_variable ended_;
  int count_ = 0;
  std::map<QString, int> perPeer_;  // peers with live connections only
};

}  // namespace kp
