// The model's program-wide objects and the seams the layers above fill in: the run's settings,
// the field, table and task-type catalogues, the downloaded-pictures cache, the print layer's
// printer names and the designer's open labels. The program's context installs them (a test's
// helper the ones it needs); the accessor beside each class reads them.
#pragma once

namespace kp {

class IDesignerTemplateList;
class IPrinterNames;
class TAllFieldsMain;
class TAllTablesMain;
class TAllTaskTypesMain;
class TAppSettings;
class TDownloadedImagesCache;
class TUser;
class TUserSettings;
struct TFolderLocations;

// Not owned.
struct TModelContext {
  TAppSettings* Settings = nullptr;
  TAllFieldsMain* AllFields = nullptr;
  TAllTablesMain* AllTables = nullptr;
  TAllTaskTypesMain* AllTaskTypes = nullptr;
  TDownloadedImagesCache* DownloadedImages = nullptr;
  const IPrinterNames* PrinterNames = nullptr;  // names pass unchanged when none
  IDesignerTemplateList* DesignerTemplates = nullptr;
};

// Installed before other threads start and not replaced while they run (the program at
// start-up and exit, a test in its set-up and tear-down), so it is read without a lock.
const TModelContext& ModelContext();
void InstallModelContext(const TModelContext& context);

// The parts of the run's settings that most code needs, for code that needs no more of them;
// empty folders, no user settings, no user and no debug log without settings.
const TFolderLocations& Folders();
TUserSettings* CurrentUserSettings();
// The user logged on.
TUser* CurrentUser();

// While it lives, CurrentUser() gives this user on the thread that made the scope: a request
// served on a thread of its own runs as its own user, never by switching the program's.
class TRequestUserScope {
 public:
  explicit TRequestUserScope(TUser* user);
  ~TRequestUserScope();
  TRequestUserScope(const TRequestUserScope&) = delete;
  TRequestUserScope& operator=(const TRequestUserScope&) = delete;

 private:
  TUser* previous_;
};
// The user settings ask for the debug log.
bool IsDebugLogLevel();

}  // namespace kp
