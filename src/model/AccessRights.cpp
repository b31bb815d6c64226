/*
 * Builds the message for a refused action, naming the user, and hands it out three ways: in the
 * caller's result, in a dialog unless silent, and in the error log. Both functions take the name
 * from the same helper, which falls back to the logged-on user when none is given.
 */
#include "model/AccessRights.h"

#include "foundation/LangConst.h"
#include "foundation/LogSaver.h"
#include "foundation/UserInteraction.h"
#include "model/AppSettings.h"
#include "model/User.h"

namespace kp {

namespace {

constexpr int kWarningMsgType = 2;

QString UserName(const TUser* user) {
  if (user) return user->Name();
  TCatalogItem current;  // the logged-on user as the settings know it
  if (const TAppSettings* settings = AppSettings())
    current.Location = settings->CurrentUser.Location;
  return current.Name();
}

}  // namespace

QString GetInsufficientRightsText(const TUser* user) {
  return GetLangConst(QStringLiteral("cMsg031")) + QStringLiteral(". ") +
         GetLangConst(QStringLiteral("cUser")) + QStringLiteral(" \"") + UserName(user) +
         QStringLiteral("\".");
}

void ReportInsufficientRights(bool silent, TResult& result, const TUser* user) {
  // Cleared first so that nothing of an earlier outcome is shown with the refusal.
  result.CLear();
  result.ErrS = GetInsufficientRightsText(user);
  result.ErrMsgType = kWarningMsgType;
  if (!silent) ShowResultQuestion(ProgramTitle(), result);
  AddToLog(QStringLiteral("insufficientAccessRights::userName=") + UserName(user) +
               QStringLiteral("::error=") + result.ErrS,
           lmtError);
}

}  // namespace kp
