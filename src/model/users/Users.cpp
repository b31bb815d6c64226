/*
 * Owns the accounts in Items and hands out raw pointers to them. CurrentUser and the results of
 * the Find methods point into that list, so removing a user invalidates pointers to it. A folder
 * load first goes back to the administrator alone, who also becomes the current user, then adds
 * the accounts read from the files.
 */
#include "model/users/Users.h"

#include "model/settings/AppSettings.h"

#include <QDir>

namespace kp {

void TUsers::Clear() {
  Items.clear();
  CurrentUser = nullptr;
  LastLoggedInUser.Clear();
  AddAdministrator();
}

void TUsers::AddAdministrator() {
  auto admin = std::make_unique<TUser>();
  admin->Guid = QString::fromLatin1(kAdministratorGuid);
  admin->Location = QStringLiteral("Administrator");
  // Taken before the move below, which leaves admin empty.
  CurrentUser = admin.get();
  Items.insert(Items.begin(), std::move(admin));
}

TUser* TUsers::GetAdministrator() const {
  return FindByGuid(QString::fromLatin1(kAdministratorGuid));
}

void TUsers::RemoveAllButAdministrator() {
  TUser* admin = GetAdministrator();
  if (!admin) {
    AddAdministrator();
    admin = CurrentUser;
  }
  // Compares addresses, not GUIDs, so a second entry with the administrator's GUID would go too.
  std::erase_if(Items, [admin](const std::unique_ptr<TUser>& user) { return user.get() != admin; });
  CurrentUser = admin;
}

QString TUsers::LoadFromFolder(const QString& usersFolder) {
  RemoveAllButAdministrator();
  const QDir dir(usersFolder.isEmpty() ? Folders().Users : usersFolder);
  // Sorted by name: where two files share a user name, FindByName returns the user of the earlier
  // file.
  const QStringList files =
      dir.entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Name | QDir::IgnoreCase);
  for (const QString& file : files) {
    auto user = std::make_unique<TUser>();
    if (!user->LoadFromFile(dir.filePath(file)).isEmpty()) continue;
    if (user->Guid == QLatin1String(kAdministratorGuid))
      GetAdministrator()->Assign(*user);
    else
      Items.push_back(std::move(user));
  }
  return {};
}

QString TUsers::UpdateUser(const TUser* user) {
  if (!user) return {};
  if (TUser* stored = FindByGuid(user->Guid)) stored->Assign(*user);
  return {};
}

TUser* TUsers::FindByGuid(const QString& guid) const {
  for (const auto& user : Items)
    if (user->Guid.compare(guid, Qt::CaseInsensitive) == 0) return user.get();
  return nullptr;
}

TUser* TUsers::FindByName(const QString& name) const {
  for (const auto& user : Items)
    if (user->Name().compare(name, Qt::CaseInsensitive) == 0) return user.get();
  return nullptr;
}

TUser* TUsers::FindByAPIKey(const QString& key) const {
  // A key of blanks only matches nobody and is never compared with a user's key.
  if (key.trimmed().isEmpty()) return nullptr;
  for (const auto& user : Items)
    if (user->CheckAPIKey(key)) return user.get();
  return nullptr;
}

}  // namespace kp
