/*
 * Remembers the latest message of each type and decides by number whether another one is new. The
 * two remembered messages are saved without their texts, so after loading they serve for comparing
 * numbers and keeping answers, not for showing again. The received message stays in memory only.
 */
#include "model/settings/ServerMessagesHistory.h"

#include "foundation/Exceptions.h"
#include "foundation/LogSaver.h"
#include "model/settings/AppSettings.h"
#include "model/settings/FolderMacros.h"
#include "model/settings/JsonFile.h"

namespace kp {

namespace {

const QString kMessagesHistoryTypeName = QStringLiteral("ServerMessagesHistory");

}  // namespace

void TServerMessagesHistory::Clear() {
  LeaveReview.Clear();
  Regular.Clear();
  Received.Clear();
}

TServerMessage& TServerMessagesHistory::GetMessage(TMessageType type) {
  // Returns the slot itself, not a copy; Remember writes through this reference.
  return type == mtLeaveReview ? LeaveReview : Regular;
}

const TServerMessage& TServerMessagesHistory::GetMessage(TMessageType type) const {
  return type == mtLeaveReview ? LeaveReview : Regular;
}

bool TServerMessagesHistory::IsNewMessage(const TServerMessage& message) const {
  // The number must be strictly higher: with 12 remembered, 12 is not new and 13 is. An empty slot
  // holds -1, so even number 0 is new there.
  return message.IsValid() && message.Number > GetMessage(message.MessageType).Number;
}

bool TServerMessagesHistory::Remember(const TServerMessage& message) {
  // The number is not compared here, so a valid message replaces the slot even when its number is
  // lower. Callers that care ask IsNewMessage first, because afterwards the same message no longer
  // counts as new.
  if (message.IsValid()) GetMessage(message.MessageType).Assign(&message);
  return true;
}

QString TServerMessagesHistory::GetFileName() const {
  return IncludeTrailingDelimiter(Folders().LocalUserSettings) +
         QStringLiteral("server_messages_history.json");
}

void TServerMessagesHistory::ToJSON(Json& obj) const {
  Json leaveReview = Json::object();
  LeaveReview.ToJSON(&leaveReview, true);
  Json regular = Json::object();
  Regular.ToJSON(&regular, true);
  // The keys are the ordinals of mtLeaveReview and mtRegular, so reordering that enum would break
  // the match with stored files.
  obj["0"] = std::move(leaveReview);
  obj["1"] = std::move(regular);
}

QString TServerMessagesHistory::FromJSON(const Json& obj) {
  // Also empties Received, so a message waiting there is lost when the history is loaded.
  Clear();
  try {
    const auto read = [](const Json& slotValue, TServerMessage& slot) {
      if (!slotValue.is_object())
        throw EConvertError(QStringLiteral("A remembered message is not an object."));
      slot.FromJSON(&slotValue);
    };
    // A missing slot stays cleared. When slot "1" turns out to be no object, what was read from
    // "0" is kept and the error text is returned.
    if (const Json* value = JSONMember(obj, "0")) read(*value, LeaveReview);
    if (const Json* value = JSONMember(obj, "1")) read(*value, Regular);
  } catch (...) {
    return CurrentExceptionMessage();
  }
  return {};
}

QString TServerMessagesHistory::FromJSONText(const QString& jsonText) {
  Json value;
  QString error;
  if (!ParseJSONText(jsonText, value, error) || !value.is_object())
    return JSONReadingError(kMessagesHistoryTypeName, QStringLiteral("Error parsing JSON"));
  error = FromJSON(value);
  return error.isEmpty() ? error : JSONReadingError(kMessagesHistoryTypeName, error);
}

QString TServerMessagesHistory::LoadFromFile() {
  QString text;
  const QString readError = ReadUtf8File(ExpandFolderMacros(GetFileName()), text);
  if (!readError.isEmpty()) {
    const TUserSettings* user = CurrentUserSettings();
    // On the first run a missing file is expected, so it is not logged, though the error is still
    // returned. The slots stay as they were.
    if (!(user && user->FirstRun))
      AddToLog(QStringLiteral("Error to load ServerMessagesHistory: ") + readError, lmtError);
    return readError;
  }
  return FromJSONText(text);
}

QString TServerMessagesHistory::SaveToFile() const {
  Json obj = Json::object();
  ToJSON(obj);
  const QString error = SaveJSONFile(ExpandFolderMacros(GetFileName()), obj, jffCompactLine);
  if (!error.isEmpty())
    AddToLog(QStringLiteral("Error to save ServerMessagesHistory: ") + error, lmtError);
  return error;
}

}  // namespace kp
