// The log-on window: which passwords open an account, the preselected user, and the answer to
// wrong passwords with its growing waits.
#include "ShellTestFixture.h"

#include "DialogTestHelpers.h"

#include "support/Screenshot.h"

#include "gui/shell/frmUserLogon.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTest>

namespace kp {

namespace {

using test::ShellWindowTest;

}  // namespace

TEST_F(ShellWindowTest, PasswordsOpenOnlyTheirAccount) {
  TUser& locked = *Operator();
  locked.SetPassword(QStringLiteral("secret"));
  TUser& open = *objects.Settings().Users.GetAdministrator();
  struct Case {
    TUser* user;
    const char* typed;
    bool opens;
  };
  // Blanks around the typed text do not count, so "  secret " opens the account, but letter case
  // does, so "Secret" is refused. An account without a password opens on an empty or blank entry
  // and refuses real text such as "anything".
  const Case cases[] = {
      {&locked, "secret", true}, {&locked, "  secret ", true}, {&locked, "Secret", false},
      {&locked, "", false},      {&locked, "   ", false},      {&open, "", true},
      {&open, "  ", true},       {&open, "anything", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(PasswordOpensAccount(*c.user, QString::fromLatin1(c.typed)), c.opens)
        << c.user->Name().toStdString() << " '" << c.typed << "'";
  // The argument is the number of wrong answers so far: no wait before the first answer, the same
  // 1525 ms after one and after four, and the longer wait at five.
  EXPECT_EQ(TfrmUserLogon::WaitBeforeAnswerMs(0), 0);
  EXPECT_EQ(TfrmUserLogon::WaitBeforeAnswerMs(1), 1525);
  EXPECT_EQ(TfrmUserLogon::WaitBeforeAnswerMs(4), 1525);
  EXPECT_EQ(TfrmUserLogon::WaitBeforeAnswerMs(5), 5368);
}

TEST_F(ShellWindowTest, LogonPreselectsTheLastUserOrTheFirst) {
  TUsers& users = objects.Settings().Users;
  users.LastLoggedInUser.Name = QStringLiteral("Operator");
  // The name is set in memory and also saved, so the dialog finds the same user whichever of the
  // two it reads.
  ASSERT_TRUE(users.LastLoggedInUser.SaveToFile().isEmpty());
  {
    TfrmUserLogon dialog(users);
    EXPECT_EQ(dialog.UsersBox()->currentText(), QStringLiteral("Operator"));
    EXPECT_EQ(dialog.UsersBox()->count(), 2);
    EXPECT_TRUE(dialog.windowTitle().endsWith(QStringLiteral(" · Log in")));
  }
  users.LastLoggedInUser.Name = QStringLiteral("Gone");
  ASSERT_TRUE(users.LastLoggedInUser.SaveToFile().isEmpty());
  TfrmUserLogon dialog(users);
  // "Gone" matches no account, so the choice falls back to the first entry of the list instead of
  // staying empty.
  EXPECT_EQ(dialog.UsersBox()->currentText(), users.Items.front()->Name());
}

TEST_F(ShellWindowTest, WrongPasswordsAreAnsweredLaterEachTime) {
  TUsers& users = objects.Settings().Users;
  Operator()->SetPassword(QStringLiteral("secret"));
  TfrmUserLogon dialog(users);
  dialog.UsersBox()->setCurrentText(QStringLiteral("Operator"));
  dialog.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
  QTest::keyClicks(dialog.PasswordEdit(), QStringLiteral("wrong"));
  test::SaveScreenshot(dialog, QStringLiteral("UserLogon"));
  qint64 answeredAfter[2] = {};
  for (qint64& answered : answeredAfter) {
    QString message;
    QElapsedTimer clock;
    clock.start();
    // The handler must be in place before the click, because btnOKClick does not return until the
    // message is closed. The clock is read once the message is up, so it holds the wait before the
    // answer.
    WhenModal([&](TfrmQ& question) {
      answered = clock.elapsed();
      message = question.ClipboardText();
    });
    dialog.btnOKClick();
    EXPECT_TRUE(message.contains(QStringLiteral("Incorrect password."))) << message.toStdString();
    EXPECT_TRUE(dialog.isVisible());
  }
  // The first wrong password has no wait. The second is due after 1525 ms, and the limit of 1500
  // leaves a little room for timer slack.
  EXPECT_LT(answeredAfter[0], 1000);
  EXPECT_GE(answeredAfter[1], 1500);
  EXPECT_EQ(dialog.LogonCount(), 2);

  dialog.PasswordEdit()->setText(QStringLiteral(" secret "));
  dialog.btnOKClick();
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

TEST_F(ShellWindowTest, OneAccountWithoutPasswordLogsOnWithoutADialog) {
  TUsers& users = objects.Settings().Users;
  users.RemoveAllButAdministrator();
  // Cleared so that the comparison below proves Execute itself set the user.
  users.CurrentUser = nullptr;
  EXPECT_TRUE(TfrmUserLogon::Execute(users));
  EXPECT_EQ(users.CurrentUser, users.GetAdministrator());
}

}  // namespace kp
