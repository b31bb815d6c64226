/*
 * Gives the user and a timer two ways into one shared update engine. Both set IsAutoUpdate to
 * record who began a check, then leave the work to DoUpdateCheckStep, which acts on the engine's
 * state. The command does something only while the engine waits or downloads, whereas a tick also
 * carries a running job forward. The caption is worked out again from the engine's state after a
 * tick, after a trigger and before a menu holding the command opens.
 */
#include "gui/updates/MainUpdateCommand.h"

#include "foundation/LangConst.h"
#include "foundation/LangFormat.h"
#include "foundation/UserInteraction.h"
#include "gui/shell/DialogParent.h"
#include "gui/shell/ShellPass.h"
#include "gui/updates/UpdateCycle.h"
#include "maintenance/MaintenanceContext.h"
#include "maintenance/Update.h"
#include "model/ModelContext.h"
#include "model/settings/AppSettings.h"
#include "model/settings/UserSettings.h"
#include "model/users/AccessRights.h"
#include "model/users/User.h"

#include <QAction>
#include <QGuiApplication>
#include <QMenu>
#include <QProgressBar>
#include <QTimer>

namespace kp {

namespace {

// Holds until a step of the cycle restarts the timer with an interval of its own.
constexpr int kUpdateTimerInterval = 5000;

bool UserHoldsAllRights() {
  const TUser* user = CurrentUser();
  return user && user->HasRole(urAllRights);
}

// Only a machine that serves checks for updates by itself.
bool IsServerMachine() {
  // Without settings the machine counts as a server, so automatic checks stay possible.
  const TAppSettings* settings = AppSettings();
  return !settings || settings->IsServer;
}

}  // namespace

QString UpdateCommandCaption(const QProgressBar* progress) {
  const TUpdate* engine = ProgramUpdate();
  switch (engine ? engine->UpdateState() : usWait) {
    case usChecking:
    case usChecked:
      return GetLangConst(QStringLiteral("cMsg129"));
    case usDownloading:
    case usDownloaded:
      return FormatLangText(GetLangConst(QStringLiteral("cMsg128")),
                            {QString::number(progress ? progress->value() : 0) + u'%'});
    case usWait:
      break;
  }
  return GetLangConst(QStringLiteral("cMsg127"));
}

void ExecuteUpdateCommand(QProgressBar* progress, QTimer* timer) {
  TUpdate* engine = ProgramUpdate();
  if (!engine) return;
  switch (engine->UpdateState()) {
    case usWait:
      if (!UserHoldsAllRights()) {
        TResult result;
        ReportInsufficientRights(false, result, CurrentUser());
        return;
      }
      // Cleared before the step, because the cycle reads it later to show errors and an up-to-date
      // result in a dialog, which an automatic check does not do.
      engine->IsAutoUpdate = false;
      engine->CheckUpdateAll =
          QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ShiftModifier);
      DoUpdateCheckStep(progress, timer);
      return;
    case usDownloading:
      if (ShowQuestion(QString(), GetLangConst(QStringLiteral("cMsg130")), QString(), dbYesNo, 10,
                       1, dtQuest, {}, {}, GetDialogParentHandle()) == mrOk)
        engine->CancelDownload();
      return;
    default:
      return;
  }
}

void UpdateTimerTick(QProgressBar* progress, QTimer* timer) {
  TUpdate* engine = ProgramUpdate();
  if (!engine) return;
  // A job under way goes on before the settings are looked at, so a check begun by the user also
  // finishes where automatic checks are off.
  if (engine->UpdateState() != usWait) {
    DoUpdateCheckStep(progress, timer);
    return;
  }
  const TUserSettings* user = CurrentUserSettings();
  if (!user || !user->AutoUpdateEnabled || !IsServerMachine()) return;
  engine->IsAutoUpdate = true;
  DoUpdateCheckStep(progress, timer);
}

std::function<void(bool enable)> AttachMainUpdateCommand(QWidget* window, QAction* command,
                                                         QProgressBar* progress) {
  auto* timer = new QTimer(window);
  timer->setObjectName(QStringLiteral("timerUpdate"));
  timer->setInterval(kUpdateTimerInterval);
  const auto refreshCaption = [command, progress] {
    command->setText(UpdateCommandCaption(progress));
  };
  QObject::connect(timer, &QTimer::timeout, window, [=] {
    UpdateTimerTick(progress, timer);
    refreshCaption();
  });
  QObject::connect(command, &QAction::triggered, window, [=] {
    ExecuteUpdateCommand(progress, timer);
    refreshCaption();
  });
  for (QObject* owner : command->associatedObjects())
    if (auto* menu = qobject_cast<QMenu*>(owner))
      QObject::connect(menu, &QMenu::aboutToShow, window, refreshCaption);
  command->setEnabled(ProgramUpdate() != nullptr);
  return [timer](bool enable) {
    // A true that fails a condition leaves the timer as it is. The command works without this
    // start, since DoUpdateCheckStep starts the timer itself.
    if (enable && UserHoldsAllRights() && ProgramUpdate() && IsServerMachine() &&
        ShellPass().LaunchMode != lmPrintServerDesktop)
      timer->start(kUpdateTimerInterval);
    else if (!enable)
      timer->stop();
  };
}

}  // namespace kp
