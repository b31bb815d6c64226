// A user account of the system: rights, password and API key digests, allowed labels and
// printers, start-up tasks. One JSON file per user in the Users folder.
#pragma once

#include "model/settings/CatalogItem.h"

#include <QString>
#include <QStringList>

#include <cstdint>

namespace kp {

enum TUserRole : std::uint8_t {
  urAllRights,
  urPrintSettings,
  urPrint,
  urDataChange,
  urCLIandAPI,
  urDesigner,
  urMainWindow,
  urUnknown,
};

// Bit n for member n.
using TUserRoles = std::uint8_t;
constexpr TUserRoles RoleBit(TUserRole role) { return static_cast<TUserRoles>(1u << role); }

class TUser : public TCatalogItem {
 public:
  TUser() { TUser::Clear(); }

  QString ToJSON(Json& obj) const override;
  using TCatalogItem::ToJSON;
  QString FromJSON(const Json& obj) override;
  using TCatalogItem::FromJSON;
  void Assign(const TCatalogItem& source) override;
  void Clear() override;

  bool HasRole(TUserRole role) const { return (Roles & RoleBit(role)) != 0; }
  // The Users folder, the user name (Name when empty) with "/" and "\\" made "-" and the
  // characters file names cannot hold dropped, and ".json".
  QString GetFileName(const QString& userName = QString()) const;
  QString GetFileNameSuffixIfIndependent() const;
  static QString GetRoleDisplayName(TUserRole role);
  static QString RolesToStr(TUserRoles roles);
  // By Version: files of version 1506 and older use the older text forms.
  TUserRoles StrToRoles(const QString& text) const;

  // The password and API key routines below raise TException when OpenSSL gives no random
  // bytes or no digest.

  // Stores a salted digest; an empty password removes it.
  void SetPassword(const QString& password);
  // True when the typed password matches. A digest in the older form that matches is replaced
  // by the current form (the caller saves the user). A stored digest that cannot be read (also
  // one whose round count is outside a sane range) matches nothing.
  bool CheckPassword(const QString& typed);
  // Makes a new random key, stores only its digest and returns the key: it is shown once.
  QString CreateAPIKey();
  void SetAPIKey(const QString& key);
  bool CheckAPIKey(const QString& key) const;

  // Start-up task locations are kept in their folder-macro form and looked up ignoring case.
  // Adding and removing return an error text (always empty).
  QString AddLocationToStartupTasks(const QString& location);
  QString RemoveLocationFromStartupTasks(const QString& location);
  bool IsLocationInStartupTasks(const QString& location) const;
  int GetLocationIndexInStartupTasks(const QString& location) const;

  QString Password;  // digest, empty = no password
  QString APIKey;    // digest, empty = no key; the key itself is never stored
  TUserRoles Roles = RoleBit(urAllRights);
  bool IndependentSettingsAndDataFiles = false;
  bool AllowUserToOverrideLabelPrintSettings = true;
  QStringList AllowedLabelsForUser;
  QStringList AllowedPrinters;
  QStringList StartupTasks;
};

// The digest of a secret in the older form: MD5 of the trimmed text with a fixed salt, as 32
// upper-case hexadecimal digits; empty for an empty secret. Still accepted when checking.
QString LegacySecretDigest(const QString& secret);

}  // namespace kp
