/*
 * Holds the installed context and answers the settings accessors from it, with fallbacks while no
 * settings are installed. CurrentUser() first looks at the calling thread's own user, which a
 * TRequestUserScope sets.
 */
#include "model/ModelContext.h"

#include "model/settings/AppSettings.h"

namespace kp {

namespace {

TModelContext installed;
thread_local TUser* requestUser = nullptr;

}  // namespace

const TModelContext& ModelContext() { return installed; }

void InstallModelContext(const TModelContext& context) { installed = context; }

const TFolderLocations& Folders() {
  static const TFolderLocations none;
  return installed.Settings ? installed.Settings->Locations.Folders : none;
}

TUserSettings* CurrentUserSettings() {
  return installed.Settings ? &installed.Settings->UserSettings : nullptr;
}

TUser* CurrentUser() {
  if (requestUser) return requestUser;
  return installed.Settings ? installed.Settings->Users.CurrentUser : nullptr;
}

// The former user is kept so that nested scopes unwind in order; a null user brings back the
// settings' user.
TRequestUserScope::TRequestUserScope(TUser* user) : previous_(requestUser) { requestUser = user; }

TRequestUserScope::~TRequestUserScope() { requestUser = previous_; }

bool IsDebugLogLevel() {
  return installed.Settings && installed.Settings->UserSettings.LogLevel == llDebug;
}

}  // namespace kp
