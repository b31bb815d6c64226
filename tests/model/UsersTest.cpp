/*
 * Checks users, their roles and their secrets: loading a folder of user files, logging on with
 * passwords and API keys, and saving a user again. Passwords and keys are held as salted digests,
 * and digests of an older kind still match; an older password digest is replaced at the first
 * successful log-on. Who is the current user depends on the thread, because a request scope covers
 * the program's own CurrentUser while it lives. TUsers owns its users, so pointers found in it are
 * valid only while they stay in the list.
 */
#include "ModelTestSupport.h"

#include "model/users/Users.h"

#include "model/ModelContext.h"

#include <QTemporaryDir>

#include <future>
#include <thread>

#include <openssl/evp.h>

namespace kp {
namespace {

class UsersTest : public ModelTest {
 protected:
  static QString UsersFolder() { return QStringLiteral(KP_TEST_DATA_DIR "/users"); }
};

// A request served on a thread of its own runs as its user; the program's current user and other
// threads' stay as they are.
TEST_F(UsersTest, ARequestUserHoldsOnlyOnItsOwnThread) {
  TAppSettings& settings = objects.Settings();
  TUser* admin = settings.Users.GetAdministrator();
  settings.Users.CurrentUser = admin;
  TUser requester;
  // The two promises hold the moment to be checked: entered tells that the scope is active on the
  // other thread, and leave keeps it there until both checks here are done. Without them the
  // thread might end before the checks run.
  std::promise<void> entered;
  std::promise<void> leave;
  std::thread request([&] {
    const TRequestUserScope scope(&requester);
    EXPECT_EQ(CurrentUser(), &requester);
    {
      TUser nested;
      const TRequestUserScope inner(&nested);
      EXPECT_EQ(CurrentUser(), &nested);
    }
    EXPECT_EQ(CurrentUser(), &requester);
    entered.set_value();
    leave.get_future().wait();
  });
  entered.get_future().wait();
  EXPECT_EQ(CurrentUser(), admin);
  EXPECT_EQ(settings.Users.CurrentUser, admin);
  leave.set_value();
  request.join();
}

TEST_F(UsersTest, RolesAtTheVersionThresholds) {
  TUser user;
  // At 1506 older names such as TemplatesEditor still give today's role bits. An unrecognised name
  // does not stop the read but sets the urUnknown bit; blanks and line breaks around names are
  // ignored, and so is an empty part after the last bar.
  user.Version = 1506;
  EXPECT_EQ(user.StrToRoles("Print|RunFromExternal|\nTemplatesEditor| CLIandAPI "),
            RoleBit(urPrint) | RoleBit(urCLIandAPI) | RoleBit(urDesigner) | RoleBit(urUnknown));
  user.Version = 1507;
  EXPECT_EQ(user.StrToRoles("Print|CLIandAPI|Designer|RunFromExternal|print"),
            RoleBit(urPrint) | RoleBit(urCLIandAPI) | RoleBit(urDesigner) | RoleBit(urUnknown));
  EXPECT_EQ(user.StrToRoles(" | "), 0);
  EXPECT_EQ(TUser::RolesToStr(RoleBit(urPrint) | RoleBit(urCLIandAPI)), "Print|CLIandAPI|");
  EXPECT_EQ(TUser::RolesToStr(0), "");
  EXPECT_EQ(TUser::GetRoleDisplayName(urUnknown), "unknown role");
}

TEST_F(UsersTest, LoadsTheUsersFolder) {
  TUsers users;
  users.LoadFromFolder(UsersFolder());
  ASSERT_EQ(users.Items.size(), 3u);  // the file without a version does not load
  TUser* admin = users.GetAdministrator();
  ASSERT_EQ(admin, users.Items[0].get());
  EXPECT_EQ(admin->Roles, RoleBit(urMainWindow));  // taken over from its file
  EXPECT_EQ(users.CurrentUser, admin);

  const TUser* old = users.FindByName("old operator");
  ASSERT_NE(old, nullptr);
  EXPECT_EQ(old->Roles,
            RoleBit(urPrint) | RoleBit(urCLIandAPI) | RoleBit(urDesigner) | RoleBit(urUnknown));
  EXPECT_EQ(old->AllowedLabelsForUser, QStringList({"Box", "Price"}));
  EXPECT_EQ(old->AllowedPrinters, QStringList({"Office*", "regex:^Zebra"}));
  EXPECT_TRUE(old->AllowUserToOverrideLabelPrintSettings);

  const TUser* current = users.FindByGuid("AAAAAAAA-0000-0000-0000-000000000002");
  ASSERT_NE(current, nullptr);
  EXPECT_EQ(current->Roles, RoleBit(urPrint) | RoleBit(urCLIandAPI) | RoleBit(urUnknown));
  EXPECT_FALSE(current->AllowUserToOverrideLabelPrintSettings);
}

TEST_F(UsersTest, KeysAreKeptOnlyAsDigests) {
  TUsers users;
  users.LoadFromFolder(UsersFolder());
  TUser* user = users.FindByName("New Operator");
  ASSERT_NE(user, nullptr);
  // The plain key of an older file is turned into a digest when read.
  EXPECT_FALSE(user->APIKey.contains("plain-key-123"));
  EXPECT_EQ(users.FindByAPIKey(" plain-key-123 "), user);
  EXPECT_EQ(users.FindByAPIKey("plain-key-124"), nullptr);
  EXPECT_EQ(users.FindByAPIKey(""), nullptr);  // nobody, though the administrator has no key

  // Hands back the plain key, while the user stores only a digest, so the text must be kept now to
  // be used later; the previous key stops matching at once.
  const QString key = user->CreateAPIKey();
  EXPECT_GE(key.size(), 24);
  EXPECT_FALSE(user->APIKey.contains(key));
  EXPECT_EQ(users.FindByAPIKey(key), user);
  EXPECT_EQ(users.FindByAPIKey("plain-key-123"), nullptr);

  // Two users with the same key get different digests (per-user salt).
  TUser other;
  other.SetAPIKey(key);
  EXPECT_NE(other.APIKey, user->APIKey);
  EXPECT_TRUE(other.CheckAPIKey(key));

  // An older digest of a key still matches.
  TUser legacy;
  legacy.APIKey = LegacySecretDigest("k1").toLower();
  EXPECT_TRUE(legacy.CheckAPIKey("k1"));
}

TEST_F(UsersTest, PasswordsAndTheOlderDigest) {
  TUsers users;
  users.LoadFromFolder(UsersFolder());
  TUser* old = users.FindByName("Old Operator");
  ASSERT_NE(old, nullptr);
  // Copied first, because a successful CheckPassword can write a new digest into Password; failed
  // attempts must leave this one in place.
  const QString legacy = old->Password;
  EXPECT_EQ(legacy, LegacySecretDigest("secret"));
  EXPECT_FALSE(old->CheckPassword("wrong"));
  EXPECT_EQ(old->Password, legacy);
  EXPECT_FALSE(old->CheckPassword(""));
  EXPECT_TRUE(old->CheckPassword(" secret "));
  EXPECT_NE(old->Password, legacy);  // upgraded at the successful log-on
  EXPECT_TRUE(old->Password.startsWith("pbkdf2-sha256$"));
  EXPECT_TRUE(old->CheckPassword("secret"));
  EXPECT_FALSE(old->CheckPassword("Secret"));

  TUser a, b;
  a.SetPassword("pw");
  b.SetPassword("pw");
  EXPECT_NE(a.Password, b.Password);
  EXPECT_TRUE(b.CheckPassword("pw"));

  TUser none;
  // With no password stored, blank input is accepted and other text is not; setting an empty
  // password returns a user to this state instead of storing a digest of nothing.
  EXPECT_TRUE(none.CheckPassword(" "));
  EXPECT_FALSE(none.CheckPassword("x"));
  a.SetPassword("");
  EXPECT_TRUE(a.Password.isEmpty());
}

// A stored digest: "pbkdf2-sha256$", the round count as written, "$", the salt, "$", the
// digest of "pw" formed with `rounds`.
QString StoredDigest(const QString& roundsText, int rounds, const QByteArray& salt,
                     int digestBytes = 32) {
  // Two counts are passed so that the text can claim another number of rounds than the digest was
  // formed with. Each byte gives two hex digits, so the usual 32 bytes end as 64 characters.
  QByteArray digest(digestBytes, '\0');
  PKCS5_PBKDF2_HMAC("pw", 2, reinterpret_cast<const unsigned char*>(salt.constData()),
                    static_cast<int>(salt.size()), rounds, EVP_sha256(), digestBytes,
                    reinterpret_cast<unsigned char*>(digest.data()));
  return "pbkdf2-sha256$" + roundsText + "$" + QString::fromLatin1(salt.toHex()) + "$" +
         QString::fromLatin1(digest.toHex());
}

TEST_F(UsersTest, StoredDigestsThatCannotBeReadMatchNothing) {
  const QByteArray salt = QByteArray::fromHex("00112233445566778899aabbccddeeff");
  TUser user;
  user.Password = StoredDigest("1000", 1000, salt);
  EXPECT_TRUE(user.CheckPassword("pw"));  // the lowest round count that is read
  // A huge count would keep the log-on busy for an hour.
  for (const char* rounds : {"2000000000", "2147483647", "99999999999", "999", "0", "-1", "x"}) {
    // The digest itself is formed with 1000 rounds, which keeps the loop quick. The list takes in
    // the largest signed 32-bit number, one that no longer fits, 999 just below the limit, and
    // text that is no number.
    user.Password = StoredDigest(rounds, 1000, salt);
    EXPECT_FALSE(user.CheckPassword("pw")) << rounds;
  }
  user.Password = StoredDigest("1000", 1000, QByteArray());
  EXPECT_FALSE(user.CheckPassword("pw"));  // no salt
  // SHA-256 yields 32 bytes at a time, so these 16 are the first half of the full digest, and a
  // matching half is still not enough.
  user.Password = StoredDigest("1000", 1000, salt, 16);
  EXPECT_FALSE(user.CheckPassword("pw"));  // a cut digest
}

TEST_F(UsersTest, SavedUserReadsBack) {
  QTemporaryDir dir;
  TUser user;
  user.Guid = "aaaaaaaa-0000-0000-0000-000000000009";
  user.Roles = RoleBit(urPrint) | RoleBit(urDataChange);
  user.SetPassword("pw");
  const QString key = user.CreateAPIKey();
  user.AllowedPrinters = {"A", "B"};
  user.StartupTasks = {"%DATA%/t1.json", "t2.json"};
  const QString path = dir.filePath("Saved.json");
  ASSERT_EQ(user.SaveToFile(path, satNone), "");

  TUser read;
  ASSERT_EQ(read.LoadFromFile(path), "");
  EXPECT_EQ(read.Roles, user.Roles);
  EXPECT_TRUE(read.CheckPassword("pw"));
  EXPECT_TRUE(read.CheckAPIKey(key));
  // The digest comes back unchanged, so reading must tell it from a plain key and not digest it
  // again.
  EXPECT_EQ(read.APIKey, user.APIKey);
  EXPECT_EQ(read.AllowedPrinters, user.AllowedPrinters);
  EXPECT_EQ(read.StartupTasks, user.StartupTasks);
}

TEST_F(UsersTest, UpdateAndRemoveKeepTheAdministrator) {
  TUsers users;
  users.LoadFromFolder(UsersFolder());
  TUser changed;
  changed.Assign(*users.FindByName("New Operator"));
  changed.Roles = RoleBit(urAllRights);
  users.UpdateUser(&changed);
  EXPECT_EQ(users.FindByName("New Operator")->Roles, RoleBit(urAllRights));
  // Makes a user who is about to be removed the current one, so CurrentUser has to move to the
  // administrator or it would point at freed memory.
  users.CurrentUser = users.Items.back().get();
  users.RemoveAllButAdministrator();
  ASSERT_EQ(users.Items.size(), 1u);
  EXPECT_EQ(users.CurrentUser, users.GetAdministrator());
}

}  // namespace
}  // namespace kp
