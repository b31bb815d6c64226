/*
 * Runs the program's main window: a tab bar, an area below it for one docked window at a time, the
 * main menu and the ways out of the program. The constructor builds the parts,
 * ProgramInit_MainForm fills in caption, languages and placement, and the first activation opens
 * the current tab. A tab change goes through TabChanged to OpenTab, which asks a shell context
 * hook for the window or docks a placeholder page. ShellPass is the shared state: it brings the
 * launch mode in and takes the exit text and the restart request out.
 */
#include "gui/shell/frmMain.h"

#include "gui/shell/AboutForm.h"
#include "gui/shell/DeveloperCommands.h"
#include "gui/shell/FormPlacement.h"
#include "gui/shell/InterfaceIcons.h"
#include "gui/shell/ProgramForms.h"
#include "gui/shell/ServerMessages.h"
#include "gui/shell/ShellContext.h"
#include "gui/shell/ShellPass.h"
#include "gui/shell/WindowRoutines.h"

#include "foundation/LangConst.h"
#include "foundation/LogSaver.h"
#include "foundation/UserInteraction.h"
#include "model/settings/AppSettings.h"
#include "model/settings/ShutdownSignal.h"
#include "model/settings/UsageInfo.h"
#include "model/users/AccessRights.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QProgressBar>
#include <QScreen>
#include <QSessionManager>
#include <QStyleOptionTab>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>
#include <utility>

namespace kp {

namespace {

constexpr int kTopBarHeight = 34;
const QColor kSelectedMark(0x03, 0x9B, 0xE5);

// Null when there are no settings or nobody is logged on. UserHas then answers no, and SetCaption
// shows an empty name.
const TUser* LoggedOnUser() {
  const TAppSettings* settings = AppSettings();
  return settings ? settings->Users.CurrentUser : nullptr;
}

// urAllRights stands in for every other role, so a caller asks just for the role it needs.
bool UserHas(TUserRole role) {
  const TUser* user = LoggedOnUser();
  return user && (user->HasRole(urAllRights) || user->HasRole(role));
}

// An unset, non-numeric, zero or negative variable yields the fallback. For the shutdown check
// "500" gives 500 ms, while "0" and "abc" give 60000.
int EnvironmentValue(const char* name, int fallback) {
  bool ok = false;
  const int value = qEnvironmentVariableIntValue(name, &ok);
  return ok && value > 0 ? value : fallback;
}

}  // namespace

// The colours are given by position, so their order has to match TMainTheme. Number 2 has no case
// of its own: it shares the default colours with unknown numbers, and ApplyTheme passes 2 when
// there are no settings.
TMainTheme MainThemeOf(int theme) {
  switch (theme) {
    case 0:
      return {QColor(0x4E, 0x4E, 0x4E), QColor(0x1F, 0x1F, 0x1F), QColor(0x2E, 0x2E, 0x2E),
              QColor(0x2E, 0x2E, 0x2E)};
    case 1:
      return {QColor(0x1F, 0x1F, 0x1F), QColor(0x4E, 0x4E, 0x4E), QColor(0x3E, 0x3E, 0x3E),
              QColor(0x3E, 0x3E, 0x3E)};
    case 3:
      return {QColor(0x21, 0x73, 0x46), QColor(0x00, 0x4B, 0x1C), QColor(0x0E, 0x5C, 0x2F),
              QColor(0x27, 0x87, 0x52)};
    default:
      return {QColor(0x2B, 0x57, 0x9A), QColor(0x00, 0x20, 0x50), QColor(0x12, 0x40, 0x78),
              QColor(0x37, 0x71, 0xC6)};
  }
}

void TTopTabBar::SetTheme(const TMainTheme& theme) {
  theme_ = theme;
  update();
}

// The extra width makes room for the margins and icon gap that paintEvent lays out itself: a base
// width of 100 at scale 1.5 becomes 130. Once the bar has a height the tabs fill it; before that
// the style's height is used.
QSize TTopTabBar::tabSizeHint(int index) const {
  const QSize base = QTabBar::tabSizeHint(index);
  return {base.width() + Scaled(this, 20), height() > 0 ? height() : base.height()};
}

// Draws the tabs without the style, so each state has to be handled here: current, under the
// mouse, disabled, hidden. The current tab wins over the mouse highlight.
void TTopTabBar::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), theme_.bar);
  const int markHeight = Scaled(this, 3);
  for (int i = 0; i < count(); ++i) {
    if (!isTabVisible(i)) continue;
    const QRect area = tabRect(i);
    // The position alone would also match while another window covers the bar; underMouse()
    // requires the pointer to be on this widget.
    const bool hot = area.contains(mapFromGlobal(QCursor::pos())) && underMouse();
    if (i == currentIndex()) {
      painter.fillRect(area, theme_.button);
      // QRect::bottom() is the last row inside the rectangle, hence the + 1. In a tab covering
      // rows 0 to 29, a mark 3 high starts at 29 - 3 + 1 = 27 and ends on row 29.
      painter.fillRect(QRect(area.left(), area.bottom() - markHeight + 1, area.width(), markHeight),
                       kSelectedMark);
    } else if (hot) {
      painter.fillRect(area, theme_.hotTrack);
    }
    const QIcon icon = tabIcon(i);
    QRect textArea = area.adjusted(Scaled(this, 10), 0, -Scaled(this, 6), 0);
    if (!icon.isNull()) {
      const int side = iconSize().height();
      icon.paint(&painter, QRect(textArea.left(), area.center().y() - side / 2, side, side));
      // For a tab at x = 0, scale 1 and an 18-pixel icon, the text starts at 10 + 18 + 6 = 34;
      // without an icon it starts at 10.
      textArea.setLeft(textArea.left() + side + Scaled(this, 6));
    }
    painter.setPen(isTabEnabled(i) ? QColor(Qt::white) : theme_.disabledText);
    painter.drawText(textArea, Qt::AlignVCenter | Qt::AlignLeft, tabText(i));
  }
}

TfrmMain::TfrmMain() {
  setObjectName(QStringLiteral("frmMain"));
  // Closing hides the window but leaves the object alive; destroying it is up to whoever created
  // it.
  setAttribute(Qt::WA_DeleteOnClose, false);
  setMinimumSize(1200, 800);
  SetProgramForm(pfMain, this);
  // Both values are read before the shutdown timer is created below, because that timer takes its
  // interval from here.
  ShutdownCheckIntervalMs = EnvironmentValue("KESTRELPAD_SHUTDOWN_CHECK_MS", 60000);
  ShutdownWarningSeconds = EnvironmentValue("KESTRELPAD_SHUTDOWN_WARNING_S", 20);

  auto* central = new QWidget(this);
  auto* column = new QVBoxLayout(central);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  topBar_ = new QWidget(central);
  topBar_->setObjectName(QStringLiteral("pnlTop"));
  topBar_->setAutoFillBackground(true);
  topBar_->setFixedHeight(Scaled(this, kTopBarHeight));
  auto* bar = new QHBoxLayout(topBar_);
  bar->setContentsMargins(0, Scaled(this, 4), Scaled(this, 6), 0);
  tabctrlTop_ = new TTopTabBar(topBar_);
  tabctrlTop_->setObjectName(QStringLiteral("tabctrlTop"));
  tabctrlTop_->setDrawBase(false);
  tabctrlTop_->setExpanding(false);
  tabctrlTop_->setFocusPolicy(Qt::StrongFocus);
  tabctrlTop_->setIconSize(QSize(Scaled(this, 18), Scaled(this, 18)));
  tabctrlTop_->setFixedHeight(Scaled(this, 26) + Scaled(this, 4));
  // addTab hands out indexes from 0 upwards, so the order of these rows must agree with the tab
  // constants used below. A row inserted in the middle would shift every tab after it. The row
  // without a caption gets no icon and is hidden further down.
  const struct {
    const char* caption;
    const char* hint;
    TInterfaceIcon icon;
  } tabs[] = {{"Menu", "Main menu (F10)", iiMenu},
              {"Label designer", "Label designer (Ctrl+D)", iiDesigner},
              {"Label printing", "Label printing (Ctrl+Alt+D)", iiPrinting},
              {"", "", iiMenu},
              {"Print server manager", "", iiPrintServer}};
  for (const auto& tab : tabs) {
    const int index = tabctrlTop_->addTab(QString::fromLatin1(tab.caption));
    tabctrlTop_->setTabToolTip(index, QString::fromLatin1(tab.hint));
    if (*tab.caption) tabctrlTop_->setTabIcon(index, InterfaceIcon(tab.icon));
  }
  btnGetHelp_ = new QToolButton(topBar_);
  btnGetHelp_->setObjectName(QStringLiteral("btnGetHelp"));
  btnGetHelp_->setText(QStringLiteral("Get help"));
  btnGetHelp_->setIcon(InterfaceIcon(iiHelp));
  btnGetHelp_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  btnGetHelp_->setAutoRaise(true);
  prbarUpdate_ = new QProgressBar(topBar_);
  prbarUpdate_->setObjectName(QStringLiteral("prbarUpdate"));
  prbarUpdate_->setRange(0, 100);
  prbarUpdate_->setFormat(QStringLiteral("Downloading update... %p%"));
  prbarUpdate_->setAlignment(Qt::AlignCenter);
  prbarUpdate_->setFixedSize(Scaled(this, 240), Scaled(this, 20));
  prbarUpdate_->hide();
  bar->addWidget(tabctrlTop_, 0, Qt::AlignBottom);
  bar->addStretch(1);
  bar->addWidget(prbarUpdate_, 0, Qt::AlignVCenter);
  bar->addWidget(btnGetHelp_, 0, Qt::AlignVCenter);
  developer_ = std::make_unique<TDeveloperCommands>(topBar_);
  bar->addWidget(developer_->TestButton(), 0, Qt::AlignVCenter);
  bar->addWidget(developer_->DeveloperButton(), 0, Qt::AlignVCenter);
  dockArea_ = new QWidget(central);
  dockArea_->setObjectName(QStringLiteral("pnlDock"));
  dockLayout_ = new QVBoxLayout(dockArea_);
  dockLayout_->setContentsMargins(0, 0, 0, 0);
  column->addWidget(topBar_);
  column->addWidget(dockArea_, 1);
  setCentralWidget(central);

  timer1_ = new QTimer(this);
  timer1_->setInterval(226);
  // The caption is set 226 ms after ProgramInit_MainForm starts the timer and then again every
  // 56.7 seconds, so a changed user name reaches the title without any notification.
  connect(timer1_, &QTimer::timeout, this, [this] {
    timer1_->stop();
    SetCaption();
    timer1_->setInterval(56700);
    timer1_->start();
  });
  timerCheckShutdownSignalFromAdministrator_ = new QTimer(this);
  timerCheckShutdownSignalFromAdministrator_->setInterval(ShutdownCheckIntervalMs);
  connect(timerCheckShutdownSignalFromAdministrator_, &QTimer::timeout, this,
          [this] { CheckShutdownSignal(); });

  // Has to come after the help button and the update progress bar exist, since the menus connect
  // to the one and hand the other to the update command.
  BuildMenus();
  connect(tabctrlTop_, &QTabBar::currentChanged, this, [this](int index) {
    if (tabChangeAttached_) TabChanged(index);
  });
  connect(tabctrlTop_, &QTabBar::tabBarClicked, this, [this](int index) {
    if (index == tabServer) tabctrlTop_->setFocus();
    // A click on the Menu tab while it is not current still opens the menu.
    if (index == tabMenu && tabctrlTop_->currentIndex() == tabMenu) TabChanged(tabMenu);
  });

  tabctrlTop_->setTabVisible(tabHidden, false);
  // Choosing the first tab must not count as a user's change, or TabChanged would open a window
  // while the frame is still under construction. prevTabIndex_ is therefore set by hand in both
  // branches, and the first OpenTab waits for ProgramActivate_MainForm.
  tabChangeAttached_ = false;
  if (ShellPass().LaunchMode == lmPrintServerManager) {
    prevTabIndex_ = tabServer;
    for (const int tab : {tabDesigner, tabPrinting}) tabctrlTop_->setTabVisible(tab, false);
    tabctrlTop_->setTabVisible(tabServer, true);
    tabctrlTop_->setCurrentIndex(tabServer);
  } else {
    const bool designer = UserHas(urDesigner);
    const TAppSettings* settings = AppSettings();
    const bool editMode = settings && settings->UserSettings.Designer_EditMode;
    tabctrlTop_->setTabVisible(tabDesigner, designer);
    // A designer returns to the mode used last, which OpenTab stores in Designer_EditMode. A user
    // without that role starts on printing even when the stored mode is editing, because the
    // designer tab is hidden.
    prevTabIndex_ = designer && editMode ? tabDesigner : tabPrinting;
    tabctrlTop_->setTabVisible(tabPrinting, true);
    tabctrlTop_->setTabVisible(tabServer, false);
    tabctrlTop_->setCurrentIndex(prevTabIndex_);
  }
  tabChangeAttached_ = true;
  if (auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
    connect(application, &QGuiApplication::commitDataRequest, this,
            [this](QSessionManager&) { SessionEnds(); });
  if (const QScreen* screen = QGuiApplication::primaryScreen())
    move(screen->availableGeometry().center() - QPoint(width() / 2, height() / 2));
}

// The docked window is taken out first, as it would otherwise be destroyed as a child of dockArea_
// before CloseProgramForm could deal with it. The second UndockForm inside ProgramUninit_MainForm
// then finds nothing docked and returns.
TfrmMain::~TfrmMain() {
  if (TAppSettings* settings = AppSettings()) settings->UserSettings.FirstRun = false;
  UndockForm();
  CloseProgramForm(pfDesigner);
  CloseProgramForm(pfPrintServerManager);
  ProgramUninit_MainForm();
  ClearProgramForm(pfMain, this);
}

// The entries look up their shell context hook when they are triggered, so a hook installed after
// construction still takes effect. The update command is the exception: it is attached once, here.
void TfrmMain::BuildMenus() {
  // Passing this as the context ends the connection with the window, so no handler runs on a
  // destroyed frame.
  const auto addAction = [this](QMenu* menu, const QString& caption, auto&& handler) {
    QAction* action = menu->addAction(caption);
    connect(action, &QAction::triggered, this, handler);
    return action;
  };
  mainMenu_ = new QMenu(this);
  mainMenu_->setObjectName(QStringLiteral("pmMain"));
  QMenu* catalogs = mainMenu_->addMenu(QStringLiteral("Catalogs"));
  catalogs->addSeparator();
  const struct {
    const char* name;
    const char* action;
    int kind;
  } catalogEntries[] = {{"Users", "actCatalogUsers", 1},
                        {"Stock layouts", "actCatalogLayouts", 3},
                        {"Shared import settings", "actCatalogImportSettings", 2},
                        {"Tasks", "actCatalogTasks", 4}};
  // The rows stand in menu order, not in order of kind. Kind and name are copied for the handler
  // because entry is gone when the loop ends; the name points to a literal, which stays valid.
  for (const auto& entry : catalogEntries) {
    const int kind = entry.kind;
    const char* name = entry.name;
    addAction(catalogs, QString::fromLatin1(name), [this, name, kind] {
      if (!ShellContext().CatalogExecute)
        return NotBuiltYet(QStringLiteral("The catalogue window (") + QString::fromLatin1(name) +
                           u')');
      OpenCatalog(kind);
    })->setObjectName(QString::fromLatin1(entry.action));
  }
  addAction(mainMenu_, QStringLiteral("Print history"), [this] {
    const TPrintLogExecute& execute = ShellContext().PrintLogExecute;
    if (!execute) return NotBuiltYet(QStringLiteral("The print history window"));
    execute(HandleOfWindow(this));
  });
  addAction(mainMenu_, QStringLiteral("Global data editor"), [this] {
    const auto& execute = ShellContext().GlobalDataEditorExecute;
    if (!execute) return NotBuiltYet(QStringLiteral("The global data editor"));
    execute(HandleOfWindow(this));
  });
  mainMenu_->addSeparator();
  addAction(mainMenu_, QStringLiteral("Settings"), [this] {
    const TSettingsWindowExecute& execute = ShellContext().SettingsWindowExecute;
    if (!execute) return NotBuiltYet(QStringLiteral("The settings window"));
    // The settings window reports back through this reference. It stays false, and no restart
    // follows, unless the hook sets it.
    bool needToRestartProgram = false;
    execute(needToRestartProgram, -1);
    if (needToRestartProgram) RestartProgram();
  });
  QMenu* tools = mainMenu_->addMenu(QStringLiteral("Tools"));
  addAction(tools, QStringLiteral("Backup all program data..."),
            [this] { EndPassWith(QStringLiteral("BackupAll"), false); });
  // Nothing is restored here: the handler leaves the operation's name in ExitCodeText, asks for a
  // restart and ends the message loop. Unlike EndPassWith it does not run the designer's saved
  // check.
  addAction(tools, QStringLiteral("Restore all program data from a backup..."), [] {
    ShellPass().ExitCodeText = QStringLiteral("RestoreAll");
    ShellPass().RestartRequested = true;
    QCoreApplication::exit(0);
  });
  tools->addSeparator();
  addAction(tools, QStringLiteral("Open the program data folder"), [this] {
    const TAppSettings* settings = AppSettings();
    // Only a user with all rights may open the folder. Missing settings take the same way out,
    // because the folder's path comes from them.
    if (!UserHas(urAllRights) || !settings) {
      TResult result;
      ReportInsufficientRights(false, result, LoggedOnUser());
      return;
    }
    OpenLink(HandleOfWindow(this), settings->Locations.Folders.Data);
  });
  tools->addSeparator();
  addAction(tools, QStringLiteral("Open formula designer"), [this] {
    if (const auto& open = ShellContext().OpenFormulaDesigner) return open();
    NotBuiltYet(QStringLiteral("The formula designer"));
  });
  addAction(tools, QStringLiteral("Open script designer"), [this] {
    if (const auto& open = ShellContext().OpenScriptDesigner) return open();
    NotBuiltYet(QStringLiteral("The script designer"));
  });
  mainMenu_->addSeparator();
  languageMenu_ = mainMenu_->addMenu(QStringLiteral("Language"));
  languageMenu_->setObjectName(QStringLiteral("mnuLanguage"));
  helpMenu_ = mainMenu_->addMenu(QStringLiteral("Help"));
  addAction(helpMenu_, QStringLiteral("User guide"),
            [this] { OpenUserGuide(HandleOfWindow(this)); });
  helpMenu_->addSeparator();
  addAction(helpMenu_, QStringLiteral("Collect data for support"), [this] {
    AddToLog(QStringLiteral("collectInfoForSupport::fromMainForm"));
    EndPassWith(QStringLiteral("CollectInfoForSupport"), true);
  });
  helpMenu_->addSeparator();
  QAction* update = helpMenu_->addAction(GetLangConst(QStringLiteral("cMsg127")));
  update->setObjectName(QStringLiteral("actUpdate"));
  // The hook takes over the action and the progress bar and returns the function that switches its
  // timer. ProgramInit_MainForm calls that with true and ProgramUninit_MainForm with false.
  // Without a hook enableUpdateTimer_ stays empty, which is why both test it first.
  if (const TUpdateCommandAttach& attach = ShellContext().AttachUpdateCommand)
    enableUpdateTimer_ = attach(this, update, prbarUpdate_);
  else
    connect(update, &QAction::triggered, this,
            [this] { NotBuiltYet(QStringLiteral("The update check")); });
  addAction(mainMenu_, QStringLiteral("About Kestrelpad"), [] { TAboutForm::Execute(true); });
  mainMenu_->addSeparator();
  addAction(mainMenu_, QStringLiteral("Exit"), [this] { close(); });

  auto* getHelp = new QMenu(this);
  addAction(getHelp, QStringLiteral("User guide"), [this] { OpenUserGuide(HandleOfWindow(this)); });
  addAction(getHelp, QStringLiteral("Video tutorials"), [this] {
    OpenLink(HandleOfWindow(this), ShellSitePage(QStringLiteral("/training-video")));
  });
  connect(btnGetHelp_, &QToolButton::clicked, this, [this, getHelp] {
    getHelp->popup(btnGetHelp_->mapToGlobal(QPoint(0, btnGetHelp_->height())));
  });

  const struct {
    QKeySequence keys;
    int tab;
  } shortcuts[] = {{QKeySequence(Qt::Key_F10), tabMenu},
                   {QKeySequence(Qt::CTRL | Qt::Key_D), tabDesigner},
                   {QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_D), tabPrinting}};
  for (const auto& shortcut : shortcuts) {
    auto* action = new QAction(this);
    action->setShortcut(shortcut.keys);
    action->setShortcutContext(Qt::WindowShortcut);
    const int tab = shortcut.tab;
    connect(action, &QAction::triggered, this, [this, tab] {
      // A shortcut obeys the same limits as the bar: without the designer role the designer tab is
      // hidden, and Ctrl+D does nothing.
      if (!tabctrlTop_->isTabVisible(tab)) return;
      // QTabBar emits currentChanged only for a real change, so choosing the tab that is already
      // current has to call TabChanged directly.
      if (tabctrlTop_->currentIndex() == tab)
        TabChanged(tab);
      else
        tabctrlTop_->setCurrentIndex(tab);
    });
    // The class name is needed because the local addAction hides the member function. A shortcut
    // works only once its action belongs to a widget, here the window.
    QWidget::addAction(action);
  }
}

void TfrmMain::NotBuiltYet(const QString& what) {
  ShowQuestion(QString(), what + QStringLiteral(" is not built yet."), QString(), dbYes, 0, 0,
               dtInfo, {}, {}, HandleOfWindow(this));
}

// Leaves the program for an operation that is named in ExitCodeText and not carried out here.
// QCoreApplication::exit ends the message loop without a close event, so CloseQuery is not asked;
// that is why the saved check has to be made in this method.
void TfrmMain::EndPassWith(const QString& operation, bool restart) {
  // The designer's labels and print data are offered for saving; the answers do not stop it.
  if (const TDesignerSavedCheck& check = ShellContext().DesignerSavedCheck) check(true);
  ShellPass().ExitCodeText = operation;
  ShellPass().RestartRequested = restart;
  QCoreApplication::exit(0);
}

// Without settings the title is left as it is. Without a user the title ends after the separating
// dot.
void TfrmMain::SetCaption() {
  const TAppSettings* settings = AppSettings();
  if (!settings) return;
  const TUser* user = LoggedOnUser();
  setWindowTitle(ProgramTitle() + u' ' + settings->VersionYear + QStringLiteral(" (") +
                 GetLangConst(QStringLiteral("cMsg185")) + u' ' + settings->ProgramVersionText +
                 QStringLiteral(") · ") + (user ? user->Name() : QString()));
}

// Does nothing when an exit text is already set, as the pass is then on its way out. A standard
// exception goes no further than this method: its text becomes the exit text, which also keeps
// ProgramActivate_MainForm from opening a tab.
void TfrmMain::ProgramInit_MainForm() {
  TShellPass& pass = ShellPass();
  if (!pass.ExitCodeText.isEmpty()) return;
  try {
    firstActivate_ = true;
    dockedForm_ = nullptr;
    CheckDeveloperModeAtStart(this);
    SetCaption();
    FillLangMenu(false);
    RestoreFormPlacement(*this, objectName());
    // The timeout handler leaves 56700 behind, so a repeated start has to set the short first
    // interval again.
    timer1_->setInterval(226);
    timer1_->start();
    if (enableUpdateTimer_) enableUpdateTimer_(true);
  } catch (const std::exception& e) {
    pass.ExitCodeText = QString::fromUtf8(e.what());
  }
}

// Does its work once after each ProgramInit_MainForm. Both an activation change and the call
// queued by event() lead here, and whichever comes first wins.
void TfrmMain::ProgramActivate_MainForm() {
  if (!firstActivate_ || !ShellPass().ExitCodeText.isEmpty()) return;
  // Cleared before processEvents below, which may deliver the other activation and would otherwise
  // run this method a second time inside itself.
  firstActivate_ = false;
  developer_->Show();
  const TAppSettings* settings = AppSettings();
  // The desktop print server does not watch for the signal from this window. In the other modes
  // the settings decide by IsServer, and missing settings count as a server.
  if (ShellPass().LaunchMode != lmPrintServerDesktop && (!settings || settings->IsServer)) {
    timerCheckShutdownSignalFromAdministrator_->setInterval(ShutdownCheckIntervalMs);
    timerCheckShutdownSignalFromAdministrator_->start();
  }
  // Handles waiting events, such as the first paint of the frame, before the possibly slow opening
  // of a tab.
  QCoreApplication::processEvents();
  OpenTab(tabctrlTop_->currentIndex());
}

void TfrmMain::ProgramUninit_MainForm() {
  UndockForm();
  timer1_->stop();
  if (enableUpdateTimer_) enableUpdateTimer_(false);
}

// The tab bar paints itself and the help button has its own style sheet, so neither follows the
// bar's palette and each is given its colours separately.
void TfrmMain::ApplyTheme() {
  const TAppSettings* settings = AppSettings();
  const TMainTheme theme = MainThemeOf(settings ? settings->Theme : 2);
  QPalette colours = topBar_->palette();
  colours.setColor(QPalette::Window, theme.bar);
  topBar_->setPalette(colours);
  tabctrlTop_->SetTheme(theme);
  btnGetHelp_->setStyleSheet(
      QStringLiteral("QToolButton { background: %1; color: white; border: none; padding: 3px 8px; }"
                     "QToolButton:hover { background: %2; }")
          .arg(theme.bar.name(), theme.hotTrack.name()));
}

void TfrmMain::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  RegisterUsage(QStringLiteral("mainWindow::show"));
  ApplyTheme();
  FitControlWidthToText(btnGetHelp_, btnGetHelp_->iconSize().width() + Scaled(this, 6), false);
  // The native window exists only once the widget is shown, so the screen cannot be watched from
  // the constructor. Testing watchedScreen_ keeps a later show from connecting screenChanged a
  // second time.
  QWindow* window = windowHandle();
  if (window && !watchedScreen_) {
    WatchScreen(window->screen());
    connect(window, &QWindow::screenChanged, this, [this](QScreen* screen) {
      // Read before WatchScreen replaces the watched screen. A move from a 96 to a 144 DPI screen
      // calls DpiChanged(144); a move between two 96 DPI screens calls nothing.
      const qreal before = watchedScreen_ ? watchedScreen_->logicalDotsPerInchY() : 0;
      WatchScreen(screen);
      if (screen && screen->logicalDotsPerInchY() != before)
        DpiChanged(screen->logicalDotsPerInchY());
    });
  }
}

// Watches one screen at a time. If the old connection stayed, a DPI change on a screen the window
// has left would still bring up the warning.
void TfrmMain::WatchScreen(QScreen* screen) {
  if (screen == watchedScreen_) return;
  disconnect(screenDpiWatch_);
  watchedScreen_ = screen;
  if (screen)
    screenDpiWatch_ = connect(screen, &QScreen::logicalDotsPerInchChanged, this,
                              [this](qreal dpi) { DpiChanged(dpi); });
}

// Logs the change and tells the user, but resizes nothing: the sizes the constructor computed with
// Scaled() stay as they were.
void TfrmMain::DpiChanged(qreal dpi) {
  AddToLog(QStringLiteral("Screen DPI changed to: ") + QString::number(qRound(dpi)));
  ShowQuestion(QString(), GetLangConst(QStringLiteral("cMsg724")), QString(), dbYes, 0, 0, dtWarn,
               {}, {}, HandleOfWindow(this));
}

// SessionEnding has to be set before close(), since CloseQuery reads it to treat the close as
// forced and leave out the closing question.
void TfrmMain::SessionEnds() {
  AddToLog(QStringLiteral("System message: the desktop session is ending."));
  ShellPass().SessionEnding = true;
  close();
}

void TfrmMain::changeEvent(QEvent* event) {
  QMainWindow::changeEvent(event);
  if (event->type() == QEvent::ActivationChange && isActiveWindow()) ProgramActivate_MainForm();
}

bool TfrmMain::event(QEvent* event) {
  // The program message is for the docked windows; the frame ignores it.
  if (event->type() == TProgramMessageEvent::EventType()) return true;
  // Covers a window that is shown without becoming active. The call is queued so that it runs
  // after the show event has been handled.
  if (event->type() == QEvent::Show && firstActivate_)
    QTimer::singleShot(0, this, [this] { ProgramActivate_MainForm(); });
  return QMainWindow::event(event);
}

void TfrmMain::resizeEvent(QResizeEvent* event) { QMainWindow::resizeEvent(event); }

// setCurrentIndex emits currentChanged before it returns, so holding the flag down for this one
// call is enough to keep TabChanged out. The flag ends up true whatever it was before, so this
// must not be called from a stretch that relies on it being false.
void TfrmMain::SelectTabQuietly(int index) {
  tabChangeAttached_ = false;
  tabctrlTop_->setCurrentIndex(index);
  tabChangeAttached_ = true;
}

// The Menu tab works as a button. With printing open, a click on it selects Menu, the bar is
// quietly set back to printing and the menu opens below the bar, while the docked window is left
// alone. prevTabIndex_ therefore only ever receives a tab with a window.
void TfrmMain::TabChanged(int index) {
  if (index == tabMenu) {
    SelectTabQuietly(prevTabIndex_);
    mainMenu_->popup(mapToGlobal(QPoint(0, topBar_->geometry().bottom() + 1)));
    return;
  }
  OpenTab(index);
  prevTabIndex_ = index;
}

// Tries the shell context hook for the tab first and otherwise docks a placeholder, which is
// registered as a program form so that the next visit finds it again.
void TfrmMain::OpenTab(int index) {
  if (index == tabDesigner || index == tabPrinting) {
    TAppSettings* settings = AppSettings();
    const bool editMode = index == tabDesigner;
    // Compared before the setting is overwritten on the next line. Going from printing to the
    // designer turns false into true and leads to message 16; opening the tab of the stored mode
    // again does not count as a change.
    const bool changed = settings && settings->UserSettings.Designer_EditMode != editMode;
    if (settings) settings->UserSettings.Designer_EditMode = editMode;
    if (const TDesignerWindowExecute& execute = ShellContext().DesignerWindowExecute) {
      // Only a designer launch hands over the label from the start parameters; other launches pass
      // an empty name.
      execute(ShellPass().LaunchMode == lmDesigner && settings ? settings->StartParams.LabelName
                                                               : QString());
      if (changed) {
        BroadcastMessageToForms(16, 0, this, false);
        // The docked designer is no top-level window, which alone the broadcast reaches.
        if (dockedForm_) {
          TProgramMessageEvent message(16, 0);
          QApplication::sendEvent(dockedForm_, &message);
        }
      }
      return;
    }
    const QString mode = editMode ? QStringLiteral("design mode") : QStringLiteral("printing mode");
    const QString text = QStringLiteral("The label designer is not built yet. It opens here in ") +
                         mode + QStringLiteral(" once it is.");
    // The cast lets through just the placeholder page. One page serves both the designer and the
    // printing tab, so when it is already docked a new text is all it needs.
    auto* designer = dynamic_cast<TfrmNotBuiltPage*>(ProgramForm(pfDesigner));
    if (designer && dockedForm_ == designer) {
      designer->SetText(text);
      designer->show();
      BroadcastMessageToForms(16, 0, this, false);
      return;
    }
    UndockForm();
    if (!designer) {
      designer = new TfrmNotBuiltPage(QStringLiteral("Label designer"), text);
      SetProgramForm(pfDesigner, designer);
    }
    designer->SetText(text);
    DockForm(designer);
    if (changed) BroadcastMessageToForms(16, 0, this, false);
  } else if (index == tabServer) {
    if (const TPrintServerManagerExecute& execute = ShellContext().PrintServerManagerExecute) {
      QString error;
      QWidget* manager = execute(error);
      // A user without the rights keeps no manager on view that an earlier user opened.
      if (!manager && dockedForm_ && dockedForm_ == ProgramForm(pfPrintServerManager)) UndockForm();
      // Without a manager whatever else is docked stays in place, and a manager that is already
      // docked is not taken out and put back.
      if (!manager || dockedForm_ == manager) return;
      UndockForm();
      DockForm(manager);
      return;
    }
    QWidget* manager = ProgramForm(pfPrintServerManager);
    if (manager && dockedForm_ == manager) {
      manager->show();
      return;
    }
    UndockForm();
    if (!manager) {
      manager = new TfrmNotBuiltPage(
          QStringLiteral("Print server manager"),
          QStringLiteral("The print-server manager is not built yet. It opens here once it is: "
                         "the state of the print server, its triggers, its configuration and "
                         "its log."));
      SetProgramForm(pfPrintServerManager, manager);
    }
    DockForm(manager);
  }
}

// Turning a top-level window into a child hides it, so show() is needed after setParent.
// dockedForm_ is simply overwritten: call UndockForm first, or two windows would share the layout
// and the earlier one could no longer be undocked.
void TfrmMain::DockForm(QWidget* frm) {
  if (!frm) return;
  frm->setParent(dockArea_, Qt::Widget);
  dockLayout_->addWidget(frm);
  frm->show();
  dockedForm_ = frm;
}

// Takes the window out without deleting it: it becomes a hidden top-level window with no parent,
// which can be docked again later and no longer dies with dockArea_.
void TfrmMain::UndockForm() {
  if (!dockedForm_) return;
  QWidget* form = dockedForm_;
  // Cleared before hide(), so that code run by the hide event does not take the window for the
  // docked one.
  dockedForm_ = nullptr;
  form->hide();
  dockLayout_->removeWidget(form);
  form->setParent(nullptr, Qt::Window);
}

void TfrmMain::FillLangMenu(bool justClear) {
  languageMenu_->clear();
  if (justClear) return;
  std::vector<TLanguageInfo> languages = TLangConst::Global().Languages();
  // Sorted without regard to case, so raising the first letter below ("deutsch" becomes "Deutsch")
  // does not disturb the order.
  std::sort(languages.begin(), languages.end(), [](const TLanguageInfo& a, const TLanguageInfo& b) {
    return QString::compare(a.name, b.name, Qt::CaseInsensitive) < 0;
  });
  const TAppSettings* settings = AppSettings();
  const int current = settings ? settings->LangID : kDefaultLangId;
  for (const TLanguageInfo& language : languages) {
    QString name = language.name;
    if (!name.isEmpty()) name[0] = name[0].toUpper();
    QAction* action = languageMenu_->addAction(name);
    action->setCheckable(true);
    action->setChecked(language.id == current);
    action->setData(language.id);
    const int id = language.id;
    connect(action, &QAction::triggered, this, [this, id] { LanguageActionClick(id); });
  }
}

// The new language takes effect through a restart, so it is stored first. A failed save is logged
// and the restart goes ahead.
void TfrmMain::LanguageActionClick(int langId) {
  TAppSettings* settings = AppSettings();
  if (!settings || langId == settings->LangID) return;
  settings->LangID = langId;
  const QString error = settings->SaveToFile(true);
  if (!error.isEmpty()) AddToLog(error, lmtError);
  FillLangMenu(true);
  RestartProgram();
}

// The timer rests during the check and starts again only when there is no request. Once one is
// found it stays stopped, because the warning runs its own event loop, in which another timeout
// would open a second warning.
void TfrmMain::CheckShutdownSignal() {
  timerCheckShutdownSignalFromAdministrator_->stop();
  if (!IsShutdownRequested()) {
    timerCheckShutdownSignalFromAdministrator_->start();
    return;
  }
  AddToLog(GetLangConst(QStringLiteral("cMsg509")), lmtWarn);
  ShowQuestion(QString(), GetLangConst(QStringLiteral("cMsg509")), QString(), dbYes,
               ShutdownWarningSeconds, 0, dtWarn, {}, {}, HandleOfWindow(this), nullptr, true);
  // Withdraws a restart request made earlier, so that the administrator's shutdown does not bring
  // the program back. The exit does not pass through CloseQuery, so the user is not asked.
  ShellPass().RestartRequested = false;
  QCoreApplication::exit(0);
}

// Returns true when the window may close. The saved check runs even for a forced close, but its
// answer counts only in an ordinary one: if it returns false, a requested restart still closes,
// while an ordinary close stops there without showing the exit message or the final question.
bool TfrmMain::CloseQuery() {
  const TShellPass& pass = ShellPass();
  const bool forced = pass.SessionEnding || pass.RestartRequested || pass.UpdateInstallerStarted ||
                      pass.LaunchMode == lmPrintServerDesktop;
  try {
    const TDesignerSavedCheck& check = ShellContext().DesignerSavedCheck;
    if (check && !check(forced) && !forced) return false;
    if (forced) return true;
    ShowServerMessage(smAtExit);
    return ShowQuestion(QString(), GetLangConst(QStringLiteral("cMsg009")), QString(), dbYesNo, 0,
                        0, dtQuest, {}, {}, HandleOfWindow(this)) == mrOk;
  } catch (const std::exception& e) {
    // An exception keeps the window open in an ordinary close but does not hold up a forced one.
    AddToLog(QStringLiteral("mainWindow::closeQuery::error=") + QString::fromUtf8(e.what()),
             lmtError);
    return forced;
  }
}

// Usage, placement and the docked window are touched only after CloseQuery has agreed, so a
// refused close leaves the window as it was.
void TfrmMain::closeEvent(QCloseEvent* event) {
  if (!CloseQuery()) {
    event->ignore();
    return;
  }
  RegisterUsage(QStringLiteral("mainWindow::close"));
  SaveFormPlacement(*this, objectName());
  UndockForm();
  event->accept();
  // The desktop print server serves on without its main window.
  if (ShellPass().LaunchMode != lmPrintServerDesktop) QCoreApplication::exit(0);
}

// Created without a parent; DockForm later makes the page a child of the dock area.
TfrmNotBuiltPage::TfrmNotBuiltPage(const QString& title, const QString& text) {
  setObjectName(QStringLiteral("frmNotBuilt"));
  auto* column = new QVBoxLayout(this);
  auto* caption = new QLabel(title, this);
  QFont font = caption->font();
  font.setPointSize(font.pointSize() + 6);
  font.setBold(true);
  caption->setFont(font);
  caption->setAlignment(Qt::AlignCenter);
  lblText_ = new QLabel(text, this);
  lblText_->setWordWrap(true);
  lblText_->setAlignment(Qt::AlignCenter);
  // The stretches of 1 above and 2 below place the text in the upper part: of 300 spare pixels,
  // 100 go above it and 200 below.
  column->addStretch(1);
  column->addWidget(caption);
  column->addSpacing(12);
  column->addWidget(lblText_);
  column->addStretch(2);
}

void TfrmNotBuiltPage::SetText(const QString& text) { lblText_->setText(text); }

}  // namespace kp
