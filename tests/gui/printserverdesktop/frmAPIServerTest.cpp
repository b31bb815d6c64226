// The desktop print server's window offscreen: the menu's items in order with their captions,
// the icon's hint with the port, closing that only hides, the update caption following the
// updater, the autostart item following the entry, the timers of both exchange modes, Settings
// and Exit.
#include "gui/printserverdesktop/frmAPIServer.h"

#include "gui/printserverdesktop/DesktopAutostart.h"
#include "gui/shell/ShellContext.h"
#include "gui/shell/ShellPass.h"
#include "maintenance/MaintenanceContext.h"
#include "maintenance/Update.h"
#include "model/users/User.h"
#include "model/users/Users.h"
#include "printserver/api/ClipboardAPI.h"
#include "support/Screenshot.h"
#include "support/TestCoreObjects.h"

#include <QAction>
#include <QMenu>
#include <QProgressBar>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

namespace kp {
namespace {

// Fixture that gives each test a temporary folder serving both as the XDG configuration folder and
// as the program's data folder, an administrator account, and an updater of its own behind the
// maintenance context. Tests set the settings, build a window and then read its menu, icon and
// timers.
class frmAPIServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    // The variable belongs to the whole process, so its old value is kept here and put back in
    // TearDown; otherwise later tests would look into a folder that is already deleted.
    saved_ = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", dir.path().toLocal8Bit());
    settings = &objects.Settings();
    // QTemporaryDir::path() has no trailing separator, so one is added for a folder setting.
    settings->Locations.Folders.Data = dir.path() + u'/';
    settings->InitDefaultLocations();
    settings->Users.AddAdministrator();
    // The context holds a pointer to a member of this fixture. TearDown installs an empty context
    // before the member is destroyed, so the pointer never outlives the updater.
    InstallMaintenanceContext({&engine});
  }
  void TearDown() override {
    InstallMaintenanceContext({});
    qputenv("XDG_CONFIG_HOME", saved_);
  }

  // Members are destroyed in reverse order: the updater first, then the core objects, and the
  // folder last, after the settings that name paths inside it.
  QTemporaryDir dir;
  test::TTestCoreObjects objects;
  TAppSettings* settings = nullptr;
  TUpdate engine;

 private:
  QByteArray saved_;
};

TEST_F(frmAPIServerTest, TheMenuHasItsItemsInOrderAndTheHintNamesThePort) {
  // No clipboard exchange is passed and the start-up counts as free of errors, which is the HTTP
  // case; the port given here has to turn up in the hint below.
  TfrmAPIServer window(42200, nullptr, false);
  const QList<QAction*> items = window.TrayMenu()->actions();
  const struct {
    const char* name;  // empty: a separator
    const char* caption;
    bool checkable;
  } expected[] = {
      {"menuAbout", "About Kestrelpad Print Server (Desktop)", false},
      {"menuMainForm", "Open Label designer", false},
      {"menuConfig", "Settings", false},
      {"menuUpdate", "Check for updates", false},
      {"menuOpenDoc", "Open REST API documentation and testing", false},
      {"", "", false},
      {"menuRestart", "Restart", false},
      {"", "", false},
      {"menuAutostart", "Run at login (only for this user)", true},
      {"menuUseClipboardInsteadHTTPForDataExchange", "Use Clipboard API (disable REST API server)",
       true},
      {"menuOpenStartupFolder", "Open common startup folder", false},
      {"", "", false},
      {"menuExit", "Exit", false},
  };
  // An assertion that ends the test, because the loop runs over the window's items and indexes the
  // table with the same number: a longer menu would read past its end.
  ASSERT_EQ(items.size(), static_cast<qsizetype>(std::size(expected)));
  for (qsizetype i = 0; i < items.size(); ++i) {
    SCOPED_TRACE(i);
    // An empty name starts with the terminating zero, so the row is taken as a separator and its
    // other two fields are not compared.
    if (!*expected[i].name) {
      EXPECT_TRUE(items[i]->isSeparator());
      continue;
    }
    EXPECT_EQ(items[i]->objectName(), QString::fromLatin1(expected[i].name));
    EXPECT_EQ(items[i]->text(), QString::fromLatin1(expected[i].caption));
    EXPECT_EQ(items[i]->isCheckable(), expected[i].checkable);
  }
  EXPECT_EQ(window.TrayIcon()->contextMenu(), window.TrayMenu());
  EXPECT_EQ(window.TrayIcon()->toolTip(),
            QStringLiteral("Kestrelpad Print Server (Desktop)\nPort: 42200"));
  EXPECT_FALSE(
      window.MenuItem(QStringLiteral("menuUseClipboardInsteadHTTPForDataExchange"))->isChecked());
  // HTTP mode: no clipboard monitor; the administrator holds all rights: the update timer runs.
  EXPECT_FALSE(window.ClipboardMonitor()->isActive());
  EXPECT_TRUE(window.UpdateTimer()->isActive());
  EXPECT_EQ(window.UpdateTimer()->interval(), 5000);
  EXPECT_TRUE(window.UpdateProgressBar()->isHidden());
  // popup() returns at once, unlike exec(), so the open menu can be captured and then hidden by
  // the test itself.
  window.TrayMenu()->popup(QPoint(0, 0));
  test::SaveScreenshot(*window.TrayMenu(), QStringLiteral("PrintServerDesktop-Menu"));
  window.TrayMenu()->hide();
}

TEST_F(frmAPIServerTest, ClipboardModeRunsTheMonitorAndTheHintHasNoPort) {
  // Set before the window is built, since the item, the hint and the monitor are all checked right
  // after construction.
  settings->UseClipboardInsteadOfHttpForDataExchange = true;
  // Declared before the windows that receive its address, so it is destroyed after them.
  TClipboardAPI exchange({}, MakeApplicationClipboard());
  TfrmAPIServer window(42103, &exchange, false);
  EXPECT_EQ(window.TrayIcon()->toolTip(), QStringLiteral("Kestrelpad Print Server (Desktop)"));
  EXPECT_TRUE(
      window.MenuItem(QStringLiteral("menuUseClipboardInsteadHTTPForDataExchange"))->isChecked());
  EXPECT_TRUE(window.ClipboardMonitor()->isActive());
  EXPECT_EQ(window.ClipboardMonitor()->interval(), 1000);
  // A start-up with an error, or a user without all rights: no update timer.
  TfrmAPIServer failed(42103, &exchange, true);
  EXPECT_FALSE(failed.UpdateTimer()->isActive());
  // The role set is replaced by the single print bit, so the administrator no longer holds all
  // rights. It needs no undoing, because every test gets a fresh fixture with its own settings.
  settings->Users.GetAdministrator()->Roles = RoleBit(urPrint);
  TfrmAPIServer limited(42103, &exchange, false);
  EXPECT_FALSE(limited.UpdateTimer()->isActive());
}

TEST_F(frmAPIServerTest, ClosingOnlyHidesTheWindowAndADoubleClickDoesNothing) {
  TfrmAPIServer window(42103, nullptr, false);
  window.show();
  // QWidget::close() returns false when the close event is refused; the window is hidden all the
  // same, and ClosingAllowed() stays false until Exit is chosen.
  EXPECT_FALSE(window.close());
  EXPECT_TRUE(window.isHidden());
  EXPECT_FALSE(window.ClosingAllowed());
  // The signal is emitted by hand in place of a real click on the tray. Connected slots on this
  // thread run before the next line, so the checks need no wait.
  Q_EMIT window.TrayIcon()->activated(QSystemTrayIcon::DoubleClick);
  EXPECT_TRUE(window.isHidden());
  EXPECT_FALSE(window.TrayMenu()->isVisible());
}

TEST_F(frmAPIServerTest, TheMenuShowsTheUpdatersStateAndTheRealAutostartState) {
  TfrmAPIServer window(42103, nullptr, false);
  window.ProgramPath = QStringLiteral("/opt/kestrelpad/Kestrelpad");
  // Supplies the percentage in the captions: a value of 40 gives "Downloading update 40%", while
  // the waiting and checking states leave it out.
  window.UpdateProgressBar()->setValue(40);
  const struct {
    TUpdateState state;
    const char* caption;
  } cases[] = {
      {usWait, "Check for updates"},
      {usChecking, "Checking for updates in progress"},
      {usChecked, "Checking for updates in progress"},
      {usDownloading, "Downloading update 40%"},
      {usDownloaded, "Downloading update 40%"},
  };
  QAction* update = window.MenuItem(QStringLiteral("menuUpdate"));
  QAction* autostart = window.MenuItem(QStringLiteral("menuAutostart"));
  for (const auto& c : cases) {
    engine.SetUpdateState(c.state);
    // Called directly, as if the menu were about to open: the captions are compared only after
    // this refresh, not right after the state changes.
    window.menuTrayPopup();
    EXPECT_EQ(update->text(), QString::fromLatin1(c.caption));
  }
  engine.SetUpdateState(usWait);
  // The item writes the entry; the popup shows what the entry says.
  autostart->trigger();
  // trigger() flips a checkable action before its handler runs, so the item goes from unticked to
  // ticked and the entry is written for this program path and port.
  EXPECT_TRUE(autostart->isChecked());
  EXPECT_TRUE(IsAutostartSet(window.ProgramPath, 42103));
  // Changes the entry without going through the item, whose tick is then out of date until the
  // next popup reads the entry again.
  ASSERT_TRUE(SetAutostart(false, window.ProgramPath, 42103));
  window.menuTrayPopup();
  EXPECT_FALSE(autostart->isChecked());
  ASSERT_TRUE(SetAutostart(true, window.ProgramPath, 42103));
  window.menuTrayPopup();
  EXPECT_TRUE(autostart->isChecked());
  // The item is ticked at this point, so triggering it unticks it and must remove the entry.
  autostart->trigger();
  EXPECT_FALSE(IsAutostartSet(window.ProgramPath, 42103));
}

TEST_F(frmAPIServerTest, SettingsThatAskForItRestartAndExitEndsTheProgram) {
  TfrmAPIServer window(42103, nullptr, false);
  const TShellContext before = ShellContext();
  // A start value different from the expected page 0, so the check below can only pass if the
  // handler was really called.
  int page = -2;
  bool asks = false;
  TShellContext context = before;
  // The handler captures local variables by reference. The loop can therefore change the answer
  // without installing it again, and the earlier context must be put back before these variables
  // go away.
  context.SettingsWindowExecute = [&](bool& needToRestartProgram, int pageIndex) {
    page = pageIndex;
    needToRestartProgram = asks;
    return mrOk;
  };
  InstallShellContext(context);
  for (const bool restart : {false, true}) {
    SCOPED_TRACE(restart);
    // Cleared in each round, so that the restart flag checked below comes from this round alone.
    ShellPass() = TShellPass();
    asks = restart;
    window.MenuItem(QStringLiteral("menuConfig"))->trigger();
    EXPECT_EQ(page, 0);
    EXPECT_EQ(ShellPass().RestartRequested, restart);
  }
  InstallShellContext(before);
  // The last round left a restart requested; without this reset the final check, that Exit asks
  // for no restart, would fail.
  ShellPass() = TShellPass();
  window.show();
  window.MenuItem(QStringLiteral("menuExit"))->trigger();
  // Unlike a plain close, Exit first permits the closing, so the window does not merely hide.
  EXPECT_TRUE(window.ClosingAllowed());
  EXPECT_TRUE(window.isHidden());
  EXPECT_FALSE(ShellPass().RestartRequested);
}

}  // namespace
}  // namespace kp
