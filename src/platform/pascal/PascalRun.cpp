/*
 * Runs one compiled script and turns whatever ends it into a TPascalRunResult. The constructor
 * fills the globals from the program. Execute and both forms of Call pass through Guarded, which
 * catches exceptions and clears the execution state once the outermost call ends. Invoke goes
 * straight to CallRoutine, so its errors travel on through the running script. Guarded leaves the
 * globals alone, so a routine called after Execute sees what the main block stored in them.
 */
#include "platform/pascal/PascalRun.h"

#include "foundation/LogSaver.h"
#include "foundation/Result.h"
#include "platform/pascal/PascalExec.h"
#include "platform/pascal/PascalNode.h"
#include "platform/pascal/PascalProgram.h"

namespace kp {

// Error and StepLimit share the default branch: the message "Bad value" at row 3, column 7 gives
// "Bad value at 3.7". Stopped leaves the position out, because Stop records none.
QString TPascalRunResult::OutcomeText() const {
  switch (status) {
    case TPascalRunStatus::Ok:
      return QString();
    case TPascalRunStatus::Cancelled:
      return kOperationCanceledByUser;
    case TPascalRunStatus::Stopped:
      return message;
    default:
      return QStringLiteral("%1 at %2.%3").arg(message).arg(pos.row).arg(pos.col);
  }
}

TPascalRun::TPascalRun(std::shared_ptr<const TPascalProgram> program)
    : program_(std::move(program)), exec_(std::make_unique<TPascalExec>(this, program_.get())) {
  exec_->globals.resize(static_cast<size_t>(program_->globalCount));
  for (const TPascalGlobal& g : program_->globals)
    exec_->globals[static_cast<size_t>(g.slot)] =
        g.hasInitial ? CopyForStorage(g.initial) : DefaultValueOf(g.type);
  // This raw pointer into the vector is taken after the resize; resizing globals later would leave
  // it dangling.
  exec_->display[0] = exec_->globals.data();
}

// Defined here because the header only declares TPascalExec, and unique_ptr needs the complete
// type to delete it.
TPascalRun::~TPascalRun() = default;

void TPascalRun::SetCancelFlag(const std::atomic<bool>* flag) { exec_->cancelFlag = flag; }

void TPascalRun::SetStepLimit(qint64 steps) {
  // A negative limit becomes 0, which means no limit.
  exec_->stepLimit = std::max<qint64>(steps, 0);
  exec_->ResetSteps();
}

void TPascalRun::SetMaxCallDepth(int depth) { exec_->maxCallDepth = std::max(depth, 1); }

void TPascalRun::SetPollHook(std::function<void()> hook, qint64 everySteps) {
  exec_->pollHook = std::move(hook);
  exec_->pollEvery = everySteps;
  exec_->ResetSteps();
}

// Guarded turns this exception into status Stopped, so it must be thrown below a Guarded body;
// elsewhere it would reach the host as a plain C++ exception.
void TPascalRun::Stop(const QString& message) {
  throw EPascalAbort{EPascalAbort::Reason::Stopped, message, TPascalPos()};
}

bool TPascalRun::SetGlobal(const QString& name, const TPascalValue& value) {
  const TPascalGlobal* g = program_->FindGlobal(name);
  if (!g) return false;
  try {
    // The slot is assigned only after the conversion succeeds, so a refused value leaves the old
    // one in place.
    exec_->globals[static_cast<size_t>(g->slot)] = CopyForStorage(ConvertToType(value, g->type));
  } catch (const TException& e) {
    AddToLog(QStringLiteral("The script variable \"%1\" cannot take the value: %2")
                 .arg(name, e.Message()),
             lmtError);
    return false;
  }
  return true;
}

TPascalValue TPascalRun::Global(const QString& name) const {
  const TPascalGlobal* g = program_->FindGlobal(name);
  return g ? exec_->globals[static_cast<size_t>(g->slot)] : TPascalValue();
}

// Calls can nest: a host function reached from Execute may use Call, which raises running_ to 2.
// Only the outermost level restarts the step count, so nested calls use up the same step limit. A
// failure in a nested call comes back as its result and is not thrown into the outer script.
TPascalRunResult TPascalRun::Guarded(const std::function<void()>& body) {
  TPascalRunResult result;
  if (running_ == 0) {
    exec_->ResetSteps();
    exec_->MarkStack();
  }
  ++running_;
  try {
    body();
  } catch (const EPascalError& e) {
    result.status = TPascalRunStatus::Error;
    result.message = e.Message();
    result.exceptionClass = e.ClassName();
    result.pos = e.Pos();
  } catch (const EPascalAbort& a) {
    switch (a.reason) {
      case EPascalAbort::Reason::Cancelled:
        result.status = TPascalRunStatus::Cancelled;
        break;
      case EPascalAbort::Reason::StepLimit:
        result.status = TPascalRunStatus::StepLimit;
        break;
      case EPascalAbort::Reason::Stopped:
        result.status = TPascalRunStatus::Stopped;
        break;
    }
    result.message = a.message;
    result.pos = a.pos;
  } catch (const TException& e) {
    // This exception type supplies no script position here, so pos keeps its default.
    result.status = TPascalRunStatus::Error;
    result.message = e.Message();
    result.exceptionClass = QStringLiteral("Exception");
  } catch (const std::exception& e) {
    result.status = TPascalRunStatus::Error;
    result.message = QString::fromUtf8(e.what());
    result.exceptionClass = QStringLiteral("Exception");
  }
  --running_;
  // An exception can leave entries behind in this state. A nested call must not clear them,
  // because the outer script is still using them.
  if (running_ == 0) {
    exec_->argStack.clear();
    exec_->handling.clear();
    exec_->callDepth = 0;
  }
  return result;
}

TPascalRunResult TPascalRun::Execute() {
  return Guarded([this] {
    // A program without a main block ends at once with status Ok.
    if (program_->main) program_->main->Exec(*exec_);
  });
}

TPascalRunResult TPascalRun::Call(const QString& routineName, const std::vector<TPascalValue>& args,
                                  TPascalValue* result) {
  const TPascalRoutine* r = program_->FindRoutine(routineName);
  // An unknown name is reported without entering Guarded, so nothing runs and the step count is
  // not restarted.
  if (!r) {
    TPascalRunResult failed;
    failed.status = TPascalRunStatus::Error;
    failed.message = QStringLiteral("Unknown identifier '%1'").arg(routineName);
    failed.exceptionClass = QStringLiteral("Exception");
    return failed;
  }
  return Call(TPascalValue::FromRoutine(r), args, result);
}

TPascalRunResult TPascalRun::Call(const TPascalValue& routine,
                                  const std::vector<TPascalValue>& args, TPascalValue* result) {
  return Guarded([&] {
    TPascalValue value = CallRoutine(routine, args);
    // Reached only when the routine returns normally; after a failure the caller's variable is
    // unchanged.
    if (result) *result = std::move(value);
  });
}

TPascalValue TPascalRun::Invoke(const TPascalValue& routine,
                                const std::vector<TPascalValue>& args) {
  return CallRoutine(routine, args);
}

TPascalValue TPascalRun::CallRoutine(const TPascalValue& routine,
                                     const std::vector<TPascalValue>& args) {
  const TPascalRoutine* r =
      routine.Kind() == TPascalValueKind::Routine ? routine.RawRoutine() : nullptr;
  if (!r)
    throw EPascalError(QStringLiteral("Could not call a nil procedure"),
                       QStringLiteral("Exception"));
  const auto& params = r->signature.params;
  // Trailing arguments may be left out down to RequiredCount: with three parameters of which one
  // is required, one to three arguments pass. The loop below fills the gaps with default values.
  if (args.size() > params.size() || static_cast<int>(args.size()) < r->signature.RequiredCount())
    throw EPascalError(QStringLiteral("Invalid number of parameters"), QStringLiteral("Exception"));
  // Var parameters receive places of their own; what the routine writes there is dropped.
  std::vector<TPascalValue> holders(params.size());
  std::vector<TPascalValue> prepared;
  prepared.reserve(params.size());
  for (size_t i = 0; i < params.size(); ++i) {
    TPascalValue arg = i < args.size() ? args[i] : params[i].defaultValue;
    if (params[i].IsByRef()) {
      // The references point into holders, which therefore gets its full size up front and has to
      // live until InvokeRoutine returns.
      holders[i] = ConvertToType(arg, params[i].type);
      prepared.push_back(TPascalValue::RefTo(&holders[i]));
    } else {
      prepared.push_back(CopyForStorage(arg));
    }
  }
  return InvokeRoutine(*exec_, *r, prepared, r->pos);
}

const QString& TPascalRun::Output() const { return exec_->output; }

qint64 TPascalRun::Steps() const { return exec_->Steps(); }

}  // namespace kp
