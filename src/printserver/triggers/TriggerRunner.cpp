/*
 * Runs the start and end of a trigger's execution, its conditional actions and its log rows.
 * BeginExecution sets the identifier, start time and level that the later rows use, so it has to
 * come before EndExecution, which either records the error it is given or runs the actions. The
 * runner's own trigger is changed directly, while its match in the running configuration is
 * touched under the program lock. Failures are turned into returned text, and the level in
 * ExecutionLogLevel only rises between two starts.
 */
#include "printserver/triggers/TriggerRunner.h"

#include "foundation/ContentType.h"
#include "foundation/Exceptions.h"
#include "foundation/FormatSettings.h"
#include "foundation/LangConst.h"
#include "foundation/LangFormat.h"
#include "foundation/LogSaver.h"
#include "foundation/ProgramCriticalSection.h"
#include "foundation/TextUtils.h"
#include "printserver/config/PrintServerParams.h"
#include "printserver/triggers/TriggerConditionFormulas.h"
#include "printserver/triggers/TriggerFileOperations.h"

namespace kp {

namespace {

// Priorities 0, 1 and 2 give the bits 1, 2 and 4, so a LogPriorities of 5 takes information and
// errors but no warnings. Any other priority gives 0 and is not written.
std::uint8_t PriorityBit(int priority) {
  return priority >= 0 && priority <= 2 ? static_cast<std::uint8_t>(1u << priority) : 0;
}

// Met by a true boolean or by a value whose text reads as exactly 1 with the configured decimal
// separator. Text such as " 1 " passes; 2 or a text that is no number does not.
bool ConditionIsMet(const QVariant& value, TFieldDataType type) {
  if (type == ptBoolean && value.toBool()) return true;
  double number = 0;
  return TryStrToFloat(VariantToText(value).trimmed(), FormatSettings().decimalSeparator, number) &&
         number == 1;
}

// A row the trigger log does not take is told in the program log, so that it is not lost unseen.
QString LoggedLogFailure(const QString& error) {
  if (!error.isEmpty())
    AddToLog(QStringLiteral("Error writing the trigger log: ") + error, lmtError);
  return error;
}

}  // namespace

QString TTriggerRunner::BeginExecution() {
  TPrintServerTrigger& trigger = trigger_;
  ExecutionId = TPrintServerTrigger::NewIdText(false);
  ExecutionStart = NowDateTime();
  ExecutionLogLevel = 0;
  trigger.LastEventDateTime = ExecutionStart;
  ++trigger.EventCount;
  {
    const TProgramLock lock(ProgramCriticalSection());
    // The match may be absent, and then only the runner's own copy counts. The pointer is used
    // only while the lock is held.
    if (TPrintServerTrigger* match = MatchInRunningConfiguration(trigger)) {
      ++match->EventCount;
      match->LastEventDateTime = trigger.LastEventDateTime;
    }
  }
  trigger.ClearLastError();
  trigger.SetBackupFilePath(QString());
  return {};
}

QString TTriggerRunner::EndExecution(const QString& error, const QString& additionalText) {
  const TPrintServerTrigger& trigger = trigger_;
  QString result = error;
  try {
    const QString suffix = additionalText.isEmpty() ? QString() : u' ' + additionalText;
    // An execution that failed before this point runs none of its actions; it is counted, logged
    // and returned as it came.
    if (!error.isEmpty()) {
      CountError(error);
      trigger.Log(
          QStringLiteral("Trigger \"%1\" was executed with error: %2.").arg(trigger.Name, error) +
              suffix,
          lmtError);
      WriteLogEntry(
          nullptr,
          FormatLangText(GetLangConst(QStringLiteral("cPrintServer_msg006")), {error}) + suffix,
          true, ExecutionStart, 2);
      return result;
    }
    // The actions run before the trigger's row is written, because that row carries the highest
    // priority they raised.
    result = RunActions();
    // An action that stopped the run ends the execution with its error, so it counts as one.
    if (!result.isEmpty()) CountError(result);
    trigger.Log(QStringLiteral("Trigger \"%1\" was executed.").arg(trigger.Name) + suffix,
                ExecutionLogLevel);
    WriteLogEntry(nullptr, GetLangConst(QStringLiteral("cPrintServer_msg007")) + suffix, true,
                  ExecutionStart, ExecutionLogLevel);
  } catch (...) {
    const QString message = CurrentExceptionMessage();
    // An empty result means that nothing had failed before the exception, so its message becomes
    // the execution's error.
    if (result.isEmpty())
      result = message;
    else  // the run's own error is the one returned
      AddToLog(QStringLiteral("Trigger \"%1\": %2").arg(trigger.Name, message), lmtError);
  }
  return result;
}

// Goes through the actions in their order. A disabled action, an unmet condition or an ignored
// failure leads on to the next one; any other failure ends the run and its message is returned.
// Empty means that the end was reached.
QString TTriggerRunner::RunActions() {
  TPrintServerTrigger& trigger = trigger_;
  for (const auto& item : trigger.Actions) {
    TPrintServerTriggerAction& action = *item;
    if (!action.Enabled) continue;
    const auto* fileOperation =
        dynamic_cast<const TPrintServerTriggerAction_FileOperation*>(&action);
    const QString detail = fileOperation
                               ? FormatLangText(GetLangConst(QStringLiteral("cPrintServer_msg004")),
                                                {fileOperation->Path, fileOperation->PathTo})
                               : QString();
    // Reports to the program log and the trigger log, and raises the level that EndExecution later
    // gives to the trigger's own row.
    auto reportFailure = [&](const QString& message, int priority) {
      trigger.Log(QStringLiteral("Action \"%1\" completed with error: %2 %3")
                      .arg(action.Name, message, detail),
                  priority);
      WriteLogEntry(
          &action,
          FormatLangText(GetLangConst(QStringLiteral("cPrintServer_msg005")), {message, detail}),
          false, 0, priority);
      RaiseLogLevel(static_cast<std::uint8_t>(priority));
    };
    try {
      const QString formula = StripContentTypeMarker(action.Condition);
      // A condition with nothing but blanks after its marker is no condition, and the action runs.
      if (!formula.trimmed().isEmpty()) {
        // Only formulas decide; a condition in a script language never lets the action run.
        if (GetContentTypeOfText(action.Condition) != ctFormula) continue;
        QVariant value;
        TFieldDataType type = ptUnknown;
        EvaluateTriggerCondition(formula, trigger, trigger.Variables, value, type);
        // A formula that yields an error only skips its action: the run goes on and the
        // execution's level stays as it was. A formula that raises goes to the outer handler and
        // stops the run.
        if (type == ptError) {
          trigger.Log(VariantToText(value), lmtError);
          continue;
        }
        if (!ConditionIsMet(value, type)) continue;
      }
      if (!fileOperation || fileOperation->Operation == foNone) continue;
      try {
        ExecuteFileOperation(*fileOperation);
      } catch (...) {
        // IgnoreFailure covers the file operation alone. Rethrowing reaches the outer handler,
        // which reports an error and ends the run; an ignored failure is reported as a warning.
        if (!action.IgnoreFailure) throw;
        reportFailure(CurrentExceptionMessage(), lmtWarn);
        continue;
      }
      trigger.Log(QStringLiteral("Action \"%1\" completed. %2").arg(action.Name, detail), lmtInfo);
      WriteLogEntry(&action, detail, false, 0, 0);
    } catch (...) {
      const QString message = CurrentExceptionMessage();
      reportFailure(message, lmtError);
      return message;
    }
  }
  return {};
}

QString TTriggerRunner::WriteLogEntry(const TPrintServerTriggerAction* action,
                                      const QString& description, bool keepIdentifier,
                                      TDateTime time, int priority) {
  const TPrintServerTrigger& trigger = trigger_;
  // Tested before the lock is taken, so a row that is not wanted costs no waiting. Empty is
  // returned then, just as for a row that was written.
  if (!LogConnection || !LogQuery || !(PriorityBit(priority) & trigger.LogPriorities)) return {};
  try {
    const TProgramLock lock(ProgramCriticalSection());
    // Connects on demand, still under the lock that callers of the log interfaces must hold.
    if (!LogConnection->IsConnected()) {
      const QString error = LogConnection->Connect();
      if (!error.isEmpty()) return LoggedLogFailure(error);
    }
    // EndExecution keeps the identifier because the action rows already written name it as their
    // parent; a new one here would cut them off from the trigger's row. For an action row the flag
    // has no effect.
    if (!action && !keepIdentifier) ExecutionId = TPrintServerTrigger::NewIdText(false);
    TTriggerLogRow row;
    row.Priority = priority;
    row.Description = description;
    // Action rows pass 0 and get the present time, while the trigger's row passes the start of the
    // execution.
    row.Timestamp = FormatDateTimeText(false, true, true, time > 0 ? time : NowDateTime());
    if (action) {
      row.Id = TPrintServerTrigger::NewIdText(false);
      row.ElementName = action->Name;
      row.ElementId = TPrintServerTriggerAction::TypeToStr(action->ActionType, false);
      row.ElementType = QStringLiteral("action");
      // Links the action's row to the row that the trigger writes under the same identifier at the
      // end.
      row.ParentId = ExecutionId;
      row.ActionId = action->ActionId;
    } else {
      row.Id = ExecutionId;
      row.ElementName = trigger.Name;
      row.ElementId = TPrintServerTrigger::TypeToStr(trigger.TriggerType, false);
      row.ElementType = QStringLiteral("trigger");
      row.ParentId = TPrintServerTrigger::NewIdText(true);
    }
    return LoggedLogFailure(LogQuery->Execute(row));
  } catch (...) {
    return LoggedLogFailure(CurrentExceptionMessage());
  }
}

// Never lowers the level, so a later success cannot hide an earlier failure; BeginExecution sets
// it back to 0.
void TTriggerRunner::RaiseLogLevel(std::uint8_t level) {
  if (level > ExecutionLogLevel) ExecutionLogLevel = level;
}

void TTriggerRunner::CountError(const QString& error) {
  TPrintServerTrigger& trigger = trigger_;
  {
    // The lock covers just the shared configuration and is released before the runner's own copy
    // is changed.
    const TProgramLock lock(ProgramCriticalSection());
    if (TPrintServerTrigger* match = MatchInRunningConfiguration(trigger)) {
      ++match->ErrorCount;
      match->SetLastError(error);
    }
  }
  ++trigger.ErrorCount;
  trigger.SetLastError(error);
}

}  // namespace kp
