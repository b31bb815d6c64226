/*
 * Carries the program's update engine from a check through a download to the installer, one state
 * at a time. Timer ticks enter DoUpdateCheckStep, which starts a check when the engine waits and
 * judges the result once a job has ended. A question then hands an action code and guarded
 * pointers to UpdateQuestionCallback, which starts the download, calls RunUpdateInstaller or puts
 * the engine back to usWait. While a question is open the engine keeps the state of the ended job,
 * and the shared flag questionOpen stops further ticks from handling that state twice.
 */
#include "gui/updates/UpdateCycle.h"

#include "foundation/Conversions.h"
#include "foundation/LangConst.h"
#include "foundation/LangFormat.h"
#include "foundation/LogSaver.h"
#include "gui/settings/ServiceToolClient.h"
#include "gui/shell/DialogParent.h"
#include "gui/shell/ShellPass.h"
#include "gui/shell/UpdateCallbackData.h"
#include "maintenance/MaintenanceContext.h"
#include "maintenance/Update.h"
#include "model/ModelContext.h"
#include "model/settings/AppSettings.h"

#include <QCoreApplication>
#include <QPointer>
#include <QProcess>
#include <QProgressBar>
#include <QStandardPaths>
#include <QTimer>

#include <unistd.h>

#include <memory>

namespace kp {

namespace {

// The questions take Cancel after a minute in the desktop print server, where nobody may sit.
int QuestionCountdown() { return ShellPass().LaunchMode == lmPrintServerDesktop ? 60 : 0; }
constexpr int kQuestionDefaultButton = 1;

// A question of the cycle is open: the ticks wait for its answer instead of asking again.
bool questionOpen = false;

void SetInterval(QTimer* timer, int interval) {
  if (timer) timer->start(interval);
}

QString Text(const char* id) { return GetLangConst(QString::fromLatin1(id)); }

// The flag is raised before the dialog appears, since ticks can arrive while it is shown;
// UpdateQuestionCallback lowers it and frees the list passed here.
void Ask(const QString& text, const QString& question, TDlgButtons buttons, TDlgType type,
         const QString& firstCaption, int action, QTimer* timer, QProgressBar* progress) {
  questionOpen = true;
  ShowQuestion(QString(), text, question, buttons, QuestionCountdown(), kQuestionDefaultButton,
               type, {}, &UpdateQuestionCallback, GetDialogParentHandle(),
               UpdateCallbackObjects(action, timer, progress), false, false, firstCaption);
}

}  // namespace

TUpdateInstallerStart& UpdateInstallerStart() {
  // A detached process outlives this one, which RunUpdateInstaller relies on when it ends the
  // program right after the start. The static is returned by reference, so assigning to it
  // replaces the starter for later calls.
  static TUpdateInstallerStart start = [](const QString& program, const QStringList& arguments) {
    return QProcess::startDetached(program, arguments)
               ? QString()
               : QStringLiteral("\"%1\" cannot be started.").arg(program);
  };
  return start;
}

TObjectsReferenceList* UpdateCallbackObjects(int action, QTimer* timer, QProgressBar* progress) {
  // The callback casts the entries back by position, so order and types must match there. The
  // guarded pointers turn null if the window's timer or bar is destroyed before the answer comes.
  return new TObjectsReferenceList{new TUpdate_CallbackData(action), new QPointer<QTimer>(timer),
                                   new QPointer<QProgressBar>(progress)};
}

void DoUpdateCheckStep(QProgressBar* progress, QTimer* timer) {
  TUpdate* engine = ProgramUpdate();
  if (!engine) return;
  switch (engine->UpdateState()) {
    case usWait:
      AddToLog(QStringLiteral("Program update check started..."));
      engine->ProgType = engine->RunningVersion / 100;
      if (const TAppSettings* settings = ModelContext().Settings)
        engine->ProgramSite = settings->NetParams.UpdateServiceAddress;
      engine->CheckUpdate();
      SetInterval(timer, kUpdateRunningInterval);
      return;
    case usChecking:
      return;
    case usDownloading:
      // A length of 0 leaves the bar alone and avoids a division by zero. The factor 100.0 keeps
      // the fraction until rounding: 1500000 of 4000000 bytes gives 37.5, shown as 38.
      if (const qint64 length = engine->FileLength.load(); progress && length != 0)
        progress->setValue(static_cast<int>(qRound64(engine->FilePos.load() * 100.0 / length)));
      return;
    case usChecked:
    case usDownloaded:
      if (questionOpen) return;
      break;
  }
  const bool downloaded = engine->UpdateState() == usDownloaded;
  if (progress) progress->hide();
  // Slows the ticks down now that no job runs: 14400000 ms is 4 hours, and 1680000 ms after an
  // error is 28 minutes. Agreeing to a download brings the short interval back.
  SetInterval(timer, engine->Err.isEmpty() ? kUpdateAfterJobInterval : kUpdateAfterErrorInterval);
  AddToLog(downloaded ? QStringLiteral("Program update download completed.")
                      : QStringLiteral("Program update check completed."));
  // Once the user has turned down a download or an install, automatic rounds stop asking; a check
  // begun by the user still asks.
  const bool silent = engine->IsAutoUpdate && engine->WasUpdateQuestion;
  const QString version = VersionToText(engine->UpdateVersion, true);
  if (!engine->Err.isEmpty()) {
    if (engine->IsAutoUpdate)
      AddToLog(engine->Err, lmtError);
    else
      ShowQuestion(QString(), engine->Err, QString(), dbYes, 0, 0, dtError, {}, {},
                   GetDialogParentHandle());
  } else if (downloaded || engine->IsUpdateFileAlreadyExists()) {
    // A package already on disk after a mere check also lands here, which skips the download and
    // goes straight to the install question.
    if (!silent) {
      Ask(FormatLangText(Text("cMsg052"), {version}) + QStringLiteral("\r\n\r\n") +
              Text("cMsg053") + QStringLiteral("\r\n") + engine->UpdateDescription,
          Text("cMsg718") + QStringLiteral("\r\n") + engine->UpdateEULA +
              QStringLiteral("\r\n\r\n") + Text("cMsg054"),
          dbYesCancel, dtInfo, Text("cMsg720"), uaInstall, timer, progress);
      // The state stays as it is until the callback gets the answer; resetting it here would let a
      // tick start a new check under the open question.
      return;
    }
  } else if (engine->CurrentVersion < engine->UpdateVersion) {
    if (!silent) {
      if (engine->UpdateInfoType != 0) {
        AddToLog(QStringLiteral("Message from site. ID=") + QString::number(engine->UpdateID));
        questionOpen = true;
        ShowQuestion(QString(), engine->UpdateDescription, QString(), dbYes, QuestionCountdown(), 0,
                     dtInfo, {}, &UpdateQuestionCallback, GetDialogParentHandle(),
                     UpdateCallbackObjects(uaSiteMessage, timer, progress));
        return;
      }
      AddToLog(QStringLiteral("A new version of the program is available ") + version);
      // An automatic round downloads without asking by giving the callback the answer mrOk itself,
      // so both ways share the same download start.
      if (engine->IsAutoUpdate) {
        UpdateQuestionCallback(mrOk, QString(), 0,
                               UpdateCallbackObjects(uaDownload, timer, progress));
      } else {
        Ask(FormatLangText(Text("cMsg055"), {version}) + QStringLiteral("\r\n\r\n") +
                Text("cMsg053") + QStringLiteral("\r\n") + engine->UpdateDescription,
            Text("cMsg056"), dbYesCancel, dtInfo, Text("cMsg719"), uaDownload, timer, progress);
      }
      return;
    }
  } else if (!engine->IsAutoUpdate) {
    ShowQuestion(QString(), engine->UpdateDescription, QString(), dbYes, 0, 0, dtAuto, {}, {},
                 GetDialogParentHandle());
  }
  // Reached when no answer is awaited: after an error, a silenced question or a check that found
  // nothing newer. The next tick can then begin a new round.
  engine->SetUpdateState(usWait);
}

void UpdateQuestionCallback(int button, const QString&, int, TObjectsReferenceList* objects) {
  questionOpen = false;
  if (!objects) return;
  // The list and its three entries get owners before the first check that can return, so each exit
  // below frees them.
  const std::unique_ptr<TObjectsReferenceList> list(objects);
  const std::unique_ptr<TUpdate_CallbackData> data(
      static_cast<TUpdate_CallbackData*>(list->value(0)));
  const std::unique_ptr<QPointer<QTimer>> timer(static_cast<QPointer<QTimer>*>(list->value(1)));
  const std::unique_ptr<QPointer<QProgressBar>> progress(
      static_cast<QPointer<QProgressBar>*>(list->value(2)));
  TUpdate* engine = ProgramUpdate();
  if (!data || !engine) return;
  try {
    switch (data->ActionType) {
      case uaDownload:
        if (button != mrOk) break;
        // Replaces the long interval set when the check ended, so that ticks follow the download
        // closely.
        SetInterval(timer ? timer->data() : nullptr, kUpdateRunningInterval);
        AddToLog(QStringLiteral("Program update download started..."));
        if (progress && *progress) {
          (*progress)->setValue(0);
          (*progress)->show();
        }
        engine->DownloadUpdate();
        // Leaves without setting WasUpdateQuestion; otherwise the end of an automatic download
        // would be silenced and the install question would not appear.
        return;
      case uaInstall:
        // A failed start keeps the state: the next tick asks again.
        if (button == mrOk) {
          RunUpdateInstaller();
          return;
        }
        break;
      case uaSiteMessage:
        // Any button counts as having read the message. WasUpdateQuestion stays untouched, so a
        // later automatic round may still ask about an update.
        if (TUserSettings* user = CurrentUserSettings()) user->LastCheckUpdateID = engine->UpdateID;
        engine->SetUpdateState(usWait);
        return;
      default:
        return;
    }
    // Shared end of a refused download or install: the engine waits again and automatic rounds
    // fall silent.
    engine->SetUpdateState(usWait);
    engine->WasUpdateQuestion = true;
  } catch (...) {
    // an answer never disturbs the program
  }
}

QString RunUpdateInstaller() {
  QString error;
  TUpdate* engine = ProgramUpdate();
  // Checked again right before it runs: only a package whose signature verifies is installed.
  if (!engine || !engine->IsUpdateFileAlreadyExists()) {
    error = QStringLiteral(
        "The downloaded update is missing or its signature does not verify; it is not "
        "installed.");
  } else if (const QString aptGet = QStandardPaths::findExecutable(QStringLiteral("apt-get"));
             aptGet.isEmpty()) {
    error = QStringLiteral("The package manager (apt-get) is not installed.");
  } else {
    // With --yes apt-get does not stop for a confirmation, and --reinstall makes it install the
    // package even if that version is already present. The third argument tells whether the
    // process already runs as root.
    const TElevatedCommand command = ElevatedToolCommand(
        aptGet,
        {QStringLiteral("install"), QStringLiteral("--yes"), QStringLiteral("--reinstall"),
         engine->UpdateFile()},
        ::geteuid() == 0, [](const QString& name) { return QStandardPaths::findExecutable(name); });
    error = command.error;
    // An empty program without an error text gets a message of its own below, so a missing command
    // is not taken for a successful start.
    if (!command.program.isEmpty()) {
      AddToLog(QStringLiteral("Run update setup file '") + engine->UpdateFile() +
               QStringLiteral("'. Parameters='") + command.arguments.join(u' ') + u'\'');
      error = UpdateInstallerStart()(command.program, command.arguments);
    } else if (error.isEmpty()) {
      error = QStringLiteral("The package manager cannot be started with the rights it needs.");
    }
  }
  // Every failure above ends here with the engine's state unchanged and the program still running.
  if (!error.isEmpty()) {
    AddToLog(QStringLiteral("Error while run update setup file. ERROR=") + error, lmtError);
    return error;
  }
  // Set only after the installer has started. The exit is queued with a zero timeout, so this call
  // can return and the callback can free its objects before the message loop ends.
  ShellPass().UpdateInstallerStarted = true;
  // The package manager replaces the program: the pass ends.
  QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
  return {};
}

}  // namespace kp
