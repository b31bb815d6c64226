/*
 * Implements what the trigger kinds share: creation by type, copying, comparison, JSON, logging
 * and the reporting of errors. The configuration creates a trigger with StrToType and CreateByType
 * and fills it with FromJSON, which calls KindFromJSON for the fields of the kind; ToJSON mirrors
 * this with KindToJSON. Clone pairs CreateByType with Assign. An object may be a copy of a running
 * trigger, so SetConfigurationError also passes its text to the running counterpart, under the
 * program-wide critical section.
 */
#include "printserver/config/PrintServerTrigger.h"

#include "foundation/LangConst.h"
#include "foundation/LogSaver.h"
#include "foundation/ProgramCriticalSection.h"
#include "foundation/TextUtils.h"
#include "model/data/AllFieldsMain.h"
#include "model/settings/JsonFile.h"
#include "printserver/config/PrintServerParams.h"
#include "printserver/config/PrintServerTriggerKinds.h"

namespace kp {

namespace {

// Both arrays are indexed by the type's value, so a new kind needs an entry in each at its enum
// position, ahead of pttNone, and a case in CreateByType. These names are what the JSON stores, so
// changing one makes existing entries of that type unreadable.
const char* const kTypeNames[] = {"apiServer", "file", "dataChange"};
const char* const kTypeCaptions[] = {"cPrintServerTrigger_APIServer", "cPrintServerTrigger_File",
                                     "cPrintServerTrigger_DataChange"};

}  // namespace

QString MakeUniqueName(const QString& base, const QStringList& takenNames) {
  QString candidate = base;
  // Each pass tests the candidate before and builds the next: with "A" and "a_2" taken, "A" fails,
  // then "A_2" fails whatever its case, and "A_3" is returned.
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
  // Keeps the index inside the arrays; pttNone and values out of range give an empty text.
  if (type < pttAPIServer || type >= pttNone) return {};
  return caption ? GetLangConst(QString::fromLatin1(kTypeCaptions[type]))
                 : QString::fromLatin1(kTypeNames[type]);
}

TPrintServerTriggerType TPrintServerTrigger::StrToType(const QString& text) {
  // The comparison is exact, so "File" is not "file" and gives pttNone, for which CreateByType
  // returns null.
  for (int type = pttAPIServer; type < pttNone; ++type)
    if (text == QLatin1String(kTypeNames[type])) return static_cast<TPrintServerTriggerType>(type);
  return pttNone;
}

QString TPrintServerTrigger::NewIdText(bool empty) {
  return empty ? QStringLiteral("00000000-0000-0000-0000-000000000000") : NewGUIDText();
}

// Copies the settings together with the counts and the error, but not Working. The source must be
// another object, because the actions are cleared before the source's are read.
void TPrintServerTrigger::Assign(const TPrintServerTrigger& source) {
  TriggerType = source.TriggerType;
  Enabled = source.Enabled;
  Name = source.Name;
  Description = source.Description;
  LogInputData = source.LogInputData;
  LogPriorities = source.LogPriorities;
  ConfigurationError = source.ConfigurationError;
  ErrorCount = source.ErrorCount;
  EventCount = source.EventCount;
  LastEventDateTime = source.LastEventDateTime;
  Actions.clear();
  // Only file operations are cloned, so the copy can have fewer actions than its source.
  for (const auto& action : source.Actions)
    if (action->ActionType == patFileOperation) Actions.push_back(action->Clone());
  Variables.Assign(&source.Variables);
}

// Looks at settings, not at counts, errors or Working, so a trigger that has merely run is not
// different from its earlier copy. Actions are compared by position: the same two in reverse order
// count as a difference if they differ from each other.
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

// The base has nothing to check, so it only clears the error, here and in the running counterpart.
void TPrintServerTrigger::Validate() { SetConfigurationError(QString()); }

std::unique_ptr<TPrintServerTrigger> TPrintServerTrigger::Clone() const {
  std::unique_ptr<TPrintServerTrigger> copy = CreateByType(TriggerType);
  // A type without a class of its own still gets a copy, as a plain base object.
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
  // Without actions the key is left out, which FromJSON reads as no actions.
  if (!actions.empty()) obj["actions"] = std::move(actions);
  if (!withState) return;
  obj["working"] = Working;
  obj["configurationError"] = JSONText(ConfigurationError);
  obj["eventCount"] = EventCount;
  obj["errorCount"] = ErrorCount;
  obj["lastEventDateTime"] = JSONText(FormatDateTimeText(false, true, true, LastEventDateTime));
}

// Expects a newly made trigger, as Load passes it: the actions read are appended to those already
// there. The type is not read here, since the caller needed it to choose the class.
void TPrintServerTrigger::FromJSON(const Json& obj) {
  LenientJSONText(obj, "name", Name, jtfTrimmed);
  // Reset before the read, so an entry without "enabled" gives a disabled trigger whatever the
  // field held before.
  Enabled = false;
  LenientJSONBool(obj, "enabled", Enabled, jvrText);
  LenientJSONText(obj, "description", Description, jtfTrimmed);
  LogInputData = false;
  LenientJSONBool(obj, "logInputData", LogInputData, jvrText);
  KindFromJSON(obj);
  if (const Json* actions = JSONMember(obj, "actions")) {
    // The exception ends the whole Load, which then keeps its old triggers. The name has been read
    // by now, so the message can say which trigger is meant.
    if (!actions->is_array())
      throw EConvertError(
          QStringLiteral("\"actions\" of trigger \"%1\" is not an array").arg(Name));
    for (const Json& item : *actions) {
      if (!item.is_object()) continue;
      QString type;
      if (!LenientJSONText(item, "type", type)) continue;
      std::unique_ptr<TPrintServerTriggerAction> action =
          TPrintServerTriggerAction::CreateByType(TPrintServerTriggerAction::StrToType(type));
      if (!action) continue;
      action->FromJSON(item);
      Actions.push_back(std::move(action));
    }
  }
  // These keys exist only in a text written with the state; reading them lets a list of running
  // triggers be rebuilt for display.
  LenientJSONBool(obj, "working", Working, jvrText);
  QString text;
  // Set on this object only: a list being read must not change the running configuration.
  LenientJSONText(obj, "configurationError", ConfigurationError, jtfTrimmed);
  LenientJSONInt(obj, "eventCount", EventCount, jvrText);
  LenientJSONInt(obj, "errorCount", ErrorCount, jvrText);
  if (LenientJSONText(obj, "lastEventDateTime", text))
    LastEventDateTime = TextToDateTime(text, false);
}

// The base adds no fields; ToJSON calls this between the common settings and the actions.
void TPrintServerTrigger::KindToJSON(Json&) const {}

void TPrintServerTrigger::KindFromJSON(const Json&) {}

QString TPrintServerTrigger::MakeUniqueActionName(int actionType) const {
  QStringList names;
  for (const auto& action : Actions) names.append(action->Name);
  return MakeUniqueName(TPrintServerTriggerAction::TypeToStr(actionType, true), names);
}

void TPrintServerTrigger::Log(const QString& text, int priority) const {
  // Uses the JSON type name, not the caption, so the line does not depend on the language:
  // "Started" from a file trigger "In" becomes Started::triggerType=file::triggerName="In".
  AddToLog(text + QStringLiteral("::triggerType=") + TypeToStr(TriggerType, false) +
               QStringLiteral("::triggerName=\"") + Name + u'"',
           priority);
}

void TPrintServerTrigger::SetLastError(const QString& text) {
  // The value goes into this trigger's own Variables; without the field list the text is dropped.
  if (TAllFieldsMain* fields = AllFieldsMain())
    Variables.SetValue(fields->printserver_LastError, text);
}

void TPrintServerTrigger::SetBackupFilePath(const QString& path) {
  if (TAllFieldsMain* fields = AllFieldsMain())
    Variables.SetValue(fields->printserver_BackupFilePath, path);
}

void TPrintServerTrigger::SetConfigurationError(const QString& text) {
  ConfigurationError = text;
  // Held from the search to the write, so the running list cannot be replaced while the match is
  // in use. A copy whose port or path was edited finds no match under the old value, and then only
  // its own field changes.
  const TProgramLock lock(ProgramCriticalSection());
  if (TPrintServerTrigger* match = MatchInRunningConfiguration(*this))
    match->ConfigurationError = text;
}

// Resets this object only and does not look for a running counterpart, unlike
// SetConfigurationError. The configuration error and Working stay, and the returned error text is
// always empty.
QString TPrintServerTrigger::ClearStatistics() {
  const TProgramLock lock(ProgramCriticalSection());
  ErrorCount = 0;
  EventCount = 0;
  LastEventDateTime = 0;
  return {};
}

}  // namespace kp
