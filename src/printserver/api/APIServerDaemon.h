// The REST API server: one listening thread that accepts connections and starts one connection
// thread (TTCPHttpThrd) per connection. The designer's desktop print server runs one, with the
// designer's routes added to the table; the print server runs one per enabled REST API trigger.
#pragma once

#include "printserver/api/APIRoutes.h"
#include "printserver/api/PrintedFileInfoList.h"
#include "printserver/config/PrintServerTriggerKinds.h"
#include "printserver/http/HttpConnectionLimit.h"
#include "printserver/triggers/PrintServerTriggerDaemon.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace kp {

class ITriggerLogConnection;
class ITriggerLogInsert;

// Serialises the REST prints of the process and the template loading of the label routes, for
// every server and connection of the process.
std::mutex& APICriticalSection();

// The largest number of live connections of a server (more wait in the listener's accept
// queue), and of one peer address other than the loopback (more are closed at once).
inline constexpr int kMaxAPIConnections = 64;
inline constexpr int kMaxAPIConnectionsPerPeer = 16;

// Runs the prints of a server's requests one after the other on one long-lived thread: Qt keeps
// its font caches per thread, and a print on a new thread for every request builds them anew.
class TAPIPrintWorker {
 public:
  TAPIPrintWorker() = default;
  ~TAPIPrintWorker() { Stop(); }
  TAPIPrintWorker(const TAPIPrintWorker&) = delete;
  TAPIPrintWorker& operator=(const TAPIPrintWorker&) = delete;

  // Runs the work on the worker's thread and returns when it is done, with its exception;
  // once stopped, on the caller's thread.
  void Run(const std::function<void()>& work);
  // Ends the thread after the work queued before.
  void Stop();

 private:
  void Loop();

  std::mutex lock_;  // guards queue_, stopping_ and the start of thread_
  std::condition_variable wake_;
  std::deque<std::packaged_task<void()>> queue_;
  bool stopping_ = false;
  std::thread thread_;
};

// What a server's connections use. Each connection holds it, so it outlives the server object
// while connections still run.
struct TAPIServerShared {
  // Read only once the server has started.
  TAPIRoutes Routes = TAPIRoutes::Standard();
  TPrintedFileInfoList PrintedFiles;
  // The trigger log of the print server; none in the designer. Not owned: they outlive the
  // server's connections.
  ITriggerLogConnection* LogConnection = nullptr;
  ITriggerLogInsert* LogQuery = nullptr;

  TAPIPrintWorker PrintWorker;
  THttpConnectionLimit Connections{kMaxAPIConnections, kMaxAPIConnectionsPerPeer};
};

class TAPIServerDaemon : public TPrintServerTriggerDaemon {
 public:
  // The standard routes, and the rows a program adds (a row of a standard route's method and
  // path replaces it).
  explicit TAPIServerDaemon(std::vector<TAPIRoute> addedRoutes = {});
  // Stops listening and waits up to WaitForConnections' limit for the live connections.
  ~TAPIServerDaemon() override;

  TPrintServerTrigger_APIServer& Trigger() {
    return static_cast<TPrintServerTrigger_APIServer&>(*Server);
  }
  const std::shared_ptr<TAPIServerShared>& Shared() const { return shared_; }
  TPrintedFileInfoList& PrintedFiles() { return shared_->PrintedFiles; }
  int ConnectionCount() const;

  // Starts the thread and waits (at most 10 seconds) until it listens or has ended.
  // ErrorCode 0 then means the server runs; kSocketAddressInUse that the port is taken.
  void StartAndWait();
  bool Listening() const { return listening_; }
  // The port listened on (the configured one, or the free port that port 0 took).
  quint16 ListeningPort() const { return listeningPort_; }
  // Waits until no connection runs, at most timeoutMs; whether none runs.
  bool WaitForConnections(int timeoutMs);

  void SetTriggerLog(ITriggerLogConnection* connection, ITriggerLogInsert* insert) override;
  // StartAndWait; the reason it does not listen.
  QString StartWork() override;
  // Waits up to a minute for the live connections, logging how many are left.
  void WaitForHandedOnWork() override;

  // Listens on every interface ("0.0.0.0"); tests may name another address.
  QString Address = QStringLiteral("0.0.0.0");

 protected:
  void Execute() override;

 private:
  std::shared_ptr<TAPIServerShared> shared_;
  std::atomic<bool> listening_{false};
  std::atomic<quint16> listeningPort_{0};
};

}  // namespace kp
