/*
 * Accepts API connections on one listening thread, hands each to a pooled connection thread, and
 * runs their prints on a single worker thread. StartAndWait starts the listening thread, whose
 * Execute loop takes connections until it is terminated. What the connections need sits in a
 * shared object that each of them holds as well; its routes and trigger log must be set before the
 * start, because connections read them without a lock. Destruction stops the listener first, then
 * waits for the connections, and stops the print worker last.
 */
#include "printserver/api/APIServerDaemon.h"

#include "foundation/LogSaver.h"
#include "foundation/TcpSocket.h"
#include "printserver/api/TCPHttpThrd.h"
#include "printserver/http/HttpListener.h"

#include <chrono>
#include <thread>

namespace kp {

std::mutex& APICriticalSection() {
  static std::mutex apiLock;
  return apiLock;
}

void TAPIPrintWorker::Run(const std::function<void()>& work) {
  std::future<void> done;
  {
    std::unique_lock<std::mutex> hold(lock_);
    // After a stop no thread takes work from the queue, so the caller runs it itself, with the
    // lock released for as long as it takes.
    if (stopping_) {
      hold.unlock();
      work();
      return;
    }
    // The first work starts the thread, under the lock, so that two first callers cannot start
    // two.
    if (!thread_.joinable()) thread_ = std::thread([this] { Loop(); });
    queue_.emplace_back(work);
    done = queue_.back().get_future();
  }
  wake_.notify_one();
  // Blocks until the task has run and rethrows its exception. The wait also keeps the caller's
  // locals alive, which the work may hold by reference.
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
      // The wait ends only with work or at a stop, so an empty queue means a stop; work queued
      // before it still runs.
      if (queue_.empty()) return;
      task = std::move(queue_.front());
      queue_.pop_front();
    }
    task();
  }
}

TAPIServerDaemon::TAPIServerDaemon(std::vector<TAPIRoute> addedRoutes)
    : shared_(std::make_shared<TAPIServerShared>()) {
  for (TAPIRoute& route : addedRoutes) shared_->Routes.Add(std::move(route));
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
  // Connections still running hold shared_ themselves; their later prints run on their own
  // threads.
  shared_->PrintWorker.Stop();
}

int TAPIServerDaemon::ConnectionCount() const { return shared_->Connections.Count(); }

bool TAPIServerDaemon::WaitForConnections(int timeoutMs) {
  return shared_->Connections.WaitUntilIdle(timeoutMs);
}

void TAPIServerDaemon::SetTriggerLog(ITriggerLogConnection* connection, ITriggerLogInsert* insert) {
  shared_->LogConnection = connection;
  shared_->LogQuery = insert;
}

QString TAPIServerDaemon::StartWork() {
  StartAndWait();
  if (ErrorCode == static_cast<quint32>(kSocketAddressInUse))
    return QStringLiteral(
               "API Server port %1 is already in use. The API Server is probably already "
               "running on this machine.")
        .arg(Trigger().Port);
  return ErrorCode != 0 ? ErrorText : QString();
}

void TAPIServerDaemon::WaitForHandedOnWork() {
  AddToLog(QStringLiteral("Waiting to API Server tasks end..."));
  int waited = 0;
  // Each round counts as 1000 ms, so the timeout line follows after at most 60 rounds.
  while (ConnectionCount() > 0 && waited < 60000) {
    AddToLog(QStringLiteral("API Server task count: %1").arg(ConnectionCount()));
    WaitForConnections(1000);
    waited += 1000;
  }
  if (ConnectionCount() > 0)
    AddToLog(QStringLiteral("Timeout (%1 sec) for waiting to API Server tasks end is exceeded.")
                 .arg(60));
}

void TAPIServerDaemon::StartAndWait() {
  Start();
  // Up to 10 seconds, looked at often: a start is not held up by the wait.
  for (int i = 0; i < 1000 && !listening_ && !Finished(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

void TAPIServerDaemon::Execute() {
  const TPrintServerTrigger_APIServer& trigger = Trigger();
  THttpListener listener(&shared_->Connections);
  int code = 0;
  const QString error = listener.Listen(Address, static_cast<quint16>(trigger.Port), code);
  if (!error.isEmpty()) {
    ReportStartError(error, static_cast<quint32>(code));
    return;
  }
  // Set before the flag, so that whoever sees Listening() true reads the port in use.
  listeningPort_ = listener.Port();
  listening_ = true;
  while (!Terminated()) {
    QString peer;
    const int handle = listener.Next(50, -1, &peer);
    if (handle < 0 || Terminated()) {
      if (handle >= 0) TTcpConnection closing(handle);
      continue;
    }
    auto connection = std::make_unique<TTCPHttpThrd>(handle, peer, shared_, trigger);
    TTCPHttpThrd::Start(std::move(connection));
  }
  listening_ = false;
}

}  // namespace kp
