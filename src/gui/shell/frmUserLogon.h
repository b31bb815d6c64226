// The log-on window: the user accounts and a password field; makes the chosen account the
// program's current user. Wrong passwords are answered more and more slowly.
#pragma once

#include <QDialog>

class QComboBox;
class QLineEdit;

namespace kp {

class TUser;
class TUsers;

class TfrmUserLogon : public QDialog {
 public:
  // True when a user is logged on (the current user set and remembered as the last one);
  // false when cancelled. No dialog when the only account has no password.
  static bool Execute(TUsers& users);

  explicit TfrmUserLogon(TUsers& users, QWidget* parent = nullptr);

  // The waits before "Incorrect password." on the second to fifth failure and from the sixth.
  static constexpr int kShortWaitMs = 1525;
  static constexpr int kLongWaitMs = 5368;
  static int WaitBeforeAnswerMs(int failuresBefore);

  // The password check of the OK button; a success accepts the dialog.
  void btnOKClick();
  int LogonCount() const { return logonCount_; }
  QComboBox* UsersBox() const { return cboxUsers_; }
  QLineEdit* PasswordEdit() const { return medPassword_; }

 protected:
  void showEvent(QShowEvent* event) override;
  void done(int result) override;

 private:
  TUsers& users_;
  QComboBox* cboxUsers_ = nullptr;
  QLineEdit* medPassword_ = nullptr;
  int logonCount_ = 0;
};

// True when the typed text (trimmed) opens the account: a digest match, or an empty text for
// an account without a password.
bool PasswordOpensAccount(TUser& user, const QString& typed);

}  // namespace kp
