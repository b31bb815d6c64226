// The thread that runs one print-server trigger. Each kind of trigger (the REST API server, the
// file and the data-change trigger) derives from it, creates its own trigger object as Server,
// receives the configured trigger's settings by Assign and does its work in Execute; its row in
// TriggerKinds.h makes it.
#pragma once

#include "printserver/config/PrintServerTrigger.h"

#include <QString>

#include <atomic>
#include <memory>
#include <thread>

namespace kp {

class ITriggerLogConnection;
class ITriggerLogInsert;

class TPrintServerTriggerDaemon {
 public:
  // The thread is created suspended: Start runs Execute.
  TPrintServerTriggerDaemon() = default;
  // Asks the thread to end and waits for it. A derived class stops it in its own destructor,
  // before its members go.
  virtual ~TPrintServerTriggerDaemon();
  TPrintServerTriggerDaemon(const TPrintServerTriggerDaemon&) = delete;
  TPrintServerTriggerDaemon& operator=(const TPrintServerTriggerDaemon&) = delete;

  void Start();
  // The trigger log of the print server, before the start; not owned, they outlive the thread.
  // A kind that writes no trigger log rows keeps none.
  virtual void SetTriggerLog(ITriggerLogConnection* connection, ITriggerLogInsert* insert) {
    (void)connection;
    (void)insert;
  }
  // Starts the thread. Error text when the work could not start; a kind that can tell waits
  // for that (the REST API server until it listens).
  virtual QString StartWork() {
    Start();
    return {};
  }
  // After the thread has ended: waits for the work it handed on (the REST API server's
  // connections).
  virtual void WaitForHandedOnWork() {}
  // Sets the terminated flag that Execute watches.
  void Terminate() { terminated_ = true; }
  bool Terminated() const { return terminated_; }
  bool Finished() const { return finished_; }
  // Waits until the thread has ended (returns at once when it never started).
  void WaitFor();

  std::unique_ptr<TPrintServerTrigger> Server;
  QString ErrorText;  // why the thread could not start its work
  quint32 ErrorCode = 0;

 protected:
  virtual void Execute() = 0;
  // Records why the work could not start and shows it as the trigger's configuration error in
  // the running configuration.
  void ReportStartError(const QString& text, quint32 code);

 private:
  std::thread thread_;
  std::atomic<bool> terminated_{false};
  std::atomic<bool> finished_{false};
};

}  // namespace kp
