// The main window on a test's settings: its top bar, tabs and caption for each kind of user
// and run, the docked pages, the tab shortcuts, the language menu and the administrator's
// shutdown request; with the splash, the interface icon sizes and the About window.
#include "ShellTestFixture.h"

#include "DialogTestHelpers.h"

#include "support/Screenshot.h"
#include "support/ScriptedInteraction.h"

#include "foundation/LangConst.h"
#include "gui/shell/AboutForm.h"
#include "gui/shell/InterfaceIcons.h"
#include "gui/shell/frmMain.h"
#include "gui/shell/frmSplash.h"

#include <QApplication>
#include <QDesktopServices>
#include <QElapsedTimer>
#include <QLabel>
#include <QMenu>
#include <QTest>
#include <QUrl>

namespace kp {

namespace {

using test::ShellWindowTest;
using test::ShowAndSettle;

// Checks the shell's windows in-process: each test builds one, drives it with keys, clicks or
// direct calls, and compares captions, tabs, sizes, pixels and flags with fixed values. User,
// launch mode and site address live in the fixture's objects and in ShellPass(), and are set there
// before a main window is built. Blocking steps such as a menu, a modal warning or the event loop
// need their answer scheduled beforehand. The tab helper lists only visible captions: hidden tabs
// stay in the bar, so the TfrmMain tab constants remain valid indexes.
QStringList VisibleTabs(const TfrmMain& main) {
  QStringList captions;
  for (int i = 0; i < main.Tabs()->count(); ++i)
    if (main.Tabs()->isTabVisible(i)) captions << main.Tabs()->tabText(i);
  return captions;
}

// Collects the addresses the desktop was asked to open.
class TOpenedAddresses : public QObject {
  Q_OBJECT
 public:
  // Addresses in order of arrival, as text, so that they compare directly with string lists.
  QStringList opened;
 public Q_SLOTS:
  // Must stay a slot taking one QUrl, because QDesktopServices calls its handler by name through
  // the meta-object; a rename has to be repeated in setUrlHandler.
  void Open(const QUrl& url) { opened.append(url.toString()); }
};

}  // namespace

TEST_F(ShellWindowTest, MainWindowShowsTheTopBarTabsAndCaptionOfTheDefaultTheme) {
  TfrmMain main;
  ShowAndSettle(main);
  EXPECT_EQ(VisibleTabs(main),
            (QStringList{QStringLiteral("Menu"), QStringLiteral("Label designer"),
                         QStringLiteral("Label printing")}));
  // The name is read from the settings instead of being written out, so the caption is tied to the
  // user the fixture really has.
  EXPECT_EQ(main.Caption(), QStringLiteral("Kestrelpad 2026 (version 26.1) · ") +
                                objects.Settings().Users.GetAdministrator()->Name());
  EXPECT_EQ(main.Tabs()->tabToolTip(0), QStringLiteral("Main menu (F10)"));
  // Designer_EditMode is on by default: the designer tab is current and its page is docked.
  EXPECT_EQ(main.Tabs()->currentIndex(), TfrmMain::tabDesigner);
  // Docking leaves the page registered under its slot, so the docked widget and the registered
  // form have to be the same object.
  EXPECT_EQ(main.DockedForm(), ProgramForm(pfDesigner));
  EXPECT_GE(main.width(), 1200);
  EXPECT_GE(main.height(), 800);

  const QImage picture = main.grab().toImage();
  const QRect bar = main.TopBar()->geometry();
  // A sample 300 pixels in from the right edge and 2 below the top must hit plain bar background;
  // a caption or button moved there would change the colour without any change of theme.
  EXPECT_EQ(picture.pixelColor(bar.right() - 300, bar.top() + 2), QColor(0x2B, 0x57, 0x9A));
  // tabRect() answers in the tab bar's own coordinates, while the picture is of the whole window,
  // so the rectangle is moved by the bar's position in the window.
  const QRect tab = main.Tabs()
                        ->tabRect(TfrmMain::tabDesigner)
                        .translated(main.Tabs()->mapTo(&main, QPoint(0, 0)));
  // Two points of the current tab in the same column: near the top the tab's fill, and on its last
  // row the accent line. QRect::bottom() is still inside the rectangle, so no 1 is subtracted.
  EXPECT_EQ(picture.pixelColor(tab.right() - 3, tab.top() + 3), QColor(0x00, 0x20, 0x50));
  EXPECT_EQ(picture.pixelColor(tab.right() - 3, tab.bottom()), QColor(0x03, 0x9B, 0xE5));
  // The pages hold windows of the libraries above the shell: the picture is the top bar's.
  test::SaveScreenshot(*main.TopBar(), QStringLiteral("MainWindowDefaultTheme"));
}

TEST_F(ShellWindowTest, MainWindowTabsFollowTheUserAndTheRun) {
  struct Case {
    const char* name;
    bool operatorUser;
    TLaunchMode mode;
    QStringList tabs;
    int current;
    // The slot whose form must be docked. The printing tab docks pfDesigner too, since designing
    // and printing share one page.
    TProgramFormSlot docked;
  };
  const Case cases[] = {
      {"MainWindowWithoutDesignerRight",
       true,
       lmMainWindow,
       {QStringLiteral("Menu"), QStringLiteral("Label printing")},
       TfrmMain::tabPrinting,
       pfDesigner},
      {"MainWindowPrintServerManager",
       false,
       lmPrintServerManager,
       {QStringLiteral("Menu"), QStringLiteral("Print server manager")},
       TfrmMain::tabServer,
       pfPrintServerManager},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // User and launch mode are both set again for each case, before the window is built, so
    // nothing carries over from the case before.
    objects.Settings().Users.CurrentUser =
        c.operatorUser ? Operator() : objects.Settings().Users.GetAdministrator();
    ShellPass().LaunchMode = c.mode;
    {
      // The inner scope destroys the window before the checks on the form slots below.
      TfrmMain main;
      ShowAndSettle(main);
      EXPECT_EQ(VisibleTabs(main), c.tabs);
      EXPECT_EQ(main.Tabs()->currentIndex(), c.current);
      EXPECT_EQ(main.DockedForm(), ProgramForm(c.docked));
      // Needed beside the comparison above, which would also hold if both sides were null.
      EXPECT_NE(main.DockedForm(), nullptr);
      test::SaveScreenshot(*main.TopBar(), QString::fromLatin1(c.name));
    }
    // Destroying the main window has to empty its own slot and that of the page docked in it, or
    // the next case would start with a stale form.
    EXPECT_EQ(ProgramForm(pfMain), nullptr);
    EXPECT_EQ(ProgramForm(c.docked), nullptr);
  }
}

TEST_F(ShellWindowTest, DesignerTabsSwitchTheEditModeOnOneDockedPageAndMenuReturns) {
  TfrmMain main;
  ShowAndSettle(main);
  // Kept to prove that the shortcuts change the mode of this very page and do not build another
  // one.
  QWidget* page = main.DockedForm();
  ASSERT_NE(page, nullptr);
  // Ctrl+Alt+D goes to printing and turns the edit mode off; Ctrl+D below turns it on again.
  // Starting from the designer tab, both directions are real changes.
  QTest::keyClick(&main, Qt::Key_D, Qt::ControlModifier | Qt::AltModifier);
  EXPECT_EQ(main.Tabs()->currentIndex(), TfrmMain::tabPrinting);
  EXPECT_FALSE(objects.Settings().UserSettings.Designer_EditMode);
  EXPECT_EQ(main.DockedForm(), page);
  QTest::keyClick(&main, Qt::Key_D, Qt::ControlModifier);
  EXPECT_TRUE(objects.Settings().UserSettings.Designer_EditMode);
  EXPECT_EQ(main.DockedForm(), page);

  // The Menu tab opens the menu and goes back to the tab that was current.
  QTimer::singleShot(200, [&main] {
    // Runs from a timer armed before the key press, so the menu gets closed even if opening it
    // blocks inside keyClick.
    EXPECT_TRUE(main.MainMenu()->isVisible());
    test::SaveScreenshot(*main.MainMenu(), QStringLiteral("MainWindowMenu"));
    main.MainMenu()->close();
  });
  QTest::keyClick(&main, Qt::Key_F10);
  // Longer than the 200 ms of the timer, so the menu has been checked and closed by the time the
  // current tab is read.
  QTest::qWait(400);
  EXPECT_EQ(main.Tabs()->currentIndex(), TfrmMain::tabDesigner);
}

TEST_F(ShellWindowTest, LanguageMenuSavesAnotherLanguageAndRestarts) {
  StartLog();
  const QString langs = DataFolder() + QStringLiteral("langs/");
  ASSERT_TRUE(QDir().mkpath(langs));
  QFile file(langs + QStringLiteral("de.lng"));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  // The smallest language file the menu needs here: an id, a name and one text. The name is in
  // lower case on purpose for the check below, where the menu shows it as "Deutsch".
  file.write("[Language]\nid=1031\nname=deutsch\n[Texts]\ncMsg185=Version\n");
  file.close();
  // Has to come before the main form's initialisation, which fills the language menu from the
  // languages found. 1033 is the current one and gets the check mark.
  ScanLanguageFiles(QString(), DataFolder(), 1033);
  TfrmMain main;
  main.ProgramInit_MainForm();
  QStringList names;
  // A star stands for the check mark, so one comparison covers the order, the captions and the
  // choice.
  for (const QAction* action : main.LanguageMenu()->actions())
    names << action->text() + (action->isChecked() ? QStringLiteral("*") : QString());
  EXPECT_EQ(names, (QStringList{QStringLiteral("Deutsch"), QStringLiteral("English*")}));

  // Choosing the language already in use must neither write the configuration nor ask for a
  // restart.
  main.LanguageActionClick(1033);
  EXPECT_FALSE(ShellPass().RestartRequested);
  EXPECT_FALSE(QFile::exists(DataFolder() + QStringLiteral("config.json")));

  main.LanguageActionClick(1031);
  EXPECT_TRUE(ShellPass().RestartRequested);
  QFile config(DataFolder() + QStringLiteral("config.json"));
  ASSERT_TRUE(config.open(QIODevice::ReadOnly));
  EXPECT_TRUE(config.readAll().contains("\"langId\": 1031"));
  EXPECT_TRUE(LogContains(QStringLiteral("Program restart initiated by the user...")));
  // Scans again without the test's data folder, so that the German entry does not stay behind for
  // later tests.
  ScanLanguageFiles(QString(), QString(), 1033);
}

TEST_F(ShellWindowTest, ShutdownFileWarnsThenEndsTheLoopWithoutRestart) {
  QFile request(objects.Settings().Locations.Folders.UserSettings +
                QStringLiteral("shutdown.json"));
  TfrmMain main;
  // Short times keep the test quick: a check every 50 ms and a warning of one second.
  main.ShutdownCheckIntervalMs = 50;
  main.ShutdownWarningSeconds = 1;
  // Set beforehand so that the last check proves the shutdown clears a pending restart; starting
  // from false it would prove nothing.
  ShellPass().RestartRequested = true;
  ShowAndSettle(main);
  // Without the file the check only runs again.
  QTest::qWait(200);
  EXPECT_TRUE(main.ShutdownTimer()->isActive());
  // Nothing is written: the presence of the file is the whole request.
  ASSERT_TRUE(request.open(QIODevice::WriteOnly));
  request.close();
  QString warning;
  // Arranged before exec(), because the warning appears inside that loop. The text is copied out
  // while the dialog is still open.
  WhenModal([&warning](TfrmQ& dialog) {
    warning = dialog.ClipboardText();
    test::SaveScreenshot(dialog, QStringLiteral("MainWindowShutdownWarning"));
    QTest::qWait(3000);  // the warning closes by itself
  });
  QElapsedTimer clock;
  clock.start();
  // Ends a loop that hangs after 10 seconds with code 1, so the test fails on the expected 0
  // instead of blocking the run.
  QTimer guard;
  guard.setSingleShot(true);
  QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(1); });
  guard.start(10000);
  EXPECT_EQ(QApplication::exec(), 0);
  // The warning lasts 1000 ms; 900 leaves room for timer inaccuracy and still shows that the
  // program did not quit at once.
  EXPECT_GE(clock.elapsed(), 900);
  EXPECT_TRUE(warning.contains(QStringLiteral("The administrator has requested to close")));
  EXPECT_FALSE(ShellPass().RestartRequested);
}

TEST_F(ShellWindowTest, SplashShowsTitleTextAndBoundedProgress) {
  TfrmSplash::Execute(QStringLiteral("Starting..."));
  TfrmSplash* splash = TfrmSplash::Form();
  ASSERT_NE(splash, nullptr);
  EXPECT_EQ(splash->size(), QSize(722, 247));
  TfrmSplash::Execute(QString());  // only brings it forward
  EXPECT_EQ(splash->InfoText(), QStringLiteral("Starting..."));
  // The second argument is a heading, set before the text with a colon and a line break.
  TfrmSplash::Execute(QStringLiteral("Printer list"), QStringLiteral("Core objects"));
  EXPECT_EQ(splash->InfoText(), QStringLiteral("Core objects:\r\nPrinter list"));
  // With the third argument true the heading already shown stays, so "Core objects" remains and
  // the one passed here is dropped.
  TfrmSplash::Execute(QStringLiteral("Fonts"), QStringLiteral("ignored"), true);
  EXPECT_EQ(splash->InfoText(), QStringLiteral("Core objects:\r\nFonts"));
  TfrmSplash::SetMaxMinPos(10, 0, true);
  // The range is 0 to 10, so 25 is cut to 10.
  TfrmSplash::SetPos(25);
  EXPECT_EQ(splash->Position(), 10);
  test::SaveScreenshot(*splash, QStringLiteral("Splash"));
  // Goes back to the text of the very first call and resets the progress, whatever was shown in
  // between.
  TfrmSplash::ShowFirstText();
  EXPECT_EQ(splash->InfoText(), QStringLiteral("Starting..."));
  EXPECT_EQ(splash->Position(), 0);
  TfrmSplash::CloseForm();
  EXPECT_FALSE(TfrmSplash::IsFormShowing());
  TfrmSplash::SetPos(3);  // no splash: nothing happens
}

TEST_F(ShellWindowTest, IconSizesFollowTheScreenResolution) {
  struct Case {
    int ppi, regular, messages;
  };
  // Sizes grow in proportion to 96 ppi: at 120 the factor is 1.25, so 20 becomes 25 and 36 becomes
  // 45; at 192 both double.
  for (const Case& c :
       {Case{96, 20, 36}, Case{120, 25, 45}, Case{144, 30, 54}, Case{192, 40, 72}}) {
    EXPECT_EQ(IconSizesFor(c.ppi).regular, c.regular) << c.ppi;
    EXPECT_EQ(IconSizesFor(c.ppi).messages, c.messages) << c.ppi;
  }
  const QImage icon = InterfaceIconPixmap(iiDesigner, 40).toImage();
  EXPECT_EQ(icon.size(), QSize(40, 40));
  EXPECT_NE(icon.pixelColor(5, 20).alpha(), 0);  // drawn, not empty
}

TEST_F(ShellWindowTest, AboutWindowOpensOnceWithVersionAndLinks) {
  objects.Settings().NetParams.SiteAddress = QStringLiteral("https://kestrelpad.example/");
  TAboutForm::Execute(true);
  TAboutForm* about = TAboutForm::Form();
  ASSERT_NE(about, nullptr);
  // A second call while the window is open must reuse it, which the pointer comparison shows.
  TAboutForm::Execute(true);
  EXPECT_EQ(TAboutForm::Form(), about);
  EXPECT_TRUE(about->VersionText().contains(QStringLiteral("26.1")));
  EXPECT_FALSE(about->ShowsPrintServerText());
  // The configured address ends in a slash, the links do not: it is removed before a path is
  // added, so no double slash appears.
  EXPECT_EQ(about->LinkAddresses(),
            (QStringList{QStringLiteral("https://kestrelpad.example"),
                         QStringLiteral("https://kestrelpad.example/support?ProgVer=26.1"),
                         QStringLiteral("https://kestrelpad.example/legal/eula?ProgVer=26.1")}));
  ASSERT_TRUE(QTest::qWaitForWindowExposed(about));
  test::SaveScreenshot(*about, QStringLiteral("About"));
  // The mode changes while the window is open; the next call has to refresh the text of the same
  // window.
  ShellPass().LaunchMode = lmPrintServerDesktop;
  TAboutForm::Execute(true);
  EXPECT_TRUE(about->ShowsPrintServerText());
  about->close();
}

// Without a site address in the main configuration, every help link of the main window and
// of the About window opens a whole address of the maker's site, and none ends in a message.
TEST_F(ShellWindowTest, HelpLinksOpenWholeAddressesWithoutAConfiguredSite) {
  objects.Settings().NetParams.SiteAddress.clear();
  auto scripted = std::make_unique<TScriptedInteraction>();
  // Plain pointer for reading the recorded messages later; the ownership moves to objects on the
  // next line.
  TScriptedInteraction* ui = scripted.get();
  objects.UserInteraction(std::move(scripted));
  // Declared before the handlers are set and still alive when they are removed below, since
  // QDesktopServices keeps only a pointer to it.
  TOpenedAddresses catcher;
  for (const char* scheme : {"http", "https"})
    QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &catcher, "Open");
  {
    TfrmMain main;
    ShowAndSettle(main);
    // The help menu's and the "Get help" button's entries.
    for (QAction* action : main.findChildren<QAction*>())
      if (action->text() == QLatin1String("User guide") ||
          action->text() == QLatin1String("Video tutorials"))
        action->trigger();
    TAboutForm::Execute(true);
    TAboutForm* about = TAboutForm::Form();
    ASSERT_NE(about, nullptr);
    for (QLabel* link : about->findChildren<QLabel*>()) {
      const QString text = link->text();
      // A missing href gives -1 + 6 = 5, which the test for 6 or more rejects; a match at position
      // 3 gives 9, the first character of the address.
      const qsizetype start = text.indexOf(QLatin1String("href=\"")) + 6;
      if (start >= 6)
        Q_EMIT link->linkActivated(text.mid(start, text.indexOf(u'"', start) - start));
    }
    about->close();
  }
  for (const char* scheme : {"http", "https"})
    QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
  const QString site = QStringLiteral("https://www.kestrelpad.com");
  // The user guide is expected twice because two separate actions carry that caption, and each is
  // triggered.
  QStringList expected{site + QStringLiteral("/docs/user-guide"),
                       site + QStringLiteral("/docs/user-guide"),
                       site + QStringLiteral("/training-video"),
                       site,
                       site + QStringLiteral("/support?ProgVer=26.1"),
                       site + QStringLiteral("/legal/eula?ProgVer=26.1")};
  // Both lists are sorted, since only the set of addresses and their number matter, not the order
  // in which the widgets are found.
  expected.sort();
  catcher.opened.sort();
  EXPECT_EQ(catcher.opened, expected);
  EXPECT_TRUE(ui->Texts.isEmpty()) << ui->Texts.join(u'|').toStdString();
}

}  // namespace kp

#include "MainWindowTest.moc"
