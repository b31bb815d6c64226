/*
 * Writes a batch print task file for a label template or for stand-alone import settings, then
 * adds it to the current user's startup tasks. Each step needs the one before, and the first
 * failure returns with its text in error; message is set only when all have succeeded.
 */
#include "gui/importsettings/pages/BatchPrintTask.h"

#include "foundation/FileUtils.h"
#include "foundation/LangConst.h"
#include "foundation/TextUtils.h"
#include "model/settings/AppSettings.h"
#include "model/settings/FolderMacros.h"
#include "model/settings/Task.h"
#include "printdata/ImportSettings.h"
#include "template/LabelTemplate.h"

namespace kp {

TBatchPrintTaskResult CreateBatchPrintTask(const TImportSettings& settings) {
  TBatchPrintTaskResult result;
  TAppSettings* app = AppSettings();
  const TAllTaskTypesMain* types = AllTaskTypesMain();
  if (!app || !types) {
    result.error = QStringLiteral("The program's settings are not loaded.");
    return result;
  }
  TTask task;
  task.Guid = NewGUIDText();
  task.SetTaskType(types->ttBatchPrint);
  const TLabelTemplate* label = settings.OwnerTemplate();
  const QString name = label ? label->Name() : settings.Name();
  // Both parts of the name are cleaned for use in a file name, since the task caption is
  // translated and the label name is free text.
  result.location =
      IncludeTrailingDelimiter(app->Locations.Folders.Tasks) +
      SanitizeFileName(LangConst("cMsgTaskType_BatchPrint"), QStringLiteral("-"), true) + u'_' +
      SanitizeFileName(name, QStringLiteral("-"), true) + QStringLiteral(".json");
  // Type 0 points to the template, with its folder turned back into macros where possible; type 1
  // points to the settings' own location, taken unchanged.
  if (label) {
    task.BatchPrintSettingsSourceType = 0;
    task.BatchPrintSettingsSourceLocation = CollapseFolderMacros(label->Location());
  } else {
    task.BatchPrintSettingsSourceType = 1;
    task.BatchPrintSettingsSourceLocation = settings.Location;
  }
  task.ActionAtEnd = 1;
  result.error = task.SaveToFile(result.location, satNone);
  if (!result.error.isEmpty()) return result;

  TUser* user = app->Users.CurrentUser;
  if (!user) {
    result.error = QStringLiteral("No user is logged on.");
    return result;
  }
  // Added only after the task file has been saved, so the list does not name a file that could not
  // be written.
  user->AddLocationToStartupTasks(result.location);
  result.error = user->SaveToFile(user->GetFileName(), satNone);
  if (!result.error.isEmpty()) return result;
  result.message =
      FormatLangConst(QStringLiteral("cMsg047"), {CollapseFolderMacros(result.location)});
  return result;
}

}  // namespace kp
