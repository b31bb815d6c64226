/*
 * Answers the REST requests that need the program's windows or its event loop. Rows hands out the
 * route table, and its window handlers hold a shared pointer to the object, so it lives as long as
 * they do. Preview, OpenDesigner and Reload pass their work to RunOnMainThread, which queues it
 * for the main thread and blocks the calling thread until the work has run or has been given up. A
 * false result becomes a cancelled print in Preview and StoppingText in the other two.
 */
#include "app/DesignerRoutes.h"

#include "app/AppContext.h"
#include "app/ProgramRun.h"
#include "foundation/LogSaver.h"
#include "model/ModelContext.h"
#include "model/settings/AppSettings.h"
#include "model/settings/FolderMacros.h"
#include "model/users/AccessRights.h"
#include "print/job/PrintHelper.h"
#include "printserver/api/TCPHttpThrd.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QThread>
#include <QWindow>

#include <future>
#include <mutex>

namespace kp {

namespace {

void RaiseActiveWindow() {
  if (QWindow* active = QGuiApplication::focusWindow()) active->raise();
}

QString AnswerOK(TAPICall& call) {
  return call.Connection.SendAnswer(QString(), QLatin1String(kAnswerOK));
}

}  // namespace

QString TDesignerRoutes::StoppingText() {
  return QStringLiteral("The program is ending: the request was not carried out.");
}

bool TDesignerRoutes::RunOnMainThread(const std::function<void()>& work) {
  QCoreApplication* app = QCoreApplication::instance();
  // Queuing from the main thread and then waiting would block the very loop that has to run the
  // work. In this branch an exception goes straight to the caller, and stopping_ is not looked at.
  if (!app || QThread::currentThread() == app->thread()) {
    work();
    return true;
  }
  struct TState {
    std::mutex lock;  // guards started and abandoned
    bool started = false;
    bool abandoned = false;
    std::promise<void> done;
  };
  // Shared with the queued call, which may run after the waiter has returned false and must still
  // find abandoned set; by then the reference to work no longer holds.
  auto state = std::make_shared<TState>();
  std::future<void> done = state->done.get_future();
  // The work is waited for until it has run, so what it refers to lives as long. Once the
  // server stops, the main thread may still turn its loop (closing windows): nothing starts.
  QMetaObject::invokeMethod(
      app,
      [state, &work, self = shared_from_this()] {
        {
          // The lock makes the two sides agree: work is either started or abandoned, never both.
          // Giving up here leaves the promise unset, so the waiter ends through its own look at
          // stopping_.
          const std::lock_guard<std::mutex> hold(state->lock);
          if (state->abandoned || self->stopping_) {
            state->abandoned = true;
            return;
          }
          state->started = true;
        }
        try {
          work();
          state->done.set_value();
        } catch (...) {
          // The exception is carried to the waiting thread, where done.get() throws it again,
          // instead of leaving through the event loop.
          state->done.set_exception(std::current_exception());
        }
      },
      Qt::QueuedConnection);
  // Stop only sets a flag and wakes nobody, so the wait looks at it every 50 ms.
  while (done.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready) {
    if (!stopping_) continue;
    const std::lock_guard<std::mutex> hold(state->lock);
    // Started work still uses the caller's locals by reference, so returning now would leave it
    // with dangling ones.
    if (state->started) continue;
    state->abandoned = true;
    return false;
  }
  done.get();
  return true;
}

TPrintResult TDesignerRoutes::Preview(TAPIParams& params, TUser* user) {
  TPrintResult result;
  const bool ran = RunOnMainThread([&] {
    const TRequestUserScope requestUser(user);
    // A dialog shown before is hidden, and its window events run, before the next.
    if (AppContext().HidePreview) AppContext().HidePreview();
    QCoreApplication::processEvents();
    result = TPrintHelper::RunPrintOperation(
        TPrintHelper::TPrintConfig::Init().WithAPIParams(&params).WithShowSettingsBeforePrint(
            true));
    RaiseActiveWindow();
  });
  // Work given up never filled the result, so it is marked as cancelled, not left looking like a
  // print without errors.
  if (!ran) result.NonPrintJobError = kOperationCanceledByUser;
  return result;
}

QString TDesignerRoutes::OpenDesigner(TAPICall& call, bool loadSavedPrintData) {
  TUser& user = *call.User;
  if (!user.HasRole(urAllRights) && !user.HasRole(urMainWindow) && !user.HasRole(urDesigner)) {
    const QString text = GetInsufficientRightsText(&user);
    call.Connection.SendAnswer(text, QLatin1String(kAnswerAccessDenied));
    return text;
  }
  const TAppContext& hooks = AppContext();
  if (!hooks.OpenMainWindow || !hooks.CloseMainWindow)
    return QStringLiteral("The designer's main window is not available in this program.");
  const QString label = call.Params.LabelName.trimmed();
  QString error;
  const bool ran = RunOnMainThread([&] {
    RaiseActiveWindow();
    hooks.CloseMainWindow(run_);
    // The new window is made for the user and the label of the request.
    TAppSettings& settings = *AppSettings();
    // Saved data is loaded only when both the request and the user's own setting allow it.
    settings.LoadSavedPrintData = loadSavedPrintData && settings.UserSettings.SaveDataToPrint;
    if (!label.isEmpty())
      settings.UserSettings.CurrentLabelLocation =
          ResolveTemplateLocation(label, kLocationLabelTemplate, QString(), true);
    // This changes the current user of the whole program, not just of this request.
    settings.Users.CurrentUser = &user;
    error = hooks.OpenMainWindow();
    RaiseActiveWindow();
  });
  if (!ran) return StoppingText();
  if (!error.isEmpty()) return error;
  return AnswerOK(call);
}

QString TDesignerRoutes::Reload(TAPICall& call) {
  const bool ran = RunOnMainThread([this] {
    AddToLog(QStringLiteral("Program restart requested through the REST API."));
    run_.RestartRequested = true;
    RaiseActiveWindow();
    // The exit only asks the loop to end, so this work still returns and Reload can send its
    // answer. The restart flag is set first, ready for when the run ends.
    QCoreApplication::exit(0);
  });
  if (!ran) return StoppingText();
  return AnswerOK(call);
}

std::vector<TAPIRoute> TDesignerRoutes::Rows() {
  // Throws std::bad_weak_ptr unless a shared pointer already owns the object.
  const std::shared_ptr<TDesignerRoutes> self = shared_from_this();
  using A = TAPIAccess;
  std::vector<TAPIRoute> rows;
  rows.push_back({QString(), QStringLiteral("/windows/user-guide"), false, A::Key, urUnknown,
                  [](TAPICall& call) {
                    if (const QString error = OpenUserGuide(); !error.isEmpty())
                      call.Connection.SaveLog(
                          call.Connection.Prefix() + QStringLiteral("::userGuide::error=") + error,
                          lmtError);
                    return AnswerOK(call);
                  }});
  rows.push_back({QString(), QStringLiteral("/labels/preview"), false, A::Execution, urPrint,
                  [self](TAPICall& call) {
                    return call.Connection.AnswerPrintResult(self->Preview(call.Params, call.User),
                                                             call.Params);
                  }});
  // Only a GET loads the label's saved print data into the new window.
  rows.push_back({QStringLiteral("get"), QStringLiteral("/windows/designer"), false, A::Execution,
                  urUnknown, [self](TAPICall& call) { return self->OpenDesigner(call, true); }});
  rows.push_back({QString(), QStringLiteral("/windows/designer"), false, A::Execution, urUnknown,
                  [self](TAPICall& call) { return self->OpenDesigner(call, false); }});
  // Any other method of the path is an unknown route.
  rows.push_back({QStringLiteral("post"), QStringLiteral("/server/reload"), false, A::Execution,
                  urAllRights, [self](TAPICall& call) { return self->Reload(call); }});
  return rows;
}

}  // namespace kp
