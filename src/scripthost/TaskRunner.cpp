/*
 * Launches stored tasks and reports the outcome as a text, where empty means success.
 * PerformTaskByLocation checks the user's rights, resolves the location, loads the task and hands
 * it to RunTaskOfType, which picks the script, batch printing or form runner. The start-up run
 * sends each location through the same function and stops at the first error. The two window tasks
 * call functions kept in one shared set, so InstallTaskWindows has to run before they can open a
 * window.
 */
#include "scripthost/TaskRunner.h"

#include "foundation/ContentType.h"
#include "foundation/LogSaver.h"
#include "model/data/DataRecords.h"
#include "model/settings/FolderMacros.h"
#include "model/settings/JsonFile.h"
#include "model/settings/Task.h"
#include "printdata/ImportContext.h"
#include "scripthost/Script.h"
#include "scripthost/ScriptHostContext.h"

#include "foundation/Exceptions.h"
#include "foundation/LangConst.h"
#include "foundation/UserInteraction.h"
#include "model/requests/APIParams.h"
#include "model/settings/AppSettings.h"
#include "model/users/AccessRights.h"
#include "model/users/User.h"
#include "print/job/PrintResult.h"
#include "printdata/ImportSettings.h"
#include "printdata/TemplateImportSettings.h"
#include "render/VisualLabel.h"

#include <QFileInfo>

#include <memory>

namespace kp {

namespace {

bool IsScriptType(TContentType type) { return type == ctPascal || type == ctJavaScript; }

// The engine of the task's script: the marker of the script file, else of the task's script
// text, else the file's extension.
TContentType ScriptTypeOf(const TTask& task, const QString& scriptFile) {
  // The marker inside the external file counts only if the read gave no error text; a failed read
  // falls through to the later choices.
  if (task.UseExternalScript) {
    QString text;
    if (ReadUtf8File(scriptFile, text).isEmpty() && IsScriptType(GetContentTypeOfText(text)))
      return GetContentTypeOfText(text);
  }
  // Checked for an external script too: if the file has no script marker but the task text is
  // marked as Pascal, the file runs as Pascal even when its name ends in .js.
  if (const TContentType type = GetContentTypeOfText(task.Script); IsScriptType(type)) return type;
  if (task.UseExternalScript) {
    // Lower-cased so that "Job.PAS" gives "pas" and matches.
    const QString suffix = QFileInfo(scriptFile).suffix().toLower();
    if (suffix == QLatin1String("pas")) return ctPascal;
    if (suffix == QLatin1String("js")) return ctJavaScript;
  }
  return ctUnknown;
}

TTaskWindows& InstalledTaskWindows() {
  // Created on the first call, so it exists whenever it is asked for. The reference lets
  // InstallTaskWindows assign to the same object the runners read.
  static TTaskWindows windows;
  return windows;
}

QString RunScriptTask(TTask& task) {
  // Macros are expanded for the file check and the run, while the message below names the location
  // as the task holds it.
  const QString scriptFile = ExpandFolderMacros(task.ScriptLocation.trimmed());
  if (task.UseExternalScript &&
      (task.ScriptLocation.trimmed().isEmpty() || !QFileInfo(scriptFile).isFile()))
    return FormatLangConst(QStringLiteral("cMsg514"), {task.ScriptLocation.trimmed()});
  const TContentType type = ScriptTypeOf(task, scriptFile);
  if (!IsScriptType(type)) {
    // An embedded script with nothing in it but a marker and blanks counts as success and is not
    // run.
    if (!task.UseExternalScript && StripContentTypeMarker(task.Script).trimmed().isEmpty())
      return {};
    return QStringLiteral("The script of the task is neither Pascal Script nor JavaScript.");
  }
  ClearProgressCancel();
  // Used when there is no import context or it has no print data, so the script gets a record set
  // either way. It has to outlive Evaluate, which receives its address.
  TDataRecords emptyPrintData;
  TImportContext* importContext = ScriptProgramImportContext();
  TDataRecords* printData =
      importContext && importContext->PrintData ? importContext->PrintData.get() : &emptyPrintData;
  // Evaluate fills both outputs, but they are dropped here: the returned text alone is the task's
  // answer.
  QString writeResult;
  QString logResult;
  return TScript::Evaluate(type, task.Script, task.UseExternalScript, scriptFile, writeResult,
                           logResult, false,
                           TScriptContext::New().SetCaller(&task).SetPrintData(printData));
}

QString RunBatchPrintTask(const TTask& task) {
  const QString location = task.BatchPrintSettingsSourceLocation.trimmed();
  // These two own what is loaded until the window returns, and settings only borrows from them. At
  // most one is filled, so the window gets null for the other.
  std::unique_ptr<TVisualLabel> label;
  std::unique_ptr<TImportSettings> shared;
  const TImportSettings* settings = nullptr;
  if (task.BatchPrintSettingsSourceType == 0) {
    label = TVisualLabel::CreateFromLocation(
        ResolveTemplateLocation(location, kLocationLabelTemplate, QString(), true));
    settings = ImportSettingsOf(*label);
  } else if (task.BatchPrintSettingsSourceType == 1) {
    shared = std::make_unique<TImportSettings>();
    // A file that does not load leaves settings without a source, which the check below names.
    shared->LoadFromFile(
        ResolveTemplateLocation(location, kLocationSharedImportSettings, QString(), true));
    settings = shared.get();
  } else {
    return {};
  }
  // Checked before the window is looked up, so missing import sources are reported even where no
  // window is installed.
  if (!settings || !settings->HasImportSources(true))
    return GetLangConst(QStringLiteral("cBatchPrinting05"));
  const TTaskWindows& windows = InstalledTaskWindows();
  // Calling an empty std::function would throw, so this test gives a readable answer instead.
  if (!windows.RunBatchPrinting)
    return QStringLiteral("The batch printing window is not available in this program.");
  const TResult result = windows.RunBatchPrinting(label.get(), shared.get());
  return result.ErrS;
}

QString RunFormTask(const TTask& task) {
  const TTaskWindows& windows = InstalledTaskWindows();
  if (!windows.RunDataEntryForm)
    return QStringLiteral("The data entry form is not available in this program.");
  TAPIParams request;
  request.LabelName = task.OpenFormLabelLocations;
  const TPrintResult result = windows.RunDataEntryForm(request);
  return result.IsOK() ? QString() : result.ErrS();
}

// Finds the runner by comparing the address of the task's type with the registered type objects;
// an equal caption would not be enough. With no registry, a task that has a type ends in the "not
// supported" text.
QString RunTaskOfType(TTask& task) {
  const TAllTaskTypesMain* types = AllTaskTypesMain();
  const TTaskType* type = task.GetTaskType();
  if (!type) return QStringLiteral("Task type is not specified.");
  // An exception from a runner becomes the answer text, so PerformTaskByLocation still records and
  // logs the launch.
  try {
    if (types && type == types->ttScript) return RunScriptTask(task);
    if (types && type == types->ttBatchPrint) return RunBatchPrintTask(task);
    if (types && type == types->ttForm) return RunFormTask(task);
  } catch (...) {
    return CurrentExceptionMessage();
  }
  return QStringLiteral("Task type \"") + type->Caption + QStringLiteral("\" is not supported.");
}

// With no current user the administrator stands in, and both the rights check and the start-up
// list then go by that account. A null result is refused by MayLaunchTasks.
const TUser* LaunchingUser() {
  TAppSettings* settings = AppSettings();
  if (!settings) return nullptr;
  return settings->Users.CurrentUser ? settings->Users.CurrentUser
                                     : settings->Users.GetAdministrator();
}

bool MayLaunchTasks(const TUser* user) {
  return user && (user->HasRole(urAllRights) || user->HasRole(urCLIandAPI));
}

QString Quoted(const QString& text) { return u'"' + text + u'"'; }

}  // namespace

void InstallTaskWindows(const TTaskWindows& windows) { InstalledTaskWindows() = windows; }

QString PerformTaskByLocation(const QString& taskLocation) {
  // Rights are checked before the location is looked at, so a refusal does not depend on whether
  // the task exists.
  if (const TUser* user = LaunchingUser(); !MayLaunchTasks(user)) {
    TResult refused;
    ReportInsufficientRights(true, refused, user);
    return refused.ErrS;
  }
  const QString trimmed = taskLocation.trimmed();
  if (trimmed.isEmpty()) return QStringLiteral("Task location is empty.");
  const QString location =
      ExpandFolderMacros(ResolveTemplateLocation(trimmed, kLocationTask, QString(), true));
  if (!QFileInfo(location).isFile())
    return QStringLiteral("Task ") + Quoted(trimmed) + QStringLiteral(" does not exist.");
  AddToLog(QStringLiteral("Performing task ") + Quoted(trimmed) + QStringLiteral("..."));
  TTask task;
  // A file that does not load runs as a task without a type.
  task.LoadFromFile(location);
  QString answer = RunTaskOfType(task);

  // Recorded before ActionAtEnd can change the answer: a cancelled task with ActionAtEnd 1 is
  // logged with LastLaunchIsSuccess=false, yet returns kNeedToExitProgram.
  task.LastLaunchDate = NowDateTime();
  task.LastLaunchIsSuccess = answer.isEmpty();
  task.LastLaunchResult = answer;
  AddToLog(QStringLiteral("Task result: LastLaunchIsSuccess=") +
           (task.LastLaunchIsSuccess ? QStringLiteral("true") : QStringLiteral("false")) +
           QStringLiteral("::LastLaunchResult=") + Quoted(task.LastLaunchResult));
  // Success and cancelling both turn into the exit answer; an error keeps its text even when
  // ActionAtEnd is 1.
  if ((answer.isEmpty() || answer == kOperationCanceledByUser) && task.ActionAtEnd == 1)
    answer = kNeedToExitProgram;
  if (!answer.isEmpty() && answer != kNeedToExitProgram)
    AddToLog(QStringLiteral("Error while performing task ") + Quoted(trimmed) +
                 QStringLiteral(". ERROR=") + answer,
             lmtError);
  else
    AddToLog(QStringLiteral("Performing task ") + Quoted(trimmed) +
             QStringLiteral(" is complete.") +
             (answer == kNeedToExitProgram
                  ? QStringLiteral(" Task action at end is exit from the program.")
                  : QString()));
  return answer;
}

QString RunAutorunTasks() {
  AddToLog(QStringLiteral("Performing all autorun tasks..."));
  QString answer;
  const TUser* user = LaunchingUser();
  if (user && !user->StartupTasks.isEmpty()) {
    // Missing rights are only returned as the answer: no question is asked and no message is shown
    // here.
    if (!MayLaunchTasks(user)) {
      answer =
          QStringLiteral("There are tasks in autorun, but the user does not have launch rights.");
    } else if (ShowQuestion(QString(), FormatLangConst(QStringLiteral("cMsg515"), {QString()}),
                            QString(), dbYesNo, 5, 0, dtInfo) == mrOk) {
      if (const TTaskWindows& windows = InstalledTaskWindows(); windows.CloseSplash)
        windows.CloseSplash();
      // A copy, so the loop keeps its list even if a running task changes the user's StartupTasks.
      const QStringList locations = user->StartupTasks;
      for (const QString& entry : locations) {
        answer =
            PerformTaskByLocation(ResolveTemplateLocation(entry, kLocationTask, QString(), true));
        // An exit answer does not stop the loop, while an error or a cancelled task does.
        if (!answer.isEmpty() && answer != kNeedToExitProgram) {
          ShowQuestion(QString(), answer, QString(), dbYes, 0, 0, dtError);
          break;
        }
      }
    }
  }
  AddToLog(QStringLiteral("Performing all autorun tasks is complete."));
  return answer;
}

}  // namespace kp
