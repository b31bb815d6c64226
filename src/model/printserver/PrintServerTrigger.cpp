/*
 * Keeps, stores and runs a print server trigger, which carries a list of actions. A run is
 * BeginExecution followed by EndExecution; the latter runs the actions through RunActions unless
 * it is handed an error. The object that runs may be a separate copy of a trigger in the running
 * configuration, so events, errors and configuration errors are also written to that counterpart
 * while the program-wide critical section is held. Log rows of one run share ExecutionId, which is
 * why BeginExecution has to come first. FromJSON and ToJSON leave what differs by kind to
 * KindFromJSON and KindToJSON.
 */
#include "model/printserver/PrintServerTrigger.h"

#include "foundation/ContentType.h"
#include "foundation/FormatSettings.h"
#include "foundation/LangConst.h"
#include "foundation/LangFormat.h"
#include "foundation/LogSaver.h"
#include "foundation/ProgramCriticalSection.h"
#include "foundation/TextUtils.h"
#include "model/TriggerConditions.h"
#include "model/data/AllFieldsMain.h"
#include "model/printserver/PrintServerJsonKeys.h"
#include "model/printserver/PrintServerParams.h"
#include "model/printserver/PrintServerTriggerKinds.h"

namespace kp {

namespace {

namespace pj = printserverjson;

// Indexed by trigger type, as is kTypeCaptions, so both must keep the order of the enumeration
// from pttAPIServer up to pttNone. The names are also the JSON values of "type", and StrToType
// compares them exactly.
const char* const kTypeNames[] = {"apiServer", "file", "dataChange"};
const char* const kTypeCaptions[] = {"cPrintServerTrigger_APIServer", "cPrintServerTrigger_File",
                                     "cPrintServerTrigger_DataChange"};

// The trigger of the running configuration that `trigger` stands for, when it is another
// object. The caller holds the program-wide critical section.
TPrintServerTrigger* MatchInRunningConfiguration(const TPrintServerTrigger& trigger) {
  TPrintServerParams* running = RunningPrintServerParams();
  TPrintServerTrigger* match = running ? running->FindMatchingTrigger(trigger) : nullptr;
  // A trigger that is itself part of the running configuration yields null. Callers update both
  // their own object and the match, so without this test one event on such a trigger would count
  // twice.
  return match == &trigger ? nullptr : match;
}

// Maps priority 0, 1 or 2 to the value 1, 2 or 4 in LogPriorities. Other priorities give 0, so
// WriteLogEntry writes no row for them.
std::uint8_t PriorityBit(int priority) {
  return priority >= 0 && priority <= 2 ? static_cast<std::uint8_t>(1u << priority) : 0;
}

// A condition holds for a true boolean or for a value whose text is the number 1: " 1 " passes
// after trimming, 2 does not. Text that is no number counts as not met, not as an error.
bool ConditionIsMet(const QVariant& value, TFieldDataType type) {
  if (type == ptBoolean && value.toBool()) return true;
  double number = 0;
  return TryStrToFloat(VariantToText(value).trimmed(), FormatSettings().decimalSeparator, number) &&
         number == 1;
}

}  // namespace

// Returns the base itself when it is free, otherwise tries base_2, base_3 and so on. Case is
// ignored: with "Copy" and "copy_2" taken, "Copy" becomes "Copy_3". The search ends at base_10000,
// which is returned without being looked up.
QString MakeUniqueName(const QString& base, const QStringList& takenNames) {
  QString candidate = base;
  for (int number = 2; number <= 10000 && takenNames.contains(candidate, Qt::CaseInsensitive);
       ++number)
    candidate = base + u'_' + QString::number(number);
  return candidate;
}

std::unique_ptr<TPrintServerTrigger> TPrintServerTrigger::CreateByType(int type) {
  switch (type) {
    case pttAPIServer:
      return std::make_unique<TPrintServerTrigger_APIServer>();
    case pttFile:
      return std::make_unique<TPrintServerTrigger_File>();
    case pttDataChange:
      return std::make_unique<TPrintServerTrigger_DataChange>();
    default:
      return nullptr;
  }
}

QString TPrintServerTrigger::TypeToStr(int type, bool caption) {
  if (type < pttAPIServer || type >= pttNone) return {};
  return caption ? GetLangConst(QString::fromLatin1(kTypeCaptions[type]))
                 : QString::fromLatin1(kTypeNames[type]);
}

TPrintServerTriggerType TPrintServerTrigger::StrToType(const QString& text) {
  for (int type = pttAPIServer; type < pttNone; ++type)
    if (text == QLatin1String(kTypeNames[type])) return static_cast<TPrintServerTriggerType>(type);
  return pttNone;
}

QString TPrintServerTrigger::NewIdText(bool empty) {
  return empty ? QStringLiteral("00000000-0000-0000-0000-000000000000") : NewGUIDText();
}

// Copies settings and run state, but not Working. Actions are cloned, and those of a type other
// than patFileOperation are left out. The source must be another object, because Actions is
// emptied before the source's actions are read.
void TPrintServerTrigger::Assign(const TPrintServerTrigger& source) {
  TriggerType = source.TriggerType;
  Enabled = source.Enabled;
  Name = source.Name;
  Description = source.Description;
  LogInputData = source.LogInputData;
  ExecutionId = source.ExecutionId;
  LogConnection = source.LogConnection;
  LogQuery = source.LogQuery;
  ExecutionLogLevel = source.ExecutionLogLevel;
  ExecutionStart = source.ExecutionStart;
  LogPriorities = source.LogPriorities;
  ConfigurationError = source.ConfigurationError;
  ErrorCount = source.ErrorCount;
  EventCount = source.EventCount;
  LastEventDateTime = source.LastEventDateTime;
  Actions.clear();
  for (const auto& action : source.Actions)
    if (action->ActionType == patFileOperation) Actions.push_back(action->Clone());
  Variables.Assign(&source.Variables);
}

// Compares settings only, so counters, errors and log state do not make two triggers differ.
// Actions are compared by position; swapping two unequal ones is a difference.
bool TPrintServerTrigger::IsDifferent(const TPrintServerTrigger& other) const {
  if (TriggerType != other.TriggerType || Enabled != other.Enabled || Name != other.Name ||
      Description != other.Description || LogInputData != other.LogInputData ||
      Actions.size() != other.Actions.size())
    return true;
  for (std::size_t i = 0; i < Actions.size(); ++i) {
    const TPrintServerTriggerAction& mine = *Actions[i];
    const TPrintServerTriggerAction& theirs = *other.Actions[i];
    if (mine.ActionType != theirs.ActionType) return true;
    if (mine.ActionType == patFileOperation && mine.IsDifferent(theirs)) return true;
  }
  return false;
}

void TPrintServerTrigger::Validate() { SetConfigurationError(QString()); }

// A TriggerType for which CreateByType has no class gives a plain TPrintServerTrigger, so the
// result is never null.
std::unique_ptr<TPrintServerTrigger> TPrintServerTrigger::Clone() const {
  std::unique_ptr<TPrintServerTrigger> copy = CreateByType(TriggerType);
  if (!copy) copy = std::make_unique<TPrintServerTrigger>();
  copy->Assign(*this);
  return copy;
}

void TPrintServerTrigger::ToJSON(Json& obj, bool withState) const {
  obj["name"] = JSONText(Name);
  obj["enabled"] = Enabled;
  obj["type"] = JSONText(TypeToStr(TriggerType, false));
  obj["description"] = JSONText(Description);
  obj["logInputData"] = LogInputData;
  KindToJSON(obj);
  Json actions = Json::array();
  for (const auto& action : Actions) {
    if (action->ActionType != patFileOperation) continue;
    Json item = Json::object();
    action->ToJSON(item);
    actions.push_back(std::move(item));
  }
  if (!actions.empty()) obj["actions"] = std::move(actions);
  if (!withState) return;
  obj["working"] = Working;
  obj["configurationError"] = JSONText(ConfigurationError);
  obj["eventCount"] = EventCount;
  obj["errorCount"] = ErrorCount;
  obj["lastEventDateTime"] = JSONText(FormatDateTimeText(false, true, true, LastEventDateTime));
}

// Reads into an object whose class already fits: the trigger's "type" is not looked at here.
// Actions are added behind those already in the list, so start from a fresh object to get just
// what the JSON lists.
void TPrintServerTrigger::FromJSON(const Json& obj) {
  pj::Text(obj, "name", Name, true);
  // Reset first because pj::Bool leaves the value alone when the key is missing; a trigger without
  // "enabled" is thus off.
  Enabled = false;
  pj::Bool(obj, "enabled", Enabled);
  pj::Text(obj, "description", Description, true);
  LogInputData = false;
  pj::Bool(obj, "logInputData", LogInputData);
  KindFromJSON(obj);
  if (const Json* actions = JSONMember(obj, "actions")) {
    // A wrong container is an error for the whole trigger, whereas an entry that is no object or
    // has no known type is skipped and the others are still read.
    if (!actions->is_array())
      throw EConvertError(
          QStringLiteral("\"actions\" of trigger \"%1\" is not an array").arg(Name));
    for (const Json& item : *actions) {
      if (!item.is_object()) continue;
      QString type;
      if (!pj::Text(item, "type", type, false)) continue;
      std::unique_ptr<TPrintServerTriggerAction> action =
          TPrintServerTriggerAction::CreateByType(TPrintServerTriggerAction::StrToType(type));
      if (!action) continue;
      action->FromJSON(item);
      Actions.push_back(std::move(action));
    }
  }
  pj::Bool(obj, "working", Working);
  QString text;
  // Set on this object only: a list being read must not change the running configuration.
  pj::Text(obj, "configurationError", ConfigurationError, true);
  pj::Int(obj, "eventCount", EventCount);
  pj::Int(obj, "errorCount", ErrorCount);
  if (pj::Text(obj, "lastEventDateTime", text, false))
    LastEventDateTime = TextToDateTime(text, false);
}

void TPrintServerTrigger::KindToJSON(Json&) const {}

void TPrintServerTrigger::KindFromJSON(const Json&) {}

QString TPrintServerTrigger::MakeUniqueActionName(int actionType) const {
  QStringList names;
  for (const auto& action : Actions) names.append(action->Name);
  return MakeUniqueName(TPrintServerTriggerAction::TypeToStr(actionType, true), names);
}

// Starts a run with a new ExecutionId, the start time and a log level of 0 that RunActions can
// raise. The variables for the last error and the backup file path are emptied so that conditions
// do not see values from the run before. The returned text is empty.
QString TPrintServerTrigger::BeginExecution() {
  ExecutionId = NewIdText(false);
  ExecutionStart = NowDateTime();
  ExecutionLogLevel = 0;
  LastEventDateTime = ExecutionStart;
  ++EventCount;
  {
    const TProgramLock lock(ProgramCriticalSection());
    if (TPrintServerTrigger* match = MatchInRunningConfiguration(*this)) {
      ++match->EventCount;
      match->LastEventDateTime = LastEventDateTime;
    }
  }
  ClearLastError();
  SetVariable(false, QString());
  return {};
}

// Given an error, records it and runs no action; otherwise runs the actions and returns the
// message of the one that stopped them, or an empty text. The trigger's own row is written last
// and keeps ExecutionId, which the action rows before it already name as their parent.
QString TPrintServerTrigger::EndExecution(const QString& error, const QString& additionalText) {
  QString result = error;
  try {
    const QString suffix = additionalText.isEmpty() ? QString() : u' ' + additionalText;
    if (!error.isEmpty()) {
      MirrorError(error);
      Log(QStringLiteral("Trigger \"%1\" was executed with error: %2.").arg(Name, error) + suffix,
          lmtError);
      WriteLogEntry(
          nullptr,
          FormatLangText(GetLangConst(QStringLiteral("cPrintServer_msg006")), {error}) + suffix,
          true, ExecutionStart, 2);
      return result;
    }
    result = RunActions();
    // An action that stopped the run ends the execution with its error, so it counts as one.
    if (!result.isEmpty()) MirrorError(result);
    // RunActions may have raised ExecutionLogLevel, so after an ignored failure this entry is
    // logged with at least lmtWarn.
    Log(QStringLiteral("Trigger \"%1\" was executed.").arg(Name) + suffix, ExecutionLogLevel);
    WriteLogEntry(nullptr, GetLangConst(QStringLiteral("cPrintServer_msg007")) + suffix, true,
                  ExecutionStart, ExecutionLogLevel);
  } catch (...) {
    // Reached when recording or logging throws. An error that is already known stays, so a failure
    // to log does not replace it.
    if (result.isEmpty()) result = CurrentExceptionMessage();
  }
  return result;
}

// Runs the enabled actions in order and returns the message of the first failure that is not
// ignored; the actions after it do not run.
QString TPrintServerTrigger::RunActions() {
  for (const auto& item : Actions) {
    TPrintServerTriggerAction& action = *item;
    if (!action.Enabled) continue;
    const auto* fileOperation =
        dynamic_cast<const TPrintServerTriggerAction_FileOperation*>(&action);
    const QString detail = fileOperation
                               ? FormatLangText(GetLangConst(QStringLiteral("cPrintServer_msg004")),
                                                {fileOperation->Path, fileOperation->PathTo})
                               : QString();
    auto reportFailure = [&](const QString& message, int priority) {
      Log(QStringLiteral("Action \"%1\" completed with error: %2 %3")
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
      if (!formula.trimmed().isEmpty()) {
        // Only formulas decide; a condition in a script language never lets the action run.
        if (GetContentTypeOfText(action.Condition) != ctFormula) continue;
        ITriggerConditions* conditions = TriggerConditions();
        if (!conditions)
          throw TException(QStringLiteral("No formula engine evaluates action conditions."));
        QVariant value;
        TFieldDataType type = ptUnknown;
        conditions->Evaluate(formula, *this, Variables, value, type);
        // A condition that evaluates to an error skips this action only and does not raise
        // ExecutionLogLevel. An exception from Evaluate, by contrast, reaches the outer handler
        // and ends the run even if IgnoreFailure is set.
        if (type == ptError) {
          Log(VariantToText(value), lmtError);
          continue;
        }
        if (!ConditionIsMet(value, type)) continue;
      }
      if (!fileOperation || fileOperation->Operation == foNone) continue;
      // IgnoreFailure covers only the operation itself. Rethrowing hands the exception to the
      // outer handler, which reports it with lmtError and returns.
      try {
        fileOperation->Execute();
      } catch (...) {
        if (!action.IgnoreFailure) throw;
        reportFailure(CurrentExceptionMessage(), lmtWarn);
        continue;
      }
      Log(QStringLiteral("Action \"%1\" completed. %2").arg(action.Name, detail), lmtInfo);
      WriteLogEntry(&action, detail, false, 0, 0);
    } catch (...) {
      const QString message = CurrentExceptionMessage();
      reportFailure(message, lmtError);
      return message;
    }
  }
  return {};
}

// Writes one row through LogQuery and returns failures as text, so that logging does not break a
// run. Without a connection or query, or with a priority that is filtered out, it writes nothing
// and reports no error. A time of 0 stands for now.
QString TPrintServerTrigger::WriteLogEntry(const TPrintServerTriggerAction* action,
                                           const QString& description, bool keepIdentifier,
                                           TDateTime time, int priority) {
  if (!LogConnection || !LogQuery || !(PriorityBit(priority) & LogPriorities)) return {};
  try {
    const TProgramLock lock(ProgramCriticalSection());
    if (!LogConnection->IsConnected()) {
      const QString error = LogConnection->Connect();
      if (!error.isEmpty()) return error;
    }
    // Without keepIdentifier, a trigger row opens a new ExecutionId. EndExecution passes true so
    // that its row keeps the identifier its actions used.
    if (!action && !keepIdentifier) ExecutionId = NewIdText(false);
    TTriggerLogRow row;
    row.Priority = priority;
    row.Description = description;
    row.Timestamp = FormatDateTimeText(false, true, true, time > 0 ? time : NowDateTime());
    if (action) {
      row.Id = NewIdText(false);
      row.ElementName = action->Name;
      row.ElementId = TPrintServerTriggerAction::TypeToStr(action->ActionType, false);
      row.ElementType = QStringLiteral("action");
      row.ParentId = ExecutionId;
      row.ActionId = action->ActionId;
    } else {
      row.Id = ExecutionId;
      row.ElementName = Name;
      row.ElementId = TypeToStr(TriggerType, false);
      row.ElementType = QStringLiteral("trigger");
      row.ParentId = NewIdText(true);
    }
    return LogQuery->Execute(row);
  } catch (...) {
    return CurrentExceptionMessage();
  }
}

// Appends type and name to the text: for a file trigger named Nightly the entry ends with
// ::triggerType=file::triggerName="Nightly".
void TPrintServerTrigger::Log(const QString& text, int priority) const {
  AddToLog(text + QStringLiteral("::triggerType=") + TypeToStr(TriggerType, false) +
               QStringLiteral("::triggerName=\"") + Name + u'"',
           priority);
}

void TPrintServerTrigger::ClearLastError() { SetVariable(true, QString()); }

void TPrintServerTrigger::SetConfigurationError(const QString& text) {
  ConfigurationError = text;
  const TProgramLock lock(ProgramCriticalSection());
  if (TPrintServerTrigger* match = MatchInRunningConfiguration(*this))
    match->ConfigurationError = text;
}

// True selects the last error, false the backup file path. Without a field list there is no
// variable to set, and the call does nothing.
void TPrintServerTrigger::SetVariable(bool lastError, const QString& value) {
  TAllFieldsMain* fields = AllFieldsMain();
  if (!fields) return;
  Variables.SetValue(lastError ? fields->printserver_LastError : fields->printserver_BackupFilePath,
                     value);
}

void TPrintServerTrigger::RaiseLogLevel(std::uint8_t level) {
  if (level > ExecutionLogLevel) ExecutionLogLevel = level;
}

void TPrintServerTrigger::MirrorError(const QString& error) {
  {
    const TProgramLock lock(ProgramCriticalSection());
    if (TPrintServerTrigger* match = MatchInRunningConfiguration(*this)) {
      ++match->ErrorCount;
      match->SetVariable(true, error);
    }
  }
  ++ErrorCount;
  SetVariable(true, error);
}

}  // namespace kp
