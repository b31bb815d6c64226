/*
 * Checks the message for a user who lacks rights. The user's name is taken from the file name in
 * Location, without folder and extension, and a silent report puts the text into the result and
 * the log.
 */
#include "SettingsTestSupport.h"

#include "model/users/AccessRights.h"
#include "model/users/User.h"

namespace kp {
namespace {

class AccessRightsTest : public SettingsTest {};

TEST_F(AccessRightsTest, SilentReportGivesTheTextResultAndLogLine) {
  ScopedLog log(dir.filePath("rights.log"));
  TUser user;
  user.Location = "/data/Users/Operator.json";
  const QString expected = "Insufficient rights. User \"Operator\".";
  EXPECT_EQ(GetInsufficientRightsText(&user), expected);

  TResult result;
  // The old text is there to show that the report replaces ErrS and does not append to it.
  result.ErrS = "earlier";
  ReportInsufficientRights(true, result, &user);
  EXPECT_EQ(result.ErrS, expected);
  EXPECT_EQ(result.ErrMsgType, 2);
  EXPECT_TRUE(
      log.Text().contains("insufficientAccessRights::userName=Operator::error=" + expected));
}

TEST_F(AccessRightsTest, WithoutUserTheLoggedOnUserIsMeant) {
  settings->Users.CurrentUser->Location = "/data/Users/Night Shift.json";
  EXPECT_EQ(GetInsufficientRightsText(), "Insufficient rights. User \"Night Shift\".");
}

}  // namespace
}  // namespace kp
