// One execution of a compiled script: its globals, output, limits (cancellation flag, step
// limit, call depth) and the result with the error text and position.
#pragma once

#include "platform/pascal/PascalError.h"
#include "platform/pascal/PascalValue.h"

#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

namespace kp {

class TPascalExec;
class TPascalProgram;

enum class TPascalRunStatus : quint8 { Ok, Error, Cancelled, StepLimit, Stopped };

struct TPascalRunResult {
  TPascalRunStatus status = TPascalRunStatus::Ok;
  QString message;         // the error text
  QString exceptionClass;  // "Exception", "EConvertError", ... for errors
  TPascalPos pos;          // where the run stopped
  bool IsOk() const { return status == TPascalRunStatus::Ok; }
  // Empty after success; "OperationCanceledByUser" after cancellation; the host's text after
  // Stop; otherwise the error text, " at ", the row, "." and the column.
  QString OutcomeText() const;
};

class TPascalRun {
 public:
  explicit TPascalRun(std::shared_ptr<const TPascalProgram> program);
  ~TPascalRun();
  TPascalRun(const TPascalRun&) = delete;
  TPascalRun& operator=(const TPascalRun&) = delete;

  // Anything the host functions of this run need (not owned).
  void SetHostData(void* data) { hostData_ = data; }
  void* HostData() const { return hostData_; }
  template <typename T>
  T* HostDataAs() const {
    return static_cast<T*>(hostData_);
  }

  // Checked before every statement; the run ends with status Cancelled once it is set.
  void SetCancelFlag(const std::atomic<bool>* flag);
  // Statements a run may execute (0 = no limit).
  void SetStepLimit(qint64 steps);
  // Nesting of script routine calls before "Stack overflow" (default 1000).
  void SetMaxCallDepth(int depth);
  // Called every `everySteps` statements, e.g. to process window messages during a test run.
  void SetPollHook(std::function<void()> hook, qint64 everySteps);
  // For the poll hook and host functions while the script runs: ends the run at once with
  // status Stopped and the text (a time limit, say); neither except nor finally parts run.
  [[noreturn]] void Stop(const QString& message);

  // Global variables of the script and host variables; they start with their declared
  // values when the run is created. SetGlobal converts the value to the variable's type and
  // is false for an unknown name or a value of no such form.
  bool SetGlobal(const QString& name, const TPascalValue& value);
  TPascalValue Global(const QString& name) const;

  // Runs the main block.
  TPascalRunResult Execute();
  // Calls a top-level routine, or a procedure value the script handed out, with value
  // arguments; `result` receives a function's result.
  TPascalRunResult Call(const QString& routineName, const std::vector<TPascalValue>& args,
                        TPascalValue* result = nullptr);
  TPascalRunResult Call(const TPascalValue& routine, const std::vector<TPascalValue>& args,
                        TPascalValue* result = nullptr);
  // For host functions while the script runs: calls a procedure value (a callback the
  // script passed). A script error propagates to the caller and on through the script.
  // Procedure values and objects a script hands out refer to its program: keep this run
  // (which holds the program) and the engine alive while the host keeps them.
  TPascalValue Invoke(const TPascalValue& routine, const std::vector<TPascalValue>& args);

  // What the built-in Write and WriteLn produced (WriteLn puts CR LF before its text unless
  // the output is still empty).
  const QString& Output() const;
  qint64 Steps() const;
  const TPascalProgram& Program() const { return *program_; }

 private:
  TPascalRunResult Guarded(const std::function<void()>& body);
  TPascalValue CallRoutine(const TPascalValue& routine, const std::vector<TPascalValue>& args);

  std::shared_ptr<const TPascalProgram> program_;
  std::unique_ptr<TPascalExec> exec_;
  void* hostData_ = nullptr;
  int running_ = 0;
};

}  // namespace kp
