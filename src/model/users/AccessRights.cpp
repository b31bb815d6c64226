/*
 * Turns a refused action into one message and passes it on to the caller's result, an optional
 * dialog and the log.
 */
#include "model/users/AccessRights.h"

#include "foundation/LangConst.h"
#include "foundation/LogSaver.h"
#include "foundation/UserInteraction.h"
#include "model/settings/AppSettings.h"
#include "model/users/User.h"

namespace kp {

namespace {

constexpr int kWarningMsgType = 2;

// A null user falls back to the logged-on one; with nobody logged on either, the name is empty and
// the message shows empty quotes.
QString UserName(const TUser* user) {
  if (!user) {
    user = CurrentUser();
  }
  return user ? user->Name() : QString();
}

}  // namespace

QString GetInsufficientRightsText(const TUser* user) {
  return GetLangConst(QStringLiteral("cMsg031")) + QStringLiteral(". ") +
         GetLangConst(QStringLiteral("cUser")) + QStringLiteral(" \"") + UserName(user) +
         QStringLiteral("\".");
}

void ReportInsufficientRights(bool silent, TResult& result, const TUser* user) {
  // Clearing first drops whatever an earlier step left in the result.
  result.CLear();
  result.ErrS = GetInsufficientRightsText(user);
  result.ErrMsgType = kWarningMsgType;
  if (!silent) ShowResultQuestion(ProgramTitle(), result);
  AddToLog(QStringLiteral("insufficientAccessRights::userName=") + UserName(user) +
               QStringLiteral("::error=") + result.ErrS,
           lmtError);
}

}  // namespace kp
