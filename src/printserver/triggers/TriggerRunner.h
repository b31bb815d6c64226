// The bracket that every execution of a print-server trigger runs in, on the trigger's own
// thread: BeginExecution, the work, EndExecution with the work's error text. It counts the
// execution (also in the running configuration), runs the trigger's actions and writes the
// program log and the trigger log.
#pragma once

#include "foundation/Conversions.h"
#include "printserver/config/PrintServerTrigger.h"
#include "printserver/triggers/TriggerLog.h"

#include <QString>

#include <cstdint>

namespace kp {

// Works on one trigger object (the thread's own copy), changed without a lock; what it reports
// into the running configuration is changed under the program-wide critical section.
class TTriggerRunner {
 public:
  // The trigger must outlive the runner.
  explicit TTriggerRunner(TPrintServerTrigger& trigger) : trigger_(trigger) {}
  TTriggerRunner(const TTriggerRunner&) = delete;
  TTriggerRunner& operator=(const TTriggerRunner&) = delete;

  TPrintServerTrigger& Trigger() const { return trigger_; }

  // EndExecution returns the given error or the error of the action that stopped the run;
  // neither raises.
  QString BeginExecution();
  QString EndExecution(const QString& error, const QString& additionalText);
  QString RunActions();
  // One trigger log row (action none: the trigger's row); time 0 or less means now. Written only
  // with a connection and an insert and when the priority's bit is in the trigger's
  // LogPriorities. Error text, also logged.
  QString WriteLogEntry(const TPrintServerTriggerAction* action, const QString& description,
                        bool keepIdentifier, TDateTime time, int priority);

  ITriggerLogConnection* LogConnection = nullptr;  // not owned
  ITriggerLogInsert* LogQuery = nullptr;           // not owned
  QString ExecutionId;
  std::uint8_t ExecutionLogLevel = 0;  // highest priority met in the current execution
  TDateTime ExecutionStart = 0;

 private:
  void RaiseLogLevel(std::uint8_t level);
  // Counts a failed execution, here and in the running configuration.
  void CountError(const QString& error);

  TPrintServerTrigger& trigger_;
};

}  // namespace kp
