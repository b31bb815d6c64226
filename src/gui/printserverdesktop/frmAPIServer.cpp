/*
 * Builds a hidden window that serves the print server through a tray icon, its menu and two
 * timers. The constructor creates the widgets, BuildMenu adds the actions, and FormCreate then
 * sets their state from the settings and starts the timers that apply. Menu clicks run the
 * handlers below, and several of them end in a restart, because the exchange mode and the port are
 * taken at construction. The progress bar and the update timer are shared by the menu's update
 * command and the timer's tick. Closing merely hides the window until Exit has set
 * closingAllowed_.
 */
#include "gui/printserverdesktop/frmAPIServer.h"

#include "app/AppContext.h"
#include "foundation/LangConst.h"
#include "foundation/LogSaver.h"
#include "foundation/UserInteraction.h"
#include "gui/printserverdesktop/DesktopAutostart.h"
#include "gui/shell/AboutForm.h"
#include "gui/shell/DialogParent.h"
#include "gui/shell/InterfaceIcons.h"
#include "gui/shell/ProgramForms.h"
#include "gui/shell/ShellContext.h"
#include "gui/shell/WindowRoutines.h"
#include "gui/updates/MainUpdateCommand.h"
#include "maintenance/MaintenanceContext.h"
#include "model/ModelContext.h"
#include "model/settings/AppSettings.h"
#include "model/users/AccessRights.h"
#include "model/users/User.h"
#include "printserver/api/ClipboardAPI.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QMenu>
#include <QProgressBar>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QVBoxLayout>

namespace kp {

namespace {

// Also the delay before the first check, since a QTimer first fires after one full interval.
constexpr int kUpdateTimerIntervalMs = 5000;
// The common autostart folder of the desktop sessions (all users).
const char* const kCommonStartupFolder = "/etc/xdg/autostart";

}  // namespace

// The order matters: FormCreate looks up menu items, starts timers and changes the tray icon's
// hint, so it comes after all of them are made. The children get this window as parent, and Qt
// deletes them with it.
TfrmAPIServer::TfrmAPIServer(quint32 port, TClipboardAPI* clipboard, bool startUpError)
    : port_(port), clipboard_(clipboard) {
  setObjectName(QStringLiteral("frmAPIServer"));
  setWindowTitle(QStringLiteral("Kestrelpad Print server (desktop)"));
  // Set before FormCreate, which asks for the autostart state of this path.
  ProgramPath = QCoreApplication::applicationFilePath();
  auto* column = new QVBoxLayout(this);
  prbarUpdate_ = new QProgressBar(this);
  prbarUpdate_->setObjectName(QStringLiteral("prbarUpdate"));
  prbarUpdate_->setFormat(QStringLiteral("Downloading update..."));
  prbarUpdate_->setTextVisible(true);
  prbarUpdate_->hide();
  column->addWidget(prbarUpdate_);

  timerClipboardMonitor_ = new QTimer(this);
  timerClipboardMonitor_->setObjectName(QStringLiteral("timerClipboardMonitor"));
  timerClipboardMonitor_->setInterval(kClipboardMonitorIntervalMs);
  // Without a clipboard exchange the tick does nothing; FormCreate does not start the timer in
  // that case either.
  connect(timerClipboardMonitor_, &QTimer::timeout, this, [this] {
    if (clipboard_) clipboard_->MonitorTick(*timerClipboardMonitor_);
  });
  timerUpdate_ = new QTimer(this);
  timerUpdate_->setObjectName(QStringLiteral("timerUpdate"));
  timerUpdate_->setInterval(kUpdateTimerIntervalMs);
  connect(timerUpdate_, &QTimer::timeout, this, [this] { timerUpdateTimer(); });

  pmenuTray_ = new QMenu(this);
  pmenuTray_->setObjectName(QStringLiteral("pmenuTray"));
  BuildMenu();
  trayiconMain_ = new QSystemTrayIcon(InterfaceIcon(iiPrintServer), this);
  trayiconMain_->setObjectName(QStringLiteral("trayiconMain"));
  trayiconMain_->setContextMenu(pmenuTray_);
  trayiconMain_->setToolTip(QString::fromLatin1(kTrayHint));
  // The icon's clicks open nothing (a double click neither): the menu opens with a right click.
  connect(pmenuTray_, &QMenu::aboutToShow, this, [this] { menuTrayPopup(); });
  FormCreate(startUpError);
  trayiconMain_->show();
}

// Gives back the slot that FormCreate took, so that no pointer to the destroyed window stays
// registered there.
TfrmAPIServer::~TfrmAPIServer() { ClearProgramForm(pfAPIServer, this); }

// The object name given to an action is the key by which MenuItem finds it, so a renamed item
// needs its lookups changed too. The handlers may take the checked state or leave it out, as Qt
// accepts a functor with fewer arguments than the signal has.
void TfrmAPIServer::BuildMenu() {
  const auto add = [this](const char* name, const QString& caption, auto handler) {
    QAction* action = pmenuTray_->addAction(caption);
    action->setObjectName(QString::fromLatin1(name));
    connect(action, &QAction::triggered, this, handler);
    return action;
  };
  add("menuAbout", QStringLiteral("About Kestrelpad Print Server (Desktop)"),
      [] { TAboutForm::Execute(true); });
  add("menuMainForm", QStringLiteral("Open Label designer"), [this] { menuMainFormClick(); });
  add("menuConfig", QStringLiteral("Settings"), [this] { menuConfigClick(); });
  menuUpdate_ =
      add("menuUpdate", GetLangConst(QStringLiteral("cMsg127")), [this] { menuUpdateClick(); });
  add("menuOpenDoc", QStringLiteral("Open REST API documentation and testing"),
      [this] { OpenLink(0, QStringLiteral("http://localhost:%1/api/v2/docs").arg(port_)); });
  pmenuTray_->addSeparator();
  add("menuRestart", QStringLiteral("Restart"), [] { RestartProgram(); });
  pmenuTray_->addSeparator();
  // Qt switches the check mark before it emits triggered, so "checked" is the state the user
  // wants, not the former one.
  menuAutostart_ = add("menuAutostart", QStringLiteral("Run at login (only for this user)"),
                       [this](bool checked) {
                         // A failure shows when the menu opens again with the real state.
                         SetAutostart(checked);
                       });
  // setChecked emits toggled but not triggered. FormCreate and menuTrayPopup can therefore set the
  // mark without writing the autostart entry.
  menuAutostart_->setCheckable(true);
  QAction* clipboard =
      add("menuUseClipboardInsteadHTTPForDataExchange",
          QStringLiteral("Use Clipboard API (disable REST API server)"),
          [this](bool checked) { menuUseClipboardInsteadHTTPForDataExchangeClick(checked); });
  clipboard->setCheckable(true);
  add("menuOpenStartupFolder", QStringLiteral("Open common startup folder"),
      [] { OpenLink(0, QString::fromLatin1(kCommonStartupFolder)); });
  pmenuTray_->addSeparator();
  add("menuExit", QStringLiteral("Exit"), [this] { menuExitClick(); });
}

QAction* TfrmAPIServer::MenuItem(const QString& name) const {
  for (QAction* action : pmenuTray_->actions())
    if (action->objectName() == name) return action;
  return nullptr;
}

// Brings the menu, the timers and the hint in line with the settings. Without settings the mode
// counts as HTTP.
void TfrmAPIServer::FormCreate(bool startUpError) {
  SetProgramForm(pfAPIServer, this);
  menuAutostart_->setChecked(IsAutostartSet());
  const TAppSettings* settings = AppSettings();
  const bool clipboardMode = settings && settings->UseClipboardInsteadOfHttpForDataExchange;
  MenuItem(QStringLiteral("menuUseClipboardInsteadHTTPForDataExchange"))->setChecked(clipboardMode);
  // Needs both the stored mode and an exchange object: the setting alone gives the monitor nothing
  // to poll.
  if (clipboardMode && clipboard_) timerClipboardMonitor_->start();
  const TUser* user = CurrentUser();
  // Automatic update checks run just for a user with all rights and after a start-up without
  // error; the menu's update command does not depend on this timer running.
  if (!startUpError && user && user->HasRole(urAllRights)) timerUpdate_->start();
  // With port 8080 the hint gets a second line, "Port: 8080". In clipboard mode the plain hint
  // from the constructor stays.
  if (!clipboardMode)
    trayiconMain_->setToolTip(QString::fromLatin1(kTrayHint) +
                              QStringLiteral("\nPort: %1").arg(port_));
}

// An ignored close event keeps the window and its tray icon alive, so the server goes on after a
// close request that did not come from Exit.
void TfrmAPIServer::closeEvent(QCloseEvent* event) {
  if (closingAllowed_) {
    event->accept();
    return;
  }
  event->ignore();
  hide();
}

// The kp:: prefix reaches the free function, which the member of the same name hides. Path and
// port are formed as in IsAutostartSet, so that setting and checking concern the same entry; keep
// the two alike.
bool TfrmAPIServer::SetAutostart(bool enable) {
  const TAppSettings* settings = AppSettings();
  return kp::SetAutostart(enable, ProgramPath,
                          settings ? settings->GetAPIServerPort() : kDefaultAPIServerPort);
}

bool TfrmAPIServer::IsAutostartSet() const {
  const TAppSettings* settings = AppSettings();
  return kp::IsAutostartSet(ProgramPath,
                            settings ? settings->GetAPIServerPort() : kDefaultAPIServerPort);
}

void TfrmAPIServer::UpdateMenuUpdateCaption() {
  menuUpdate_->setText(UpdateCommandCaption(prbarUpdate_));
}

void TfrmAPIServer::menuTrayPopup() {
  menuAutostart_->setChecked(IsAutostartSet());
  UpdateMenuUpdateCaption();
}

// The hook reports failure as text, and an empty text means success. A hook that is not installed
// yields a text as well, so both cases are logged and shown in the same way.
void TfrmAPIServer::menuMainFormClick() {
  // An open main window is closed first; the new one is made for the current user.
  const auto& open = AppContext().OpenMainWindow;
  const QString error =
      open ? open() : QStringLiteral("This program cannot open the label designer.");
  if (error.isEmpty()) return;
  AddToLog(error, lmtError);
  ShowQuestion(QString(), error, QString(), dbYes, 0, 0, dtError);
}

void TfrmAPIServer::menuConfigClick() {
  const TSettingsWindowExecute& execute = ShellContext().SettingsWindowExecute;
  if (!execute) {
    ShowQuestion(QString(), QStringLiteral("The settings window is not built yet."), QString(),
                 dbYes, 0, 0, dtInfo);
    return;
  }
  // Stays false unless the settings window sets it; a restart follows after that window has
  // returned.
  bool needToRestartProgram = false;
  execute(needToRestartProgram, 0);
  if (needToRestartProgram) RestartProgram();
}

// The command can change the updater's state, so the caption is renewed at once and not just when
// the menu next opens.
void TfrmAPIServer::menuUpdateClick() {
  ExecuteUpdateCommand(prbarUpdate_, timerUpdate_);
  UpdateMenuUpdateCaption();
}

// The mode is read when the window is built, so the new value takes effect through the restart.
// The settings are saved first, because the restarted program reads them anew.
void TfrmAPIServer::menuUseClipboardInsteadHTTPForDataExchangeClick(bool checked) {
  TAppSettings* settings = AppSettings();
  if (!settings) return;
  settings->UseClipboardInsteadOfHttpForDataExchange = checked;
  if (const QString error = settings->SaveToFile(true); !error.isEmpty()) {
    AddToLog(error, lmtError);
    ShowQuestion(QString(), error, QString(), dbYes, 0, 0, dtError);
  }
  RestartProgram();
}

void TfrmAPIServer::menuExitClick() {
  // Must come before close(), as closeEvent would otherwise ignore the request and hide the
  // window.
  closingAllowed_ = true;
  close();
  // The window is the program's main window: the program ends with it.
  QCoreApplication::exit(0);
}

// Without an updater there is no state to show or to advance, so the tick ends early.
void TfrmAPIServer::timerUpdateTimer() {
  if (!ProgramUpdate()) return;
  UpdateMenuUpdateCaption();
  UpdateTimerTick(prbarUpdate_, timerUpdate_);
}

}  // namespace kp
