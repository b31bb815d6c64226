/*
 * Keeps the trigger list in memory and moves it between JSON text, the config file and other
 * copies. Load builds each trigger through CreateByType and FromJSON and swaps the finished list
 * in at the end; ToJSON and SaveToFile go the other way through BuildJSON. The functions that
 * change the list hold the program-wide critical section, while ToJSON, SaveToFile and
 * FindMatchingTrigger take no lock of their own. The list owns its triggers, so a pointer from
 * FindMatchingTrigger ends with the next Clear, Load or AssignUnderLock.
 */
#include "printserver/config/PrintServerParams.h"

#include "foundation/ContentType.h"
#include "foundation/Exceptions.h"
#include "foundation/LogSaver.h"
#include "foundation/ProgramCriticalSection.h"
#include "model/ModelContext.h"
#include "model/settings/DataLocations.h"
#include "model/settings/JsonFile.h"
#include "printserver/PrintServerContext.h"
#include "printserver/config/PrintServerTriggerKinds.h"

#include <QFileInfo>

namespace kp {

namespace {

const QString kNotJsonText =
    QStringLiteral("The config file is not in json format or with an encoding other than UTF-8.");

Json BuildJSON(const TPrintServerParams& params, bool withState) {
  Json root = Json::object();
  root["configDescription"] = JSONText(params.ConfigDescription);
  Json triggers = Json::array();
  for (const auto& trigger : params.Triggers) {
    // A type outside the known kinds has an empty type name, and Load would skip such an entry, so
    // it is not written at all.
    if (trigger->TriggerType >= pttNone) continue;
    Json item = Json::object();
    trigger->ToJSON(item, withState);
    triggers.push_back(std::move(item));
  }
  root["triggers"] = std::move(triggers);
  return root;
}

}  // namespace

QString TPrintServerParams::GetFileName() {
  return IncludeTrailingDelimiter(Folders().Data) + QStringLiteral("printserver_config.json");
}

void TPrintServerParams::Clear() {
  // Without the lock a trigger could be freed while a thread that holds the section still uses a
  // pointer to it.
  const TProgramLock lock(ProgramCriticalSection());
  Triggers.clear();
}

QString TPrintServerParams::Load(const QString& fileName, const QString& jsonText) {
  const TProgramLock lock(ProgramCriticalSection());
  try {
    QString text = jsonText;
    if (text.isEmpty()) {
      const QString error = ReadUtf8File(fileName.isEmpty() ? GetFileName() : fileName, text);
      if (!error.isEmpty()) return error;
    }
    // Reached by an empty file, and also by a given text of white space only, which is not empty
    // and so does not fall back to the file.
    if (text.trimmed().isEmpty()) return kNotJsonText;
    Json root;
    QString reason;
    if (!ParseJSONTextWithReason(text, root, reason)) return reason;
    // Valid JSON can still have the wrong root: "[1, 2]" parses and is refused here as an array.
    if (!root.is_object())
      return QStringLiteral("The configuration is a JSON %1, not an object")
          .arg(QString::fromLatin1(root.type_name()));

    std::vector<std::unique_ptr<TPrintServerTrigger>> loaded;
    QString description;
    const bool hasDescription = LenientJSONText(root, "configDescription", description);
    // Without this key the new list stays empty and still replaces the old one, so a text with
    // only a description removes every trigger.
    if (const Json* triggers = JSONMember(root, "triggers")) {
      if (!triggers->is_array())
        throw EConvertError(QStringLiteral("\"triggers\" is not an array"));
      for (const Json& item : *triggers) {
        if (!item.is_object()) continue;
        QString type;
        if (!LenientJSONText(item, "type", type)) continue;
        std::unique_ptr<TPrintServerTrigger> trigger =
            TPrintServerTrigger::CreateByType(TPrintServerTrigger::StrToType(type));
        // An unknown type is skipped without an error, like an entry that has no type: of "file",
        // "mail" and "apiServer" two triggers are loaded, and a later save writes only those two.
        if (!trigger) continue;
        trigger->FromJSON(item);
        loaded.push_back(std::move(trigger));
      }
    }
    // Nothing after this move reads the JSON again. The old triggers are freed here, still under
    // the lock.
    Triggers = std::move(loaded);
    if (hasDescription) ConfigDescription = description;
  } catch (...) {
    return CurrentExceptionMessage();
  }
  return {};
}

QString TPrintServerParams::ToJSON(bool compact, bool withState) const {
  try {
    const Json root = BuildJSON(*this, withState);
    return compact ? JSONCompactText(root) : JSONIndentedText(root);
  } catch (...) {
    AddToLog(QStringLiteral("Error writing PrintServerParams: ") + CurrentExceptionMessage(),
             lmtError);
    // The caller sees a failure only as an empty text; the reason goes to the log.
    return {};
  }
}

QString TPrintServerParams::SaveToFile(const QString& fileName) const {
  try {
    // Written without the execution state, so counts and errors do not get into the file.
    return SaveJSONFile(fileName.isEmpty() ? GetFileName() : fileName, BuildJSON(*this, false),
                        jffIndented);
  } catch (...) {
    return CurrentExceptionMessage();
  }
}

void TPrintServerParams::CreateSampleConfig() {
  const TProgramLock lock(ProgramCriticalSection());
  ConfigDescription =
      QStringLiteral("A sample Print Server configuration that was generated automatically.");

  auto api = std::make_unique<TPrintServerTrigger_APIServer>();
  api->Name = QStringLiteral("REST API Server");
  api->Enabled = true;
  Triggers.push_back(std::move(api));

  auto file = std::make_unique<TPrintServerTrigger_File>();
  file->Name = QStringLiteral("File Trigger");
  file->Enabled = false;
  auto action = std::make_unique<TPrintServerTriggerAction_FileOperation>();
  action->Operation = foAppendFile;
  action->Path = QStringLiteral("/tmp/someTestFile.txt");
  action->Content = QStringLiteral("This is a test content.");
  action->Encoding = kUTF8CodePage;
  action->Name = QStringLiteral("Append to the file Action");
  // Marked as a formula, so the text is an expression over the trigger's last error and not a
  // literal.
  action->Condition =
      SetContentTypeMarker(QStringLiteral("[printserver.LastError] = \"\""), ctFormula, true);
  file->Actions.push_back(std::move(action));
  Triggers.push_back(std::move(file));
}

void TPrintServerParams::AssignUnderLock(const TPrintServerParams& source) {
  // Copying onto itself would clear the very list it is about to read.
  if (&source == this) return;
  const TProgramLock lock(ProgramCriticalSection());
  ConfigDescription = source.ConfigDescription;
  Triggers.clear();
  for (const auto& trigger : source.Triggers) {
    Triggers.push_back(trigger->Clone());
    // Clone goes through Assign, which leaves Working out, so it is carried over separately here.
    Triggers.back()->Working = trigger->Working;
  }
}

QString TPrintServerParams::MakeUniqueTriggerName(int triggerType) const {
  const TProgramLock lock(ProgramCriticalSection());
  QStringList names;
  for (const auto& trigger : Triggers) names.append(trigger->Name);
  return MakeUniqueName(TPrintServerTrigger::TypeToStr(triggerType, true), names);
}

TPrintServerTrigger* TPrintServerParams::FindMatchingTrigger(
    const TPrintServerTrigger& trigger) const {
  // Compares one key of two triggers of the same kind. The cast of the other trigger takes its
  // target type from the first argument, and a null from either cast means no match, so the key is
  // read only from two real objects.
  auto same = [](const auto* mine, const TPrintServerTrigger& other, auto key) {
    const auto* theirs = dynamic_cast<decltype(mine)>(&other);
    return mine && theirs && key(*mine) == key(*theirs);
  };
  const auto port = [](const TPrintServerTrigger_APIServer& t) { return t.Port; };
  const auto filePath = [](const TPrintServerTrigger_File& t) { return t.Path; };
  const auto sourcePath = [](const TPrintServerTrigger_DataChange& t) { return t.Path; };
  for (const auto& candidate : Triggers) {
    // The stored type must agree before the class is tried, so a file trigger and a data change
    // trigger with the same path never match.
    if (candidate->TriggerType != trigger.TriggerType) continue;
    const TPrintServerTrigger& c = *candidate;
    if (same(dynamic_cast<const TPrintServerTrigger_APIServer*>(&c), trigger, port) ||
        same(dynamic_cast<const TPrintServerTrigger_File*>(&c), trigger, filePath) ||
        same(dynamic_cast<const TPrintServerTrigger_DataChange*>(&c), trigger, sourcePath))
      return candidate.get();
  }
  return nullptr;
}

TPrintServerParams* RunningPrintServerParams() { return PrintServerContext().RunningParams; }

TPrintServerTrigger* MatchInRunningConfiguration(const TPrintServerTrigger& trigger) {
  TPrintServerParams* running = RunningPrintServerParams();
  TPrintServerTrigger* match = running ? running->FindMatchingTrigger(trigger) : nullptr;
  // A running trigger finds itself by its own port or path; null then tells the caller that there
  // is no second object to update.
  return match == &trigger ? nullptr : match;
}

}  // namespace kp
