/*
 * Lets the user pick an account and type its password, then makes that account the current user.
 * Execute skips the window when the single account has no password; otherwise it closes the
 * splash, runs the dialog and stores the chosen account after it was accepted. The OK button tests
 * the password through PasswordOpensAccount, and a failure leaves the dialog open and answers
 * after a wait that depends on logonCount_. That count belongs to the dialog, so a new dialog
 * starts again at zero.
 */
#include "gui/shell/frmUserLogon.h"

#include "gui/shell/InterfaceIcons.h"
#include "gui/shell/frmSplash.h"

#include "foundation/LangConst.h"
#include "foundation/UserInteraction.h"
#include "model/settings/AppSettings.h"
#include "model/settings/UsageInfo.h"
#include "model/users/Users.h"

#include <QApplication>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QThread>
#include <QVBoxLayout>

namespace kp {

// Text of blanks alone counts as empty. An account without a password opens with empty text only;
// anything else typed for it is refused.
bool PasswordOpensAccount(TUser& user, const QString& typed) {
  const QString text = typed.trimmed();
  if (text.isEmpty()) return user.Password.isEmpty();
  if (user.Password.isEmpty()) return false;
  // CheckPassword may replace the stored digest, so the old one is copied first to tell whether
  // the user file has to be written.
  const QString before = user.Password;
  const bool ok = user.CheckPassword(text);
  // A digest of the older form was replaced by the current one: keep it.
  if (ok && user.Password != before) user.SaveToFile(user.GetFileName(), satNone);
  return ok;
}

// The argument counts the failures before the present one: 0 gives no wait, 1 to 4 give 1525 ms, 5
// and more give 5368 ms.
int TfrmUserLogon::WaitBeforeAnswerMs(int failuresBefore) {
  if (failuresBefore > 4) return kLongWaitMs;
  if (failuresBefore > 0) return kShortWaitMs;
  return 0;
}

TfrmUserLogon::TfrmUserLogon(TUsers& users, QWidget* parent) : QDialog(parent), users_(users) {
  setObjectName(QStringLiteral("frmUserLogon"));
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                 Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
  const TAppSettings* settings = AppSettings();
  setWindowTitle(ProgramTitle() + u' ' + (settings ? settings->VersionYear : QString()) +
                 QStringLiteral(" · Log in"));

  auto* picture = new QLabel(this);
  picture->setPixmap(InterfaceIconPixmap(iiLock, 64));
  picture->setAlignment(Qt::AlignTop);
  cboxUsers_ = new QComboBox(this);
  cboxUsers_->setEditable(false);
  cboxUsers_->setMinimumWidth(260);
  medPassword_ = new QLineEdit(this);
  medPassword_->setEchoMode(QLineEdit::Password);
  auto* fields = new QFormLayout;
  fields->addRow(QStringLiteral("User:"), cboxUsers_);
  fields->addRow(QStringLiteral("Password:"), medPassword_);

  auto* buttons = new QDialogButtonBox(this);
  QPushButton* ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
  buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, [this] { btnOKClick(); });
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

  auto* row = new QHBoxLayout;
  row->addWidget(picture);
  row->addSpacing(12);
  row->addLayout(fields, 1);
  auto* column = new QVBoxLayout(this);
  column->addLayout(row);
  column->addSpacing(8);
  column->addWidget(buttons);
  setTabOrder(cboxUsers_, medPassword_);

  // The remembered name has to be loaded before the loop below compares the accounts with it.
  users_.LastLoggedInUser.LoadFromFile();
  int selected = -1;
  for (const auto& user : users_.Items) {
    cboxUsers_->addItem(user->Name());
    if (selected < 0 && user->Name() == users_.LastLoggedInUser.Name)
      selected = cboxUsers_->count() - 1;
  }
  // When the remembered name matches no account the first one is chosen; with no accounts the
  // index stays -1 and the box shows nothing.
  if (selected < 0 && cboxUsers_->count() > 0) selected = 0;
  cboxUsers_->setCurrentIndex(selected);
  medPassword_->setFocus();
}

void TfrmUserLogon::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  RegisterUsage(QStringLiteral("userLogonWindow::show"));
  medPassword_->setFocus();
}

// Both accept and reject end in done, so the closing is registered here for either outcome.
void TfrmUserLogon::done(int result) {
  RegisterUsage(QStringLiteral("userLogonWindow::close"));
  QDialog::done(result);
}

void TfrmUserLogon::btnOKClick() {
  // With no account selected the lookup text is empty; a null user takes the same path as a wrong
  // password.
  TUser* user = users_.FindByName(cboxUsers_->currentText());
  if (user && PasswordOpensAccount(*user, medPassword_->text())) {
    accept();
    return;
  }
  // The wait runs before the answer; the window keeps painting but takes no input meanwhile.
  QDeadlineTimer wait(WaitBeforeAnswerMs(logonCount_));
  // On the first failure the timer has already expired and the loop is skipped. The short sleep
  // keeps the loop from using the processor fully.
  while (!wait.hasExpired()) {
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 20);
    QThread::msleep(10);
  }
  ShowQuestion(QString(), GetLangConst(QStringLiteral("cMsg346")) + u'.', QString(), dbYes, 0, 0,
               dtError);
  medPassword_->setFocus();
  medPassword_->selectAll();
  // Raised only after the answer, so the first failure is timed with 0 and the sixth with 5, where
  // the long wait begins.
  ++logonCount_;
}

bool TfrmUserLogon::Execute(TUsers& users) {
  // This shortcut and the next one leave the remembered last user as it is; only a log-on through
  // the dialog writes it.
  if (users.Items.size() == 1 && users.CurrentUser && users.CurrentUser->Password.isEmpty())
    return true;
  if (users.Items.size() == 1 && !users.CurrentUser && users.Items.front()->Password.isEmpty()) {
    // The account stays owned by the list; CurrentUser merely points into it.
    users.CurrentUser = users.Items.front().get();
    return true;
  }
  // The splash goes before the active window is looked up, so it cannot become the owner of the
  // dialog.
  TfrmSplash::CloseForm();
  QWidget* owner = QApplication::activeWindow();
  TfrmUserLogon dialog(users, owner && owner->isVisible() ? owner : nullptr);
  if (dialog.exec() != QDialog::Accepted) return false;
  // The dialog is still alive after exec, so its box can be read; the account is looked up again
  // by name.
  TUser* user = users.FindByName(dialog.cboxUsers_->currentText());
  if (!user) return false;
  users.CurrentUser = user;
  users.LastLoggedInUser.Name = user->Name();
  users.LastLoggedInUser.SaveToFile();
  return true;
}

}  // namespace kp
