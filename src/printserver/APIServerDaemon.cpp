/*
 * Accepts connections on one thread, gives each its own connection object, and runs print work
 * from all of them on a single worker thread. The connections and the daemon share one state
 * block, whose lock and condition variable guard the connection count. Shutdown goes in order: the
 * accept loop, the connections, then the worker.
 */
#include "printserver/APIServerDaemon.h"

#include "foundation/LogSaver.h"
#include "foundation/TcpSocket.h"
#include "printserver/TCPHttpThrd.h"

#include <chrono>
#include <thread>

namespace kp {

std::mutex& APICriticalSection() {
  static std::mutex apiLock;
  return apiLock;
}

// Blocks until the work has finished; an exception thrown by it is rethrown here by get().
void TAPIPrintWorker::Run(const std::function<void()>& work) {
  std::future<void> done;
  {
    std::unique_lock<std::mutex> hold(lock_);
    if (stopping_) {
      // After Stop the work runs on the caller's own thread, as no loop would serve the queue. The
      // lock is released first so that it is not held during the work.
      hold.unlock();
      work();
      return;
    }
    if (!thread_.joinable()) thread_ = std::thread([this] { Loop(); });
    queue_.emplace_back(work);
    // Taken under the lock, because the loop may move the task away as soon as it is released.
    done = queue_.back().get_future();
  }
  wake_.notify_one();
  done.get();
}

void TAPIPrintWorker::Stop() {
  {
    const std::lock_guard<std::mutex> hold(lock_);
    stopping_ = true;
  }
  wake_.notify_one();
  if (thread_.joinable()) thread_.join();
}

void TAPIPrintWorker::Loop() {
  for (;;) {
    std::packaged_task<void()> task;
    {
      std::unique_lock<std::mutex> hold(lock_);
      wake_.wait(hold, [this] { return stopping_ || !queue_.empty(); });
      // Stopping alone does not end the loop: tasks already queued are run first, so their callers
      // do not wait forever.
      if (queue_.empty()) return;
      task = std::move(queue_.front());
      queue_.pop_front();
    }
    task();
  }
}

TAPIServerDaemon::TAPIServerDaemon(TAPIServerBuild build)
    : shared_(std::make_shared<TAPIServerShared>()) {
  shared_->Build = build;
  Server = std::make_unique<TPrintServerTrigger_APIServer>();
}

TAPIServerDaemon::~TAPIServerDaemon() {
  Terminate();
  WaitFor();
  if (!WaitForConnections(60000))
    AddToLog(QStringLiteral("API server \"%1\" stopped with %2 connections still running.")
                 .arg(Server->Name)
                 .arg(ConnectionCount()),
             lmtWarn);
  // Last, because connections still running may be waiting for print work.
  shared_->PrintWorker.Stop();
}

int TAPIServerDaemon::ConnectionCount() const {
  const std::lock_guard<std::mutex> hold(shared_->connectionsLock);
  return shared_->ConnectionCount;
}

bool TAPIServerDaemon::WaitForConnections(int timeoutMs) {
  std::unique_lock<std::mutex> hold(shared_->connectionsLock);
  return shared_->connectionEnded.wait_for(hold, std::chrono::milliseconds(timeoutMs),
                                           [this] { return shared_->ConnectionCount == 0; });
}

void TAPIServerDaemon::StartAndWait() {
  Start();
  // Up to 10 seconds, looked at often: a start is not held up by the wait.
  for (int i = 0; i < 1000 && !listening_ && !Finished(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

void TAPIServerDaemon::Execute() {
  const TPrintServerTrigger_APIServer& trigger = Trigger();
  TTcpListener listener;
  int code = 0;
  const QString error = listener.Listen(Address, static_cast<quint16>(trigger.Port), code);
  if (!error.isEmpty()) {
    ReportStartError(error, static_cast<quint32>(code));
    return;
  }
  listeningPort_ = listener.Port();
  listening_ = true;
  while (!Terminated()) {
    {
      // A full house leaves new connections in the accept queue until one ends.
      std::unique_lock<std::mutex> hold(shared_->connectionsLock);
      // The short waits here and in Accept let the loop notice termination.
      if (!shared_->connectionEnded.wait_for(hold, std::chrono::milliseconds(50), [this] {
            return shared_->ConnectionCount < kMaxAPIConnections;
          }))
        continue;
    }
    const int handle = listener.Accept(50);
    if (handle < 0 || Terminated()) {
      if (handle >= 0) TTcpConnection closing(handle);
      continue;
    }
    auto connection = std::make_unique<TTCPHttpThrd>(handle, shared_, trigger);
    TTCPHttpThrd::Start(std::move(connection));
  }
  listening_ = false;
}

}  // namespace kp
