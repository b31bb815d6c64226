// Whether the maker's web site answers, checked once on a thread of its own at start-up.
#pragma once

#include "foundation/NetParams.h"
#include "foundation/ProxyParams.h"

#include <atomic>
#include <optional>
#include <thread>

namespace kp {

class TCheckInternetExists {
 public:
  TCheckInternetExists(const TNetParams& net, std::optional<TProxyParams> proxy);
  TCheckInternetExists(const TCheckInternetExists&) = delete;
  TCheckInternetExists& operator=(const TCheckInternetExists&) = delete;
  // Waits for a running check (at most its two time-outs of 2000 ms).
  ~TCheckInternetExists();

  // Starts the check; a second call does nothing.
  void Start();
  // Waits for the check to end.
  void Wait();
  // True once the check has reached the site; false before and after a failed check. Any thread.
  bool Exists() const { return fExists.load(); }

 private:
  TNetParams fNet;
  std::optional<TProxyParams> fProxy;
  std::atomic<bool> fExists{false};
  std::thread fThread;
};

}  // namespace kp
