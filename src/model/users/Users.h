// All user accounts of a program run: the built-in administrator (always first), the users
// loaded from the Users folder and the user who is logged on.
#pragma once

#include "model/users/LastLoggedInUser.h"
#include "model/users/User.h"

#include <QString>

#include <memory>
#include <vector>

namespace kp {

inline constexpr char kAdministratorGuid[] = "11111111-1111-1111-1111-111111111111";

class TUsers {
 public:
  TUsers() { AddAdministrator(); }
  TUsers(const TUsers&) = delete;
  TUsers& operator=(const TUsers&) = delete;

  void Clear();
  void AddAdministrator();
  TUser* GetAdministrator() const;
  void RemoveAllButAdministrator();
  // Loads every "*.json" file of the folder (empty: the Users folder of the settings); files
  // that do not load are skipped. The administrator's file updates the built-in
  // administrator. Error text (always empty).
  QString LoadFromFolder(const QString& usersFolder = QString());
  QString UpdateUser(const TUser* user);

  TUser* FindByGuid(const QString& guid) const;
  TUser* FindByName(const QString& name) const;
  // The first user whose stored key digest matches the presented key; none for an empty key.
  TUser* FindByAPIKey(const QString& key) const;

  std::vector<std::unique_ptr<TUser>> Items;
  TUser* CurrentUser = nullptr;  // one of Items
  TLastLoggedInUser LastLoggedInUser;
};

}  // namespace kp
