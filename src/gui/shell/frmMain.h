// The frame of the designer program's window modes: a top bar whose tabs open the main menu,
// the label designer (design or printing mode, through the shell context) or the print-server
// manager, docked below the bar; the main menu and its languages, and the check for an
// administrator's shutdown request.
#pragma once

#include <QColor>
#include <QMainWindow>
#include <QTabBar>

#include <functional>
#include <memory>

class QLabel;
class QMenu;
class QProgressBar;
class QScreen;
class QTimer;
class QToolButton;
class QVBoxLayout;

namespace kp {

// The colours of the top bar for a theme number of the main configuration (0 Gray, 1 Black,
// 2 Blue, 3 Green; others as Blue).
struct TMainTheme {
  QColor bar;     // bar, background, unselected tabs
  QColor button;  // tab control and selected tab
  QColor hotTrack;
  QColor disabledText;
};
TMainTheme MainThemeOf(int theme);

// The tab bar of the top bar: the selected tab in the button colour with a bar along its
// bottom, the others in the bar colour, all captions white.
class TTopTabBar : public QTabBar {
 public:
  explicit TTopTabBar(QWidget* parent) : QTabBar(parent) {}
  void SetTheme(const TMainTheme& theme);

 protected:
  void paintEvent(QPaintEvent* event) override;
  QSize tabSizeHint(int index) const override;

 private:
  TMainTheme theme_ = MainThemeOf(2);
};

class TDeveloperCommands;

class TfrmMain : public QMainWindow {
 public:
  enum TTab : int { tabMenu = 0, tabDesigner = 1, tabPrinting = 2, tabHidden = 3, tabServer = 4 };

  TfrmMain();
  ~TfrmMain() override;

  void ProgramInit_MainForm();
  void ProgramUninit_MainForm();
  // Puts the form below the top bar, filling the rest of the window.
  void DockForm(QWidget* frm);
  void UndockForm();
  void FillLangMenu(bool justClear);
  void LanguageActionClick(int langId);
  void SetCaption();
  // The page of the tab as the tab change opens it.
  void OpenTab(int index);
  // One check for the administrator's shutdown request, as the timer runs it.
  void CheckShutdownSignal();

  QString Caption() const { return windowTitle(); }
  TTopTabBar* Tabs() const { return tabctrlTop_; }
  QWidget* TopBar() const { return topBar_; }
  QWidget* DockedForm() const { return dockedForm_; }
  QMenu* MainMenu() const { return mainMenu_; }
  QMenu* LanguageMenu() const { return languageMenu_; }
  QTimer* ShutdownTimer() const { return timerCheckShutdownSignalFromAdministrator_; }
  QProgressBar* UpdateProgressBar() const { return prbarUpdate_; }
  TDeveloperCommands* DeveloperCommands() const { return developer_.get(); }

  // The desktop session ends: the window closes without questions (the session manager's
  // request to save data arrives here).
  void SessionEnds();
  // The screen's resolution changed under the window: the user is told to restart.
  void DpiChanged(qreal dpi);
  int PrevTabIndex() const { return prevTabIndex_; }

  // The waits of the shutdown request: the check's interval and how long the warning shows.
  // The environment variables KESTRELPAD_SHUTDOWN_CHECK_MS and KESTRELPAD_SHUTDOWN_WARNING_S
  // shorten them for tests.
  int ShutdownCheckIntervalMs = 60000;
  int ShutdownWarningSeconds = 20;

 protected:
  void showEvent(QShowEvent* event) override;
  void changeEvent(QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool event(QEvent* event) override;

 private:
  bool CloseQuery();
  void ProgramActivate_MainForm();
  void ApplyTheme();
  void BuildMenus();
  void TabChanged(int index);
  void SelectTabQuietly(int index);
  void EndPassWith(const QString& operation, bool restart);
  void NotBuiltYet(const QString& what);
  void WatchScreen(QScreen* screen);

  TTopTabBar* tabctrlTop_ = nullptr;
  QWidget* topBar_ = nullptr;
  QToolButton* btnGetHelp_ = nullptr;
  std::unique_ptr<TDeveloperCommands> developer_;
  QWidget* dockArea_ = nullptr;
  QVBoxLayout* dockLayout_ = nullptr;
  QMenu* mainMenu_ = nullptr;
  QMenu* languageMenu_ = nullptr;
  QMenu* helpMenu_ = nullptr;
  QTimer* timer1_ = nullptr;
  QTimer* timerCheckShutdownSignalFromAdministrator_ = nullptr;
  QProgressBar* prbarUpdate_ = nullptr;
  std::function<void(bool enable)> enableUpdateTimer_;
  QWidget* dockedForm_ = nullptr;
  QScreen* watchedScreen_ = nullptr;
  QMetaObject::Connection screenDpiWatch_;
  int prevTabIndex_ = tabPrinting;
  bool firstActivate_ = false;
  bool tabChangeAttached_ = true;
  bool closing_ = false;
};

// The page docked for a window that is not built yet: its name and what it will do.
class TfrmNotBuiltPage : public QWidget {
 public:
  TfrmNotBuiltPage(const QString& title, const QString& text);
  void SetText(const QString& text);

 private:
  QLabel* lblText_ = nullptr;
};

}  // namespace kp
