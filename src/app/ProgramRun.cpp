#include "app/ProgramRun.h"

#include "app/AppContext.h"
#include "app/CoreObjects.h"
#include "app/DesignerRoutes.h"
#include "app/SingleInstance.h"
#include "app/StartUp.h"
#include "app/StopSignals.h"
#include "foundation/ByteOrderMark.h"
#include "foundation/CodePages.h"
#include "foundation/Conversions.h"
#include "foundation/Crypto.h"
#include "foundation/LangConst.h"
#include "foundation/LangFormat.h"
#include "foundation/LogSaver.h"
#include "foundation/MemoryMetrics.h"
#include "foundation/SafeFile.h"
#include "foundation/SystemUtils.h"
#include "foundation/TcpSocket.h"
#include "foundation/UserInteraction.h"
#include "maintenance/DataOperations.h"
#include "maintenance/NotificationCenter.h"
#include "model/ModelContext.h"
#include "model/data/DataRecords.h"
#include "model/requests/ParsedArgs.h"
#include "model/requests/StartRequest.h"
#include "model/settings/AppSettings.h"
#include "model/settings/FolderMacros.h"
#include "model/settings/UsageInfo.h"
#include "model/users/AccessRights.h"
#include "print/job/PrintHelper.h"
#include "printserver/api/APIServerDaemon.h"
#include "printserver/api/ClipboardAPI.h"
#include "printserver/api/TCPHttpThrd.h"
#include "render/VisualLabel.h"
#include "scripthost/TaskRunner.h"
#include "template/TemplateFolder.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QSet>
#include <QThread>
#include <QTimer>

#include <cxxabi.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <typeinfo>

namespace kp {

bool IsUnattended() {
  const QCoreApplication* app = QCoreApplication::instance();
  return !app || !app->inherits("QApplication");
}

void ReportToConsole(const QString& text) {
  if (!IsUnattended()) return;
  std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
  std::fflush(stderr);
}

namespace {

// The launch mode of the command line is one of the window modes, or the preview or the desktop
// print server, whose print dialog needs the same application object.
bool IsWindowModeCommandLine(int argc, char** argv) {
  QStringList args;
  for (int i = 1; i < argc; ++i) args << QString::fromLocal8Bit(argv[i]);
  TParsedArgs parsed;
  parsed.ParseCommandLine(args);
  const TLaunchMode mode = LaunchModeFromCommand(parsed.Command, lmMainWindow);
  return mode == lmMainWindow || mode == lmDesigner || mode == lmPrintServerManager ||
         mode == lmPreview || mode == lmPrintServerDesktop || mode == lmForm || mode == lmBatch;
}

constexpr char kCollectInfoForSupport[] = "CollectInfoForSupport";

// The run state of the pass that runs, for the terminate handler (which gets no arguments);
// set while a pass runs.
std::atomic<const TRunState*> runningPass{nullptr};

bool IsOperation(const QString& text) {
  return text == QLatin1String(kCollectInfoForSupport) || text == QLatin1String("BackupAll") ||
         text == QLatin1String("RestoreAll") || text == QLatin1String(kMandatoryUpdate);
}

// An information or error box captioned with the program title; on standard error as well
// when nobody can see it.
void ShowMessage(const QString& text, TDlgType type) {
  ShowQuestion(QString(), text, QString(), dbYes, 0, 0, type);
  ReportToConsole(text);
}

QString NotBuilt(const QString& what) {
  return what + QStringLiteral(
                    " is not built yet. This version runs the commands print, allInOneFile, "
                    "form, labels, lastPrintTime and userGuide, and the main window without a "
                    "command.");
}

QString ClassName(const std::type_info& type) {
  int status = 0;
  char* name = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
  const QString result = QString::fromLatin1(status == 0 && name ? name : type.name());
  std::free(name);
  return result;
}

[[noreturn]] void OnTerminate() {
  QString className;
  QString message;
  if (const std::exception_ptr current = std::current_exception()) {
    try {
      std::rethrow_exception(current);
    } catch (const std::exception& e) {
      className = ClassName(typeid(e));
      message = QString::fromUtf8(e.what());
    } catch (...) {
      // Not a standard exception: it has no class name or message to tell.
      className = QStringLiteral("unknown");
    }
  }
  if (className.isEmpty()) className = QStringLiteral("unknown");
  const TRunState* run = runningPass.load();
  WriteFatalLog(run ? run->LogFolder : QString(), className, message);
  std::abort();
}

// The bytes that open a text file of that code page; big-endian UTF-16 output has no mark.
QByteArray Preamble(int codePage) {
  return codePage == 1201 ? QByteArray() : ByteOrderMarkFor(codePage);
}

// An output file given on the command line relative to the caller's folder, made absolute; file
// names with a content-type marker, folder macros or an address stay as given.
QString FromWorkingFolder(const QString& fileName) {
  const QString name = fileName.trimmed();
  if (name.isEmpty() || IsAbsoluteFilePath(name) || name.startsWith(u'#') ||
      name.startsWith(u'<') || name.startsWith(u'[') || name.contains(QLatin1String("://")))
    return fileName;
  return MakeAbsolutePath(name, QDir::currentPath() + u'/');
}

// Writes the lines, each ending in CR LF, in the request's encoding; reports a failure.
void WriteModeOutput(TRunState& run, const QStringList& lines) {
  const TAPIParams& request = AppSettings()->StartParams;
  QString error;
  if (request.OutputFile.trimmed().isEmpty()) {
    error = QStringLiteral("No output file: give it with the option outputFile.");
  } else {
    QString text;
    for (const QString& line : lines) text += line + QStringLiteral("\r\n");
    const QString file =
        MakeAbsolutePath(ExpandFolderMacros(request.OutputFile), QDir::currentPath() + u'/');
    error = WriteFileSafely(file,
                            Preamble(request.Encoding) + UnicodeToCodePage(text, request.Encoding));
  }
  if (error.isEmpty()) return;
  run.PassFailed = true;
  AddToLog(error, lmtError);
  ShowMessage(error, dtError);
}

// Whether the current user may run the mode; reports the refusal.
bool CheckRight(TRunState& run, TLaunchMode mode) {
  if (mode == lmUserGuide || mode == lmPrintServerDesktop) return true;
  TAppSettings& s = *AppSettings();
  const TUser* user = s.Users.CurrentUser ? s.Users.CurrentUser : s.Users.GetAdministrator();
  const TUserRole role = mode == lmMainWindow ? urMainWindow : urCLIandAPI;
  if (user && (user->HasRole(urAllRights) || user->HasRole(role))) return true;
  TResult result;
  ReportInsufficientRights(false, result, user);
  ReportToConsole(result.ErrS);
  run.PassFailed = true;
  return false;
}

}  // namespace

QString OpenUserGuide() {
  return ShellOpen(0, QStringLiteral("open"), SitePage(QStringLiteral("/help")), QString(),
                   QString(), 1, false);
}

namespace {

// The windows that tasks open come from the GUI: the batch printing window and the data entry
// form.
void InstallProgramTaskWindows() {
  const TAppContext& hooks = AppContext();
  TTaskWindows taskWindows{{}, hooks.RunDataEntryForm, hooks.CloseSplash};
  if (hooks.RunBatchPrinting)
    taskWindows.RunBatchPrinting = [](TVisualLabel* label, TImportSettings* settings) {
      std::vector<TVisualLabel*> labels;
      std::vector<TImportSettings*> importSettings;
      if (label) labels.push_back(label);
      if (settings) importSettings.push_back(settings);
      return AppContext().RunBatchPrinting(labels, importSettings, true);
    };
  InstallTaskWindows(taskWindows);
}

}  // namespace

void RunPrintServerDesktopMode(TCoreObjects& objects) {
  TRunState& run = objects.Run;
  AddToLog(QStringLiteral("Print Server (Desktop) is starting..."));
  objects.Create(kDesktopPrintServerProfile);
  if (!run.ExitCodeText.isEmpty() || run.RestartRequested) return;
  InstallProgramTaskWindows();
  TAppSettings& s = *AppSettings();
  const bool clipboard = s.UseClipboardInsteadOfHttpForDataExchange;
  AddToLog(clipboard ? QStringLiteral("Exchange mode with Print Server (Desktop): Clipboard")
                     : QStringLiteral("Exchange mode with Print Server (Desktop): HTTP requests"));
  const quint32 port = s.GetAPIServerPort();
  if (!clipboard) AddToLog(QStringLiteral("API Server port: %1").arg(port));
  TStopSignals stopSignals;
  if (!stopSignals.Error().isEmpty()) {
    run.ExitCodeText = QStringLiteral("The stop signals cannot be caught: ") + stopSignals.Error();
    return;
  }
  auto designerRoutes = std::make_shared<TDesignerRoutes>(run);
  std::unique_ptr<TAPIServerDaemon> server;
  std::unique_ptr<TClipboardAPI> exchange;
  if (clipboard) {
    exchange = std::make_unique<TClipboardAPI>(designerRoutes->Rows(), MakeApplicationClipboard());
  } else {
    server = std::make_unique<TAPIServerDaemon>(designerRoutes->Rows());
    TPrintServerTrigger_APIServer& trigger = server->Trigger();
    trigger.Name = QStringLiteral("REST Print Server (Desktop) with GUI");
    trigger.Port = static_cast<qint32>(port);
    trigger.LogRequests = s.LogRequests;
    trigger.LogInputData = s.LogRequests;
    trigger.RejectRequestsWithEmptyOrInvalidAPIKey = s.RejectRequestsWithEmptyOrInvalidApiKey;
    trigger.MaxRequestBodySize = s.MaxRequestBodySize;
    server->StartAndWait();
    if (server->ErrorCode != 0) {
      QString message = server->ErrorText;
      if (server->ErrorCode == kSocketAddressInUse) {
        message = FormatLangText(GetLangConst(QStringLiteral("cMsg169")), {QString::number(port)});
        AddToLog(QStringLiteral("Error starting API server: ") + message, lmtError);
        ShowQuestion(GetLangConst(QStringLiteral("cMsg479")), message, QString(), dbYes, 0, 0,
                     dtError);
      }
      run.ExitCodeText = GetLangConst(QStringLiteral("cMsg479")) + u' ' + message;
      return;
    }
  }
  AddToLog(QStringLiteral("Print Server (Desktop) is running."));
  ReportToConsole(GetLangConst(QStringLiteral("cMsg443")) +
                  (server ? QStringLiteral(" Port: %1").arg(server->ListeningPort())
                          : QStringLiteral(" Clipboard API")));
  const TAppContext& hooks = AppContext();
  // The wait ends with the designer's main window closed: window work that has not started is
  // given up first, so that no window opens after the last is closed.
  TDesktopPrintServerRun window{run, server ? server->ListeningPort() : port, exchange.get(), [&] {
                                  stopSignals.Wait();
                                  designerRoutes->Stop();
                                  if (hooks.CloseMainWindow) hooks.CloseMainWindow(run);
                                }};
  if (hooks.RunPrintServerDesktop && !IsUnattended()) {
    hooks.RunPrintServerDesktop(window);
  } else {
    ShowNotification(GetLangConst(QStringLiteral("cMsg443")));
    QTimer monitor;
    if (exchange) {
      monitor.setInterval(kClipboardMonitorIntervalMs);
      QObject::connect(&monitor, &QTimer::timeout,
                       [&exchange, &monitor] { exchange->MonitorTick(monitor); });
      monitor.start();
    }
    window.Wait();
  }
  AddToLog(QStringLiteral("Print Server (Desktop) is stopping..."));
  // Requests that run are answered and their prints recorded before the program ends.
  server.reset();
  exchange.reset();
  AddToLog(QStringLiteral("Print Server (Desktop) stopped."));
}

namespace {

// The task of the "task" option; a task that ends the program is a success.
void RunTaskMode(TRunState& run) {
  const QString answer = PerformTaskByLocation(
      ResolveTemplateLocation(AppSettings()->StartParams.TaskName, kLocationTask, QString(), true));
  if (answer == kNeedToExitProgram || answer.isEmpty()) return;
  run.ExitCodeText = answer;
}

// The batch printing window on the labels of the "label" option, started at once. A label that
// does not load, or labels with nothing to watch, are shown as errors.
void RunBatchMode(TRunState& run) {
  const TAppContext& hooks = AppContext();
  if (!hooks.RunBatchPrinting) {
    run.ExitCodeText = QStringLiteral("Batch printing needs the windows of the designer program.");
    return;
  }
  std::vector<std::unique_ptr<TVisualLabel>> owned;
  TResult loaded;
  TPrintHelper::LoadVisualLabels(AppSettings()->StartParams.LabelName, owned, loaded);
  QString error = loaded.ErrS;
  if (error.isEmpty()) {
    std::vector<TVisualLabel*> labels;
    for (const auto& label : owned) labels.push_back(label.get());
    error = hooks.RunBatchPrinting(labels, {}, true).ErrS;
  }
  if (error.isEmpty()) return;
  run.PassFailed = true;
  ShowMessage(error, dtError);
}

void RunPass(TCoreObjects& objects) {
  TRunState& run = objects.Run;
  if (!InitMainConfig(kDesignerStart, objects).isEmpty() || run.RestartRequested) return;
  const TLaunchMode mode = AppSettings()->StartParams.LaunchMode;
  if (mode == lmUserGuide) {
    RunUserGuideMode(run);
    return;
  }
  if (mode == lmPrintServerDesktop) {
    RunPrintServerDesktopMode(objects);
    return;
  }
  const TAppContext& hooks = AppContext();
  const bool windowMode =
      mode == lmMainWindow || mode == lmDesigner || mode == lmPrintServerManager;
  if (windowMode && hooks.ShowSplash) hooks.ShowSplash(GetLangConst(QStringLiteral("cMsg262")));
  objects.Create(kDesignerProfile);
  if (!run.ExitCodeText.isEmpty() || run.RestartRequested) return;
  if (!CheckRight(run, mode)) return;
  InstallProgramTaskWindows();
  switch (mode) {
    case lmMainWindow:
    case lmDesigner:
    case lmPrintServerManager:
      if (hooks.RunWindowMode)
        hooks.RunWindowMode(objects);
      else
        run.ExitCodeText = NotBuilt(QStringLiteral("The main window"));
      break;
    case lmBatch:
      RunBatchMode(run);
      break;
    case lmRunTask:
      RunTaskMode(run);
      break;
    case lmLabels:
      RunLabelsMode(run);
      break;
    case lmLastPrintTime:
      RunLastPrintTimeMode(run);
      break;
    default:
      RunPrintModes(run);
      break;
  }
}

}  // namespace

void WriteFatalLog(const QString& logFolder, const QString& className, const QString& message) {
  try {
    if (logFolder.isEmpty()) return;
    QFile file(logFolder + QStringLiteral("fatal.log"));
    if (!file.open(QIODevice::Append)) return;
    const QString line =
        QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz")) +
        QStringLiteral("  Unhandled exception: ") + className + QStringLiteral(": ") + message +
        QStringLiteral("\r\n");
    QByteArray bytes;
    for (const QChar c : line) {
      bytes.append(static_cast<char>(c.unicode() & 0xFF));
      bytes.append(static_cast<char>(c.unicode() >> 8));
    }
    file.write(bytes);
  } catch (...) {
    // The program is ending on an unhandled exception and the log writer may be what broke:
    // standard error is the last place to tell.
    std::fputs("fatal.log could not be written.\n", stderr);
  }
}

void RunLabelsMode(TRunState& run) {
  QStringList lines;
  ListLabelTemplates(lines);
  WriteModeOutput(run, lines);
}

void RunLastPrintTimeMode(TRunState& run) {
  const TUserSettings* user = CurrentUserSettings();
  const TDateTime last = user ? user->LastPrintDateTime : 0;
  WriteModeOutput(run, {last == 0 ? QString() : FormatDateTimeText(false, true, true, last)});
}

void RunUserGuideMode(TRunState& run) {
  const QString error = OpenUserGuide();
  RegisterUsage(QStringLiteral("help::begin"));
  if (error.isEmpty()) return;
  run.PassFailed = true;
  ShowMessage(error, dtError);
}

void RunPrintModes(TRunState& run) {
  TAppSettings& s = *AppSettings();
  TAPIParams& request = s.StartParams;
  if (request.LaunchMode == lmAllInOneFile) {
    const QString error = RunRequestFile(request.Data, request.Encoding);
    if (!error.isEmpty()) {
      run.PassFailed = true;
      ShowMessage(error, dtError);
      return;
    }
    switch (request.LaunchMode) {
      case lmPrint:
        break;
      case lmLabels:
        RunLabelsMode(run);
        return;
      case lmLastPrintTime:
        RunLastPrintTimeMode(run);
        return;
      case lmUserGuide:
        RunUserGuideMode(run);
        return;
      case lmPreview:
      case lmForm:
        break;
      default:
        run.ExitCodeText = NotBuilt(QStringLiteral("The label designer window"));
        return;
    }
  }
  const TAppContext& hooks = AppContext();
  if (request.LaunchMode == lmForm && !hooks.RunDataEntryForm) {
    run.ExitCodeText = NotBuilt(QStringLiteral("The data entry form window"));
    return;
  }
  std::shared_ptr<TPrintDataBatches> batches;
  if (!request.Data.isEmpty() && request.PrintDataSource == pdsReady) {
    // Data that does not read prints nothing, not even the records read before the error. A
    // file of records is read a batch at a time while the pages print; the data entry form
    // takes every record.
    if (request.LaunchMode != lmForm)
      batches = TPrintHelper::ReadyDataBatches(request, QDir::currentPath() + u'/');
    const QString error =
        batches ? QString() : request.ReadReadyDataText(request.Data, QDir::currentPath() + u'/');
    if (!error.isEmpty()) {
      request.PrintData.reset();
      run.PassFailed = true;
      AddToLog(error, lmtError);
      ShowMessage(error, dtError);
      return;
    }
  }
  // After the request file is read: its output file is relative to the caller's folder, as
  // the command line's is.
  if (request.LaunchMode == lmPrint || request.LaunchMode == lmPreview ||
      request.LaunchMode == lmForm)
    request.OutputFile = FromWorkingFolder(request.OutputFile);
  const TPrintResult result =
      request.LaunchMode == lmForm
          ? hooks.RunDataEntryForm(request)
          : TPrintHelper::RunPrintOperation(
                TPrintHelper::TPrintConfig::Init()
                    .WithAPIParams(&request)
                    .WithPrintDataBatches(std::move(batches))
                    .WithShowSettingsBeforePrint(request.LaunchMode == lmPreview)
                    .WithShowModal(true));
  if (s.UserSettings.LogLevel == llDebug && request.ReturnPrintResult)
    AddToLog(QStringLiteral("printResult: \r\n") + result.GetReport_JSON());
  if (!result.ErrS().isEmpty()) {
    TResult r = result.GetTResult();
    if (request.ReturnPrintResult)
      r.ErrS += QStringLiteral("\r\nprintResult: \r\n") + result.GetReport_JSON();
    if (r.ErrS == kOperationCanceledByUser) {
      // Closing the print dialog is how a preview ends without printing: nothing to report.
      if (request.LaunchMode != lmPreview)
        ShowMessage(GetLangConst(QStringLiteral("cMsg257")), dtInfo);
      return;
    }
    run.PassFailed = true;
    // A failed print is an error unless it says it is a warning.
    if (r.ErrMsgType == dtInfo || r.ErrMsgType == dtAuto) r.ErrMsgType = dtError;
    ShowResultQuestion(QString(), r);
    ReportToConsole(r.ErrS);
    return;
  }
  if (request.ReturnPrintResult) {
    const QString report = QStringLiteral("printResult: \r\n") + result.GetReport_JSON();
    ShowQuestion(QString(), report, QString(), dbYes, 0, 0, dtInfo);
    if (IsUnattended()) std::printf("%s\n", result.GetReport_JSON().toUtf8().constData());
  } else if (IsUnattended() && !result.SimulatePrint) {
    // The names actually written can differ from the one asked for (an extension added, a
    // number for a name taken already).
    QStringList written;
    QSet<QString> seen;
    for (const TPrintJobResult& entry : result.PrintJobs)
      for (const QString& file : entry.SavedFilePathList)
        if (!seen.contains(file)) {
          seen.insert(file);
          written << file;
        }
    for (const QString& file : written)
      std::printf("Written: %s\n", QDir::toNativeSeparators(file).toLocal8Bit().constData());
    std::fflush(stdout);
  }
  if (request.ReturnPrintResult) return;
  // A successful run goes on like a window mode: the start-up tasks.
  if (const QString answer = RunAutorunTasks(); !answer.isEmpty() && answer != kNeedToExitProgram)
    AddToLog(answer, lmtError);
}

QString RunPostExitOperation(TCoreObjects& objects, const QString& operation) {
  QString error;
  const TAppSettings* settings = AppSettings();
  if (!settings && IsOperation(operation) && operation != QLatin1String(kMandatoryUpdate))
    error = QStringLiteral("The program's settings are not loaded.");
  else if (operation == QLatin1String(kCollectInfoForSupport))
    error = CollectInfoForSupport(*settings);
  else if (operation == QLatin1String("BackupAll"))
    error = BackupAllData(*settings);
  else if (operation == QLatin1String("RestoreAll"))
    error = RestoreAllDataFromBackup(*settings);
  else if (operation == QLatin1String(kMandatoryUpdate)) {
    if (const TAppContext& hooks = AppContext(); hooks.RunUpdateWindow)
      hooks.RunUpdateWindow();
    else
      error = NotBuilt(QStringLiteral("The update window"));
  }
  if (!error.isEmpty()) ShowMessage(error, dtError);
  objects.FreeSettings();
  return error;
}

namespace {

// Ends the run; settings that could not be saved fail it, and the caller learns why.
bool ExitProgramSaved(TCoreObjects& objects, bool keepSettings) {
  const QString error = objects.Exit(keepSettings);
  if (error.isEmpty()) return true;
  ReportToConsole(error);
  return false;
}

}  // namespace

bool HandleProgramExit(TCoreObjects& objects, int& exitCode) {
  const TRunState& run = objects.Run;
  exitCode = 0;
  const QString operation = IsOperation(run.ExitCodeText) ? run.ExitCodeText : QString();
  if (run.InstanceConflict) {
    bool forwarded = false;
    if (run.RunningInstanceKind == QLatin1String("apiserver"))
      forwarded = ForwardToRunningInstance().isEmpty();
    if (!forwarded) {
      ShowMessage(run.ExitCodeText, dtInfo);
      exitCode = 1;
    }
    if (!ExitProgramSaved(objects, false)) exitCode = 1;
    return false;
  }
  if (const TAppContext& hooks = AppContext(); hooks.CloseSplash) hooks.CloseSplash();
  if (run.RestartRequested) {
    const TAppContext& hooks = AppContext();
    if (operation.isEmpty() && hooks.ShowSplash && hooks.CloseSplash) {
      hooks.ShowSplash(GetLangConst(QStringLiteral("cMsg263")));
      QDeadlineTimer shown(2000);
      while (!shown.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QThread::msleep(20);
      }
      hooks.CloseSplash();
    }
    AddToLog(QStringLiteral("Restarting the program..."));
    if (!ExitProgramSaved(objects, !operation.isEmpty())) exitCode = 1;
    if (!RunPostExitOperation(objects, operation).isEmpty()) {
      exitCode = 1;
      return false;
    }
    return true;
  }
  if (run.ExitCodeText.isEmpty()) {
    const bool saved = ExitProgramSaved(objects, false);
    exitCode = run.PassFailed || !saved ? 1 : 0;
    return false;
  }
  QString requested = operation;
  if (run.ExitCodeText == QLatin1String(kExitZero) ||
      run.ExitCodeText == QLatin1String(kLogonCanceledByUser) || !operation.isEmpty()) {
    AddToLog(QStringLiteral("ExitCode: ") + run.ExitCodeText);
    if (!operation.isEmpty()) exitCode = 1;
  } else {
    exitCode = 1;
    const TAppSettings* settings = AppSettings();
    const QString line = QString(44, u'=');
    const QString support = SitePage(QStringLiteral("/support"));
    const QString report = FormatLangText(GetLangConst(QStringLiteral("cMsg077")),
                                          {settings ? settings->ProgramVersionText : QString()}) +
                           QStringLiteral("\r\n") + line + QStringLiteral("\r\n\r\n") +
                           run.ExitCodeText + QStringLiteral("\r\n\r\n") + line +
                           QStringLiteral("\r\n\r\n") + GetLangConst(QStringLiteral("cMsg078")) +
                           QStringLiteral("\r\n\r\n") + GetLangConst(QStringLiteral("cMsg079")) +
                           QStringLiteral("\r\n") +
                           (support.isEmpty() ? QString() : support + QStringLiteral("\r\n")) +
                           GetLangConst(QStringLiteral("cMsg508"));
    AddToLog(report);
    if (IsUnattended()) {
      // Nobody can collect support data: the reason goes to the caller.
      ReportToConsole(run.ExitCodeText);
    } else if (ShowQuestion(QString(), report, GetLangConst(QStringLiteral("cMsg023")), dbYesNo, 0,
                            0, dtQuest) == mrOk) {
      requested = QString::fromLatin1(kCollectInfoForSupport);
    }
  }
  if (!ExitProgramSaved(objects, !requested.isEmpty())) exitCode = 1;
  if (!RunPostExitOperation(objects, requested).isEmpty()) exitCode = 1;
  return false;
}

int RunProgram(int& argc, char** argv, const TUserInteractionFactory& makeUserInteraction) {
  std::set_terminate(OnTerminate);
  KeepFreedMemoryForReuse();
  // The exit spares the crypto library's clean-up of its tables (about half a millisecond).
  InitCryptoLibraryForProcess();
  // Without a display the program still prints: Qt draws off screen.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY") &&
      qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  ProvideRuntimeFolder();
  for (;;) {
    int exitCode = 0;
    bool repeat = false;
    {
      // The windows need an application object with widgets; a hook's null keeps the one there.
      const TAppContext& hooks = AppContext();
      std::unique_ptr<QGuiApplication> app;
      if (hooks.MakeApplication && IsWindowModeCommandLine(argc, argv))
        app = hooks.MakeApplication(argc, argv);
      else
        app = std::make_unique<QGuiApplication>(argc, argv);
      TCoreObjects objects(makeUserInteraction ? makeUserInteraction() : nullptr);
      runningPass.store(&objects.Run);
      try {
        RunPass(objects);
      } catch (const std::exception& e) {
        objects.Run.ExitCodeText = QString::fromUtf8(e.what());
      } catch (...) {
        objects.Run.ExitCodeText = QStringLiteral("Unknown error");
      }
      repeat = HandleProgramExit(objects, exitCode);
      runningPass.store(nullptr);
    }
    if (!repeat) return exitCode;
  }
}

}  // namespace kp
