/*
 * Puts a GUI around the desktop print server's wait. The shared shell pass is reset from the run's
 * state and a changed shell context is installed, then the window lives for as long as run.Wait()
 * blocks. Afterwards the forms are freed, the former context returns and the pass is merged back
 * into the run. The start-up reaches this through the hook that InstallPrintServerDesktopWindow
 * sets in the application context.
 */
#include "gui/printserverdesktop/PrintServerDesktopWindow.h"

#include "app/AppContext.h"
#include "app/RunState.h"
#include "foundation/LangConst.h"
#include "foundation/LogSaver.h"
#include "gui/printserverdesktop/frmAPIServer.h"
#include "gui/shell/ProgramForms.h"
#include "gui/shell/ShellContext.h"
#include "gui/shell/ShellPass.h"
#include "gui/shell/WindowRoutines.h"
#include "maintenance/NotificationCenter.h"

#include <QSystemTrayIcon>

#include <cstdio>
#include <memory>

namespace kp {

void RunPrintServerDesktopWindow(TDesktopPrintServerRun& run) {
  TShellPass& pass = ShellPass();
  pass = TShellPass();
  pass.ExitCodeText = run.Run.ExitCodeText;
  pass.RestartRequested = run.Run.RestartRequested;
  pass.LaunchMode = lmPrintServerDesktop;
  // A copy, because InstallShellContext replaces the shared context and this one has to be put
  // back at the end.
  const TShellContext before = ShellContext();
  TShellContext context = before;
  context.DialogParentLookup = [] { return ProgramDialogParentHandle(); };
  InstallShellContext(context);
  {
    // The inner block destroys the window, and so empties its form slot, before FreeProgramForms
    // runs.
    const auto window =
        std::make_unique<TfrmAPIServer>(run.Port, run.Clipboard, !run.Run.ExitCodeText.isEmpty());
    const QString started = GetLangConst(QStringLiteral("cMsg443"));
    if (QSystemTrayIcon::isSystemTrayAvailable()) {
      window->TrayIcon()->showMessage(QString::fromLatin1(kTrayBalloonTitle), started);
    } else {
      const QString notice = QStringLiteral(
          "The desktop has no notification area: the icon of Print Server (Desktop) cannot be "
          "shown. The print server runs on; end it with SIGTERM (or Ctrl+C in its terminal).");
      AddToLog(notice, lmtWarn);
      std::fprintf(stderr, "%s\n", notice.toLocal8Bit().constData());
      ShowNotification(started + u' ' + notice);
    }
    run.Wait();
  }
  FreeProgramForms();
  InstallShellContext(before);
  // What the windows asked of the pass is added to what the requests asked meanwhile.
  if (!pass.ExitCodeText.isEmpty()) run.Run.ExitCodeText = pass.ExitCodeText;
  // The "or" keeps a restart that was requested in the run during the wait, when the pass still
  // says false.
  run.Run.RestartRequested = run.Run.RestartRequested || pass.RestartRequested;
}

void InstallPrintServerDesktopWindow() {
  TAppContext app = AppContext();
  app.RunPrintServerDesktop = RunPrintServerDesktopWindow;
  InstallAppContext(app);
}

}  // namespace kp
