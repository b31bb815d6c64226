/*
 * Polls the print server from two threads and hands the results to the receiver's thread. The
 * connection task decides whether the server is running and wakes the state task, which fetches
 * and parses the trigger states only while it is. Both sleep on one condition variable, which Stop
 * and the request methods notify. The client is held by reference and must outlive the monitor.
 */
#include "gui/printservermanager/PrintServerMonitor.h"

#include "foundation/LogSaver.h"
#include "printserver/config/PrintServerParams.h"

#include <QMetaObject>

namespace kp {

qint64 MonitorTickMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

TPrintServerMonitor::TPrintServerMonitor(const TPrintServerClient& client, QObject* receiver,
                                         TConnectionHandler onConnection, TStateHandler onStates)
    : client_(client),
      receiver_(receiver),
      onConnection_(std::move(onConnection)),
      onStates_(std::move(onStates)) {}

TPrintServerMonitor::~TPrintServerMonitor() { Stop(); }

void TPrintServerMonitor::Start() {
  // A second Start while the tasks run does nothing. After Stop the threads are no longer
  // joinable, so the monitor can be started again.
  if (connectionThread_.joinable()) return;
  stopping_ = false;
  connectionThread_ = std::thread([this] { ConnectionTask(); });
  stateThread_ = std::thread([this] { StateTask(); });
}

void TPrintServerMonitor::Stop() {
  {
    // The flag is set under the lock although it is atomic: otherwise it could change between a
    // waiter's test and its sleep, and the notification would be lost until the timeout.
    const std::lock_guard<std::mutex> hold(waitLock_);
    stopping_ = true;
  }
  wake_.notify_all();
  if (connectionThread_.joinable()) connectionThread_.join();
  if (stateThread_.joinable()) stateThread_.join();
}

void TPrintServerMonitor::RequestStateFetch() {
  {
    const std::lock_guard<std::mutex> hold(waitLock_);
    mustFill_ = true;
  }
  wake_.notify_all();
}

void TPrintServerMonitor::RequestConnectionCheck() {
  {
    const std::lock_guard<std::mutex> hold(waitLock_);
    mustCheck_ = true;
  }
  wake_.notify_all();
}

// A flag already set before the call ends the wait at once, so a request made while a task was
// busy is not lost.
bool TPrintServerMonitor::Wait(int ms, std::atomic<bool>* flag) {
  std::unique_lock<std::mutex> hold(waitLock_);
  wake_.wait_for(hold, std::chrono::milliseconds(ms),
                 [&] { return stopping_.load() || (flag && flag->load()); });
  return !stopping_;
}

void TPrintServerMonitor::Post(std::function<void()> call) {
  // A call queued on the receiver is dropped when the receiver is gone; Stop, which the
  // receiver's owner calls first, waits for the tasks, and the handlers check stopping_.
  QObject* receiver = receiver_.data();
  if (!receiver || stopping_) return;
  QMetaObject::invokeMethod(
      receiver,
      [this, call = std::move(call)] {
        if (!stopping_) call();
      },
      Qt::QueuedConnection);
}

void TPrintServerMonitor::ConnectionTask() {
  while (!stopping_) {
    // Cleared before the check, so that a request arriving during it, such as after a new token,
    // leads to another check.
    mustCheck_ = false;
    bool tokenRefused = false;
    const QString error = client_.CheckConnection(tokenRefused);
    const bool running = error.isEmpty();
    // Set before the state task is woken, which would otherwise still see a stopped server and go
    // back to waiting.
    ServiceIsRunning = running;
    if (running) RequestStateFetch();
    Post([this, running, error, tokenRefused] { onConnection_(running, error, tokenRefused); });
    if (!Wait(running ? RunningCheckIntervalMs : StoppedCheckIntervalMs, &mustCheck_)) return;
  }
}

void TPrintServerMonitor::StateTask() {
  while (!stopping_) {
    if (!ServiceIsRunning) {
      if (!Wait(StateErrorPauseMs, &mustFill_)) return;
      continue;
    }
    mustFill_ = false;
    // Taken before the request is sent: a command given at tick 5000 may be missing from a fetch
    // that started at 4900, even if its answer arrives later.
    const qint64 startTick = MonitorTickMs();
    QString answer;
    QString error = client_.SendServiceRequest(QStringLiteral("/triggers"), QByteArray(), 200,
                                               QString(), answer);
    if (!error.isEmpty()) {
      AddToLog(QStringLiteral("Load TriggerStateList from the service. Error: ") + error, lmtInfo);
      // No flag is passed, so requests cannot shorten the pause after an error; the fetch that
      // follows it serves them.
      if (!Wait(StateErrorPauseMs, nullptr)) return;
      continue;
    }
    // Shared ownership lets the queued call be copied as std::function requires, and keeps the
    // states alive until the handler has run.
    auto states = std::make_shared<TPrintServerParams>();
    error = states->Load(QStringLiteral("-"), answer);
    if (!error.isEmpty()) {
      AddToLog(
          QStringLiteral("Read TriggerStateList that was loaded from the service. Error: ") + error,
          lmtInfo);
      if (!Wait(StateErrorPauseMs, nullptr)) return;
      continue;
    }
    Post([this, states, startTick] { onStates_(states, startTick); });
    if (!Wait(StateIntervalMs, &mustFill_)) return;
  }
}

}  // namespace kp
