// The file operations that print-server trigger actions carry out.
#pragma once

#include "printserver/config/PrintServerTriggerAction.h"

namespace kp {

// Carries out the action's operation; raises TException with the reason when it fails. Texts are
// written in the action's Encoding with its byte-order mark, where it has one, as lines that
// each end with CR LF; files are replaced through a temporary file renamed into place.
void ExecuteFileOperation(const TPrintServerTriggerAction_FileOperation& action);

}  // namespace kp
