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

#include <QFileInfo>

namespace kp {

namespace {

const QString kNeedToExitProgram = QStringLiteral("NeedToExitProgram");

bool IsScriptType(TContentType type) { return type == ctPascal || type == ctJavaScript; }

// The engine of the task's script: the marker of the script file, else of the task's script
// text, else the file's extension.
TContentType ScriptTypeOf(const TTask& task, const QString& scriptFile) {
  if (task.UseExternalScript) {
    QString text;
    if (ReadUtf8File(scriptFile, text).isEmpty() && IsScriptType(GetContentTypeOfText(text)))
      return GetContentTypeOfText(text);
  }
  if (const TContentType type = GetContentTypeOfText(task.Script); IsScriptType(type)) return type;
  if (task.UseExternalScript) {
    const QString suffix = QFileInfo(scriptFile).suffix().toLower();
    if (suffix == QLatin1String("pas")) return ctPascal;
    if (suffix == QLatin1String("js")) return ctJavaScript;
  }
  return ctUnknown;
}

QString RunScriptTask(TTask& task) {
  const QString scriptFile = ExpandFolderMacros(task.ScriptLocation);
  if (task.UseExternalScript && !QFileInfo(scriptFile).isFile())
    return QStringLiteral("The script file \"") + task.ScriptLocation +
           QStringLiteral("\" of the task does not exist.");
  const TContentType type = ScriptTypeOf(task, scriptFile);
  if (!IsScriptType(type)) {
    if (!task.UseExternalScript && StripContentTypeMarker(task.Script).trimmed().isEmpty())
      return {};
    return QStringLiteral("The script of the task is neither Pascal Script nor JavaScript.");
  }
  TDataRecords emptyPrintData;
  TImportContext* importContext = ScriptProgramImportContext();
  TDataRecords* printData =
      importContext && importContext->PrintData ? importContext->PrintData.get() : &emptyPrintData;
  QString writeResult;
  QString logResult;
  return TScript::Evaluate(type, task.Script, task.UseExternalScript, scriptFile, writeResult,
                           logResult, false,
                           TScriptContext::New().SetCaller(&task).SetPrintData(printData));
}

}  // namespace

QString PerformTaskByLocation(const QString& taskLocation) {
  if (taskLocation.trimmed().isEmpty()) return QStringLiteral("Task location is empty.");
  const QString location = ResolveTemplateLocation(taskLocation, kLocationTask, QString(), true);
  if (!QFileInfo(ExpandFolderMacros(location)).isFile())
    return QStringLiteral("Task not found \"") + taskLocation.trimmed() + QStringLiteral("\".");
  TTask task;
  const QString loadError = task.LoadFromFile(location);
  if (!loadError.isEmpty())
    return QStringLiteral("The task \"") + taskLocation.trimmed() +
           QStringLiteral("\" cannot be read: ") + loadError;
  if (!task.GetTaskType()) return QStringLiteral("Task type is not specified.");
  const QString typeName = task.TaskTypeToStr();
  if (typeName != QLatin1String("script"))
    return QStringLiteral("The task type \"") +
           (typeName.isEmpty() ? task.GetTaskType()->Caption : typeName) +
           QStringLiteral("\" is not supported here.");

  const QString error = RunScriptTask(task);
  task.LastLaunchDate = NowDateTime();
  task.LastLaunchIsSuccess = error.isEmpty();
  task.LastLaunchResult = error;
  AddToLog(QStringLiteral("Task \"") + task.Name() +
               (error.isEmpty() ? QStringLiteral("\" completed.")
                                : QStringLiteral("\" failed: ") + error),
           error.isEmpty() ? lmtInfo : lmtError);
  if (error.isEmpty() && task.ActionAtEnd == 1) return kNeedToExitProgram;
  return error;
}

}  // namespace kp
