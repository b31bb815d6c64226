// The last message of each type that the maker's web service sent and the program showed, so
// that a message is shown only once; kept in server_messages_history.json in the local user
// settings folder.
#pragma once

#include "model/settings/ServerMessage.h"

#include <QString>

namespace kp {

// The file: {"0": the leave-review message, "1": the regular message}, each in the brief form
// (no texts), as one compact line.
class TServerMessagesHistory {
 public:
  TServerMessagesHistory() = default;
  TServerMessagesHistory(const TServerMessagesHistory&) = delete;
  TServerMessagesHistory& operator=(const TServerMessagesHistory&) = delete;

  void Clear();
  // The remembered message of that type (any type but mtLeaveReview is the regular one).
  TServerMessage& GetMessage(TMessageType type);
  const TServerMessage& GetMessage(TMessageType type) const;
  // Valid and numbered higher than the remembered message of its type.
  bool IsNewMessage(const TServerMessage& message) const;
  // Copies a valid message into the slot of its type; an invalid one changes nothing.
  bool Remember(const TServerMessage& message);

  QString GetFileName() const;
  void ToJSON(Json& obj) const;
  // Clears, then reads the slots present; a slot that is no object fails. Error text.
  QString FromJSON(const Json& obj);
  // Error text: "Error reading ServerMessagesHistory: " and the message.
  QString FromJSONText(const QString& jsonText);
  // A missing or unreadable file is reported and logged, except on the first run.
  QString LoadFromFile();
  QString SaveToFile() const;

  TServerMessage LeaveReview;
  TServerMessage Regular;
  TServerMessage Received;  // a message freshly read from the web service, before it is shown
};

}  // namespace kp
