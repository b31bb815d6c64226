/*
 * Creates the application object and runs the main window in two settings. RunWindowMode owns a
 * whole pass: it fills the pass state, installs the dialog-parent lookup, makes the window, runs
 * the message loop, then undoes the setup and hands the results back. The other two functions open
 * and close a main window inside a server that has its own loop, and reset the pass between
 * windows. In both settings a text in ExitCodeText after the window's initialisation means that it
 * must not be shown.
 */
#include "gui/shell/WindowModes.h"

#include "gui/shell/ProgramForms.h"
#include "gui/shell/ServerMessages.h"
#include "gui/shell/ShellContext.h"
#include "gui/shell/ShellPass.h"
#include "gui/shell/WindowRoutines.h"
#include "gui/shell/frmMain.h"
#include "gui/shell/frmSplash.h"

#include "foundation/LangConst.h"
#include "foundation/LogSaver.h"
#include "scripthost/TaskRunner.h"

#include <QApplication>

namespace kp {

std::unique_ptr<QGuiApplication> MakeWindowsApplication(int& argc, char** argv) {
  // Without a display nobody could answer a window: the run stays unattended.
  const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
  // The environment is read because the platform's name is not known before an application object
  // exists.
  if (platform.startsWith("offscreen") || platform.startsWith("minimal"))
    return std::make_unique<QGuiApplication>(argc, argv);
  // Takes effect only when set before the application object is made.
  QGuiApplication::setHighDpiScaleFactorRoundingPolicy(
      Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);
  auto app = std::make_unique<QApplication>(argc, argv);
  // Hiding or closing the last window must not end the message loop; it ends by an explicit exit.
  QApplication::setQuitOnLastWindowClosed(false);
  return app;
}

bool PlatformHasNoDisplay() {
  const QString platform = QGuiApplication::platformName();
  return platform == QLatin1String("offscreen") || platform == QLatin1String("minimal");
}

QString OpenServerMainWindow() {
  if (PlatformHasNoDisplay())
    return QStringLiteral(
        "The main window needs a display: the program runs without one (QT_QPA_PLATFORM "
        "offscreen, or no DISPLAY).");
  TShellPass& pass = ShellPass();
  // A command of the window before asked the pass to end: the server's loop ends next.
  if (!pass.ExitCodeText.isEmpty() || pass.RestartRequested)
    return QStringLiteral("The program is ending or starting again.");
  // The old window goes first, while the pass still has its former launch mode.
  CloseProgramForm(pfMain);
  pass.LaunchMode = lmPrintServerDesktop;
  auto* main = new TfrmMain;
  main->ProgramInit_MainForm();
  if (!pass.ExitCodeText.isEmpty()) {
    const QString error = pass.ExitCodeText;
    // Taken out of the pass, since a text left there would make the next call refuse with "ending
    // or starting again".
    pass.ExitCodeText.clear();
    delete main;
    return error;
  }
  main->show();
  main->raise();
  main->activateWindow();
  AddToLog(QStringLiteral("Main window opened."));
  return {};
}

void CloseServerMainWindow(QString& exitCodeText, bool& restartRequested) {
  // Closed before the pass is read, so that requests made while closing are still collected.
  CloseProgramForm(pfMain);
  TShellPass& pass = ShellPass();
  if (!pass.ExitCodeText.isEmpty()) exitCodeText = pass.ExitCodeText;
  // A restart asked for earlier is kept; this call can only add one.
  restartRequested = restartRequested || pass.RestartRequested;
  pass = TShellPass();
  pass.LaunchMode = lmPrintServerDesktop;
}

void RunWindowMode(TLaunchMode mode, QString& exitCodeText, bool& restartRequested) {
  TShellPass& pass = ShellPass();
  pass = TShellPass();
  pass.ExitCodeText = exitCodeText;
  pass.RestartRequested = restartRequested;
  pass.LaunchMode = mode;
  // Copied, since the installed context is about to be replaced and is put back at the end.
  const TShellContext before = ShellContext();
  TShellContext context = before;
  context.DialogParentLookup = [] { return ProgramDialogParentHandle(); };
  InstallShellContext(context);
  {
    // The block destroys the main window before the form table is freed. Its guarded slot is null
    // by then, so it is not deleted twice.
    auto main = std::make_unique<TfrmMain>();
    main->ProgramInit_MainForm();
    if (pass.ExitCodeText.isEmpty() && !pass.RestartRequested) {
      TfrmSplash::Execute(GetLangConst(QStringLiteral("cMsg647")));
      const QString tasks = RunAutorunTasks();
      // The exit marker is no error: it skips the window and the loop. Any other text is logged,
      // and the window still opens.
      if (!tasks.isEmpty() && tasks != kNeedToExitProgram) AddToLog(tasks, lmtError);
      TfrmSplash::CloseForm();
      if (tasks != kNeedToExitProgram) {
        main->show();
        main->activateWindow();
        AddToLog(QStringLiteral("Main window opened."));
        ShowServerMessage(smAtStart);
        QApplication::exec();
      }
    }
    main->hide();
  }
  FreeProgramForms();
  // Restores the context as a whole, including anything else that was installed during the run.
  InstallShellContext(before);
  exitCodeText = pass.ExitCodeText;
  restartRequested = pass.RestartRequested;
}

}  // namespace kp
