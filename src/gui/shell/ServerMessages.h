// Messages that the maker's web service sent for the user, shown once each: a request to leave
// a review (the leave-review window) or a regular announcement (the message dialog).
#pragma once

#include "model/settings/ServerMessage.h"

namespace kp {

class TServerMessagesHistory;

// When a message is shown: at the program's start (after the main window opened) or when the
// main window closes.
enum TServerMessageMoment : int { smAtStart = 0, smAtExit = 1 };

// Shows the message when it is for this moment and new to the history (valid and numbered
// higher than the last one of its type): the leave-review window (its answer stored, the link
// opened on "Leave a review") or the message dialog (answer arYes). The history then remembers
// it, is saved, and "ServerMessage: " with the message's brief JSON is logged. True when shown.
bool ShowServerMessage(TServerMessage& message, TServerMessageMoment moment,
                       TServerMessagesHistory& history);
// The same for the message the run received, with the history of the main configuration.
bool ShowServerMessage(TServerMessageMoment moment);

}  // namespace kp
