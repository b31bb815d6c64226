// The user account editor against the account files it writes: a new account with its
// password digest, roles and API key, the stored password kept or removed, renaming, the
// checks of Save, the built-in administrator's fixed name and roles, the last account with
// full rights, and the refusal for anyone but the built-in administrator.
#include "gui/users/frmUser.h"

#include "EditorFixture.h"

#include "foundation/LangConst.h"
#include "foundation/Result.h"
#include "support/Screenshot.h"

#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>

#include <gtest/gtest.h>

namespace kp {

namespace {

// Edits accounts through the user window and reads the saved JSON files back to see what was
// stored. A window given the users folder creates an account, and one given a file edits that
// account; Load has to come before the fields are used, and SaveUser returns an empty string or
// the reason for refusing. Some rules also depend on the accounts the program holds in memory, so
// the tests change those as well as the files.
class UserEditorTest : public test::EditorTest {
 protected:
  void SetUp() override {
    EditorTest::SetUp();
    users = settings->Locations.Folders.Users;
  }

  // Sets every item, not just the listed ones, so roles checked by Load are cleared too. The role
  // is taken from the item's data, which keeps this independent of order and caption.
  static void CheckOnly(QListWidget* roles, std::initializer_list<TUserRole> checked) {
    for (int i = 0; i < roles->count(); ++i) {
      const auto role = TUserRole(roles->item(i)->data(Qt::UserRole).toInt());
      roles->item(i)->setCheckState(std::find(checked.begin(), checked.end(), role) != checked.end()
                                        ? Qt::Checked
                                        : Qt::Unchecked);
    }
  }

  // A failed load is reported with the file name, but the item is still returned, so callers can
  // use the pointer without a null check.
  static std::unique_ptr<TUser> Read(const QString& file) {
    auto item = std::make_unique<TUser>();
    EXPECT_EQ(item->LoadFromFile(file), QString()) << file.toStdString();
    return item;
  }

  // The raw content, for searching the file for text that must not appear in it in any field.
  static QByteArray Bytes(const QString& file) {
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }

  // A saved account with full rights, known to the program as well.
  QString AddBoss() {
    TUser boss;
    boss.Guid = QStringLiteral("22222222-2222-2222-2222-222222222222");
    boss.Roles = RoleBit(urAllRights);
    const QString file = users + QStringLiteral("Boss.json");
    EXPECT_EQ(boss.SaveToFile(file, satNone), QString());
    auto known = std::make_unique<TUser>();
    // The program's list gets its own copy, because the local account ends with this function.
    known->Assign(boss);
    settings->Users.Items.push_back(std::move(known));
    return file;
  }

  QString users;
};

TEST_F(UserEditorTest, ANewUserIsSavedWithDigestsOnly) {
  TfrmUser window(users);
  ASSERT_EQ(window.Load(), QString());
  EXPECT_TRUE(window.IsNewElement());
  EXPECT_FALSE(window.btnDelete->isVisibleTo(&window));
  window.edName->setText(QStringLiteral("Operator"));
  // The blanks around the password are deliberate: the saved account must accept the trimmed
  // "s3cret".
  window.medPassword->setText(QStringLiteral("  s3cret "));
  window.medPasswordConfirm->setText(QStringLiteral("  s3cret "));
  CheckOnly(window.chlbUserRoles, {urPrint, urCLIandAPI});
  // Three lines with one blank and one repeated must be stored as a single task.
  window.memoStartupTasks->setPlainText(QStringLiteral("%Tasks%Daily.json\n\n%Tasks%Daily.json"));
  window.memoAllowedPrinters->setPlainText(QStringLiteral("Store01_*"));
  window.chbIndependentSettingsAndDataFiles->setChecked(true);
  window.btnGenerateClick();
  // The key is taken from the field now, as the saved file is expected to hold no readable copy to
  // compare with.
  const QString key = window.edAPIKey->text();
  EXPECT_FALSE(key.isEmpty());
  window.show();
  test::SaveScreenshot(window, QStringLiteral("user-editor-new"));

  ASSERT_EQ(window.SaveUser(), QString());
  const QString file = users + QStringLiteral("Operator.json");
  // Saving turns the window's location from the folder into the new account's file.
  EXPECT_EQ(window.Location(), file);
  const auto saved = Read(file);
  EXPECT_TRUE(saved->CheckPassword(QStringLiteral("s3cret")));
  EXPECT_FALSE(saved->CheckPassword(QStringLiteral("s3cre")));
  EXPECT_TRUE(saved->CheckAPIKey(key));
  EXPECT_EQ(saved->Roles, RoleBit(urPrint) | RoleBit(urCLIandAPI));
  EXPECT_EQ(saved->StartupTasks, QStringList{"%Tasks%Daily.json"});
  EXPECT_EQ(saved->AllowedPrinters, QStringList{"Store01_*"});
  EXPECT_TRUE(saved->IndependentSettingsAndDataFiles);
  const QByteArray bytes = Bytes(file);
  EXPECT_FALSE(bytes.contains("s3cret"));
  EXPECT_FALSE(bytes.contains(key.toUtf8()));
}

TEST_F(UserEditorTest, TheStoredPasswordStaysUntilChangedAndRenamingMovesTheFile) {
  TUser user;
  user.Guid = QStringLiteral("33333333-3333-3333-3333-333333333333");
  user.Roles = RoleBit(urPrint);
  user.SetPassword(QStringLiteral("old"));
  const QString first = users + QStringLiteral("Clerk.json");
  ASSERT_EQ(user.SaveToFile(first, satNone), QString());
  // Read back from the file so that the digest after renaming can be compared with exactly what
  // was stored.
  const QString digest = Read(first)->Password;

  {
    TfrmUser window(first);
    ASSERT_EQ(window.Load(), QString());
    // The field shows a placeholder instead of the password. Saving with the placeholder untouched
    // keeps the stored digest, as the check after the rename proves.
    EXPECT_EQ(window.medPassword->text(), TfrmUser::kPasswordPlaceholder);
    EXPECT_EQ(window.edName->text(), QStringLiteral("Clerk"));
    EXPECT_TRUE(window.btnDelete->isVisibleTo(&window));
    window.edName->setText(QStringLiteral("Senior clerk"));
    ASSERT_EQ(window.SaveUser(), QString());
  }
  const QString renamed = users + QStringLiteral("Senior clerk.json");
  EXPECT_FALSE(QFile::exists(first));
  EXPECT_EQ(Read(renamed)->Password, digest);

  TfrmUser window(renamed);
  ASSERT_EQ(window.Load(), QString());
  // Clearing both fields differs from leaving the placeholder: it removes the password.
  window.medPassword->clear();
  window.medPasswordConfirm->clear();
  ASSERT_EQ(window.SaveUser(), QString());
  EXPECT_TRUE(Read(renamed)->Password.isEmpty());
}

TEST_F(UserEditorTest, SaveRefusesWhatItCannotStore) {
  TfrmUser window(users);
  ASSERT_EQ(window.Load(), QString());
  struct Case {
    QString name, password, confirmation, error;
  };
  // Two different passwords fail, a name of two blanks counts as empty, and a name with characters
  // unfit for a file name raises a question whose outcome here is a cancelled save. That case has
  // to stay last, because the cleaned name is checked after the loop: in "a/b:c" the slash becomes
  // a dash and the colon is dropped, giving "a-bc".
  const Case cases[] = {
      {"A", "one", "two", LangConst("cMsg345")},
      {"  ", "", "", QStringLiteral("User name must not be empty.")},
      {"a/b:c", "", "", kOperationCanceledByUser},
  };
  for (const Case& c : cases) {
    window.edName->setText(c.name);
    window.medPassword->setText(c.password);
    window.medPasswordConfirm->setText(c.confirmation);
    EXPECT_EQ(window.SaveUser(), c.error) << c.name.toStdString();
  }
  // Yes to the question cleans the name for the next Save.
  EXPECT_EQ(window.edName->text(), QStringLiteral("a-bc"));
  // None of the refused saves may leave a file behind, not even the one that cleaned the name.
  EXPECT_TRUE(QDir(users).entryList(QDir::Files).isEmpty());
}

TEST_F(UserEditorTest, TheBuiltInAdministratorKeepsItsNameAndRights) {
  TUser* admin = settings->Users.GetAdministrator();
  const QString file = users + admin->Name() + QStringLiteral(".json");
  ASSERT_EQ(admin->SaveToFile(file, satNone), QString());
  TfrmUser window(file);
  ASSERT_EQ(window.Load(), QString());
  EXPECT_FALSE(window.edName->isEnabled());
  EXPECT_FALSE(window.chlbUserRoles->isEnabled());
  EXPECT_FALSE(window.btnDelete->isVisibleTo(&window));
  // Changes the check marks from code although the list is disabled, to show that saving keeps
  // full rights whatever the list says.
  CheckOnly(window.chlbUserRoles, {urPrint});
  window.medPassword->setText(QStringLiteral("admin pw"));
  window.medPasswordConfirm->setText(QStringLiteral("admin pw"));
  window.show();
  test::SaveScreenshot(window, QStringLiteral("user-editor-administrator"));
  ASSERT_EQ(window.SaveUser(), QString());
  const auto saved = Read(file);
  EXPECT_TRUE(saved->HasRole(urAllRights));
  // The program's account changes at once.
  EXPECT_TRUE(admin->CheckPassword(QStringLiteral("admin pw")));
}

TEST_F(UserEditorTest, TheLastAccountWithFullRightsKeepsThemAndStays) {
  // The account exists both as a file and in the program's list; the check for the last
  // full-rights account looks at the accounts in memory.
  const QString boss = AddBoss();
  // The built-in administrator lost its rights in its file: the boss is the last one.
  settings->Users.GetAdministrator()->Roles = RoleBit(urPrint);
  TfrmUser window(boss);
  ASSERT_EQ(window.Load(), QString());
  CheckOnly(window.chlbUserRoles, {urPrint});
  EXPECT_EQ(window.SaveUser(), QStringLiteral("The last user with full rights cannot lose them."));
  // The deletion is confirmed, so what keeps the file is the rule about the last account and not a
  // declined question.
  ui->Answers = {mrOk};
  window.btnDeleteClick();
  EXPECT_TRUE(QFile::exists(boss));
  EXPECT_EQ(ui->Texts.last(), QStringLiteral("The last user with full rights cannot be deleted."));

  // With the administrator's rights back the boss may go.
  settings->Users.GetAdministrator()->Roles = RoleBit(urAllRights);
  // Each deletion asks again, so the answer is queued a second time.
  ui->Answers = {mrOk};
  window.btnDeleteClick();
  EXPECT_FALSE(QFile::exists(boss));
}

TEST_F(UserEditorTest, OnlyTheBuiltInAdministratorOpensTheEditor) {
  AddBoss();
  // AddBoss appends to the list, so the last item is the account it made.
  TUser* boss = settings->Users.Items.back().get();
  settings->Users.CurrentUser = boss;
  QString location = users;
  // Full rights are not enough to open the editor. The call returns an empty string and leaves the
  // location as it was, so the refusal shows only in the message.
  EXPECT_EQ(TfrmUser::Execute(location, nullptr), QString());
  EXPECT_EQ(location, users);
  ExpectRefused(boss);
}

}  // namespace

}  // namespace kp
