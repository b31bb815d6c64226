/*
 * Holds one message for the user and converts it to and from JSON. Each read starts from the
 * cleared state, so nothing of an earlier message is left in a reused object. Exceptions while
 * reading or writing fields are logged here and do not reach the caller; only unusable JSON text
 * is returned as an error.
 */
#include "model/settings/ServerMessage.h"

#include "foundation/Exceptions.h"
#include "foundation/LogSaver.h"
#include "model/settings/JsonFile.h"

namespace kp {

void TServerMessage::Clear() {
  MessageType = mtRegular;
  // Makes a cleared message invalid and lower than any valid number, so the first valid message
  // counts as newer.
  Number = -1;
  ShowAtExit = false;
  Header.clear();
  Text.clear();
  ButtonCaption.clear();
  Link.clear();
  AskedResult = arNone;
}

void TServerMessage::Assign(const TServerMessage* source) {
  // Must come before Clear, which would otherwise wipe the source as well. A null source leaves
  // the message cleared.
  if (source == this) return;
  Clear();
  if (!source) return;
  MessageType = source->MessageType;
  Number = source->Number;
  Header = source->Header;
  Text = source->Text;
  ButtonCaption = source->ButtonCaption;
  Link = source->Link;
  ShowAtExit = source->ShowAtExit;
  AskedResult = source->AskedResult;
}

bool TServerMessage::IsValid() const {
  if (Number < 0 || Text.trimmed().isEmpty()) return false;
  return MessageType != mtLeaveReview || !Link.trimmed().isEmpty();
}

void TServerMessage::ToJSON(Json* obj, bool brief) const {
  if (!obj) return;
  try {
    (*obj)["type"] = static_cast<int>(MessageType);
    (*obj)["number"] = Number;
    // A message read back from the brief form has no text and so fails IsValid, but its number and
    // the user's answer survive.
    if (!brief) {
      (*obj)["header"] = Header.toStdString();
      (*obj)["text"] = Text.toStdString();
      (*obj)["buttonCaption"] = ButtonCaption.toStdString();
      (*obj)["link"] = Link.toStdString();
    }
    (*obj)["showAtExit"] = ShowAtExit ? 1 : 0;
    (*obj)["askedResult"] = static_cast<int>(AskedResult);
  } catch (...) {
    // an incomplete object is all a caller can get
    AddToLog(QStringLiteral("Error writing ServerMessage: ") + CurrentExceptionMessage(), lmtError);
  }
}

QString TServerMessage::ToJSONText(bool brief) const {
  Json obj = Json::object();
  ToJSON(&obj, brief);
  return JSONCompactText(obj);
}

void TServerMessage::FromJSON(const Json* obj) {
  Clear();
  if (!obj) return;
  try {
    const int type = GetJSONInt(*obj, QStringLiteral("type"), 0, true);
    // Any ordinal other than 1 becomes mtLeaveReview, 0 and 7 alike.
    MessageType = type == mtRegular ? mtRegular : mtLeaveReview;
    Number = GetJSONInt(*obj, QStringLiteral("number"), -1, true);
    Header = GetJSONStr(*obj, QStringLiteral("header"), {}, true);
    Text = GetJSONStr(*obj, QStringLiteral("text"), {}, true);
    ButtonCaption = GetJSONStr(*obj, QStringLiteral("buttonCaption"), {}, true);
    Link = GetJSONStr(*obj, QStringLiteral("link"), {}, true);
    ShowAtExit = GetJSONBool(*obj, QStringLiteral("showAtExit"), false, true);
    // Checked before the cast so that the enum holds only declared members: 2 gives arRemindLater,
    // 9 gives arNone.
    const int asked = GetJSONInt(*obj, QStringLiteral("askedResult"), 0, true);
    AskedResult =
        asked >= arNone && asked <= arDontAskAgain ? static_cast<TAskedResult>(asked) : arNone;
  } catch (...) {
    // the fields read so far stay
    AddToLog(QStringLiteral("Error reading ServerMessage: ") + CurrentExceptionMessage(), lmtError);
  }
}

QString TServerMessage::FromJSONText(const QString& jsonText) {
  // Clearing here too means that text which cannot be parsed also leaves an empty message, since
  // FromJSON is not reached then.
  Clear();
  Json value;
  QString error;
  if (!ParseJSONText(jsonText, value, error) || !value.is_object())
    return JSONReadingError(QStringLiteral("ServerMessage"), QStringLiteral("Error parsing JSON"));
  // A failure inside this call is only logged, so an empty result means that the text was a JSON
  // object, not that each field was read.
  FromJSON(&value);
  return {};
}

}  // namespace kp
