/*
 * Decides whether a message from the server is due, shows it in the fitting window, and records
 * the answer in the history and the log.
 */
#include "gui/shell/ServerMessages.h"

#include "foundation/LogSaver.h"
#include "foundation/UserInteraction.h"
#include "gui/shell/DialogParent.h"
#include "gui/shell/WindowRoutines.h"
#include "gui/shell/frmLeaveReview.h"
#include "model/ModelContext.h"
#include "model/settings/AppSettings.h"

namespace kp {

bool ShowServerMessage(TServerMessage& message, TServerMessageMoment moment,
                       TServerMessagesHistory& history) {
  // A message belongs to exactly one moment: with ShowAtExit true and smAtStart the test reads
  // true != false, and nothing is shown or remembered.
  if (message.ShowAtExit != (moment == smAtExit) || !history.IsNewMessage(message)) return false;
  if (message.MessageType == mtLeaveReview) {
    message.AskedResult = TfrmLeaveReview::Execute(message);
    if (message.AskedResult == arYes) OpenLink(GetDialogParentHandle(), message.Link);
  } else {
    ShowQuestion(QString(), message.Text, QString(), dbYes, 0, 0, dtAuto, {}, {},
                 GetDialogParentHandle());
    // The announcement offers no choice, so it counts as answered however the dialog was closed.
    message.AskedResult = arYes;
  }
  history.Remember(message);
  history.SaveToFile();  // a failure is logged there
  AddToLog(QStringLiteral("ServerMessage: ") + message.ToJSONText(true));
  return true;
}

bool ShowServerMessage(TServerMessageMoment moment) {
  try {
    TAppSettings* settings = ModelContext().Settings;
    if (!settings) return false;
    TServerMessagesHistory& history = settings->ServerMessagesHistory;
    // The message is a member of the history itself, so the answer lands directly in the history
    // that is then saved.
    return ShowServerMessage(history.Received, moment, history);
  } catch (...) {
    return false;
  }
}

}  // namespace kp
