// A message that the maker's web service sends for the user: a request to leave a review (with
// a button and a link) or a regular announcement.
#pragma once

#include "foundation/JsonHelpers.h"

#include <QString>

#include <cstdint>

namespace kp {

enum TMessageType : std::uint8_t { mtLeaveReview, mtRegular };

enum TAskedResult : std::uint8_t { arNone, arYes, arRemindLater, arDontAskAgain };

// JSON keys: "type", "number", "header", "text", "buttonCaption", "link", "showAtExit" (0 or
// 1; read as true for "1" or true) and "askedResult".
class TServerMessage {
 public:
  TServerMessage() { Clear(); }

  void Clear();
  // Clears, then copies every field of the source; nothing when it is this message.
  void Assign(const TServerMessage* source);
  // A number of 0 or more and a text that is not blank; a leave-review message needs a link.
  bool IsValid() const;

  // Adds the keys in their order; the brief form leaves out the four texts.
  void ToJSON(Json* obj, bool brief) const;
  QString ToJSONText(bool brief) const;
  // Clears, then reads what the object holds; a value out of range reads as the first member
  // of its kind; failures keep what was read and are not reported.
  void FromJSON(const Json* obj);
  // Error text: "Error reading ServerMessage: " and the message.
  QString FromJSONText(const QString& jsonText);

  TMessageType MessageType = mtRegular;
  int Number = -1;  // a newer message has a higher number
  bool ShowAtExit = false;
  QString Header;
  QString Text;
  QString ButtonCaption;
  QString Link;
  TAskedResult AskedResult = arNone;
};

}  // namespace kp
