// The print server manager's two background tasks: the connection check (every 10 s while the
// server answers, every 2 s while not) and the fetch of the trigger states (about every 2 s
// while the server answers, at once on request). Their results reach the main thread as queued
// calls on a receiver object, so a slow or vanished server never holds up the window.
#pragma once

#include "gui/printservermanager/PrintServerClient.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace kp {

class TPrintServerParams;

// Milliseconds of a steady clock, for the fetch-after-command handshake.
qint64 MonitorTickMs();

class TPrintServerMonitor {
 public:
  // running, and the error text of the check (empty when running); tokenRefused for a 401.
  using TConnectionHandler =
      std::function<void(bool running, const QString& error, bool tokenRefused)>;
  // The states as the server reported them, and the tick at which that fetch started.
  using TStateHandler =
      std::function<void(std::shared_ptr<TPrintServerParams> states, qint64 startTickMs)>;

  TPrintServerMonitor(const TPrintServerClient& client, QObject* receiver,
                      TConnectionHandler onConnection, TStateHandler onStates);
  ~TPrintServerMonitor();
  TPrintServerMonitor(const TPrintServerMonitor&) = delete;
  TPrintServerMonitor& operator=(const TPrintServerMonitor&) = delete;

  void Start();
  // Ends both tasks and waits for them; no handler runs afterwards.
  void Stop();
  // The state task fetches again at once (MustFillTriggerStateList).
  void RequestStateFetch();
  // The connection is checked again at once (after a new token).
  void RequestConnectionCheck();

  // Written by the connection task, read by the state task and the window.
  std::atomic<bool> ServiceIsRunning{false};

  int RunningCheckIntervalMs = 10000;
  int StoppedCheckIntervalMs = 2000;
  int StateErrorPauseMs = 3000;
  int StateIntervalMs = 1800;  // 9 waits of 200 ms

 private:
  void ConnectionTask();
  void StateTask();
  // Waits up to ms, ending early on Stop or when flag becomes true; false once stopping.
  bool Wait(int ms, std::atomic<bool>* flag);
  void Post(std::function<void()> call);

  const TPrintServerClient& client_;
  QPointer<QObject> receiver_;
  TConnectionHandler onConnection_;
  TStateHandler onStates_;
  std::mutex waitLock_;  // guards the wake-ups of both tasks
  std::condition_variable wake_;
  std::atomic<bool> stopping_{false};
  std::atomic<bool> mustFill_{false};
  std::atomic<bool> mustCheck_{false};
  std::thread connectionThread_;
  std::thread stateThread_;
};

}  // namespace kp
