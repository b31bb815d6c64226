// The one way a refused action is reported: the insufficient-rights text, a warning result, an
// optional message dialog and one log line.
#pragma once

#include "foundation/Result.h"

#include <QString>

namespace kp {

class TUser;

// Insufficient rights. User "<name>". For no user, the logged-on user is meant.
QString GetInsufficientRightsText(const TUser* user = nullptr);
// Fills the result (a warning), shows it unless silent, and logs it at error level.
void ReportInsufficientRights(bool silent, TResult& result, const TUser* user = nullptr);

}  // namespace kp
