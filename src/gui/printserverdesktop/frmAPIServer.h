// The desktop print server's window: never shown, its only visible part the notification-area
// icon with its menu (About, the designer's main window, Settings, the update check, the API
// documentation, Restart, autostart, the exchange mode, the common startup folder, Exit). Its
// timers drive the update check and the clipboard exchange's monitor. Form slot 6.
#pragma once

#include <QWidget>

class QAction;
class QMenu;
class QProgressBar;
class QSystemTrayIcon;
class QTimer;

namespace kp {

class TClipboardAPI;

inline constexpr char kTrayHint[] = "Kestrelpad Print Server (Desktop)";
inline constexpr char kTrayBalloonTitle[] = "Kestrelpad";

class TfrmAPIServer : public QWidget {
 public:
  // The port of the REST API server, the clipboard exchange (none in HTTP mode) and whether the
  // start-up recorded an error (then no update timer runs).
  TfrmAPIServer(quint32 port, TClipboardAPI* clipboard, bool startUpError);
  ~TfrmAPIServer() override;

  QSystemTrayIcon* TrayIcon() const { return trayiconMain_; }
  QMenu* TrayMenu() const { return pmenuTray_; }
  // The menu item of that object name ("menuAbout", ...); none for another name.
  QAction* MenuItem(const QString& name) const;
  QTimer* ClipboardMonitor() const { return timerClipboardMonitor_; }
  QTimer* UpdateTimer() const { return timerUpdate_; }
  QProgressBar* UpdateProgressBar() const { return prbarUpdate_; }
  bool ClosingAllowed() const { return closingAllowed_; }

  // The caption of "Check for updates" from the updater's state.
  void UpdateMenuUpdateCaption();
  // Before the menu shows: the autostart check mark and the update caption.
  void menuTrayPopup();

  // The program that the autostart entry runs; the running one unless a test sets another.
  QString ProgramPath;

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void BuildMenu();
  void FormCreate(bool startUpError);
  bool SetAutostart(bool enable);
  bool IsAutostartSet() const;
  void menuMainFormClick();
  void menuConfigClick();
  void menuUpdateClick();
  void menuUseClipboardInsteadHTTPForDataExchangeClick(bool checked);
  void menuExitClick();
  void timerUpdateTimer();

  quint32 port_;
  TClipboardAPI* clipboard_;
  QProgressBar* prbarUpdate_ = nullptr;
  QSystemTrayIcon* trayiconMain_ = nullptr;
  QMenu* pmenuTray_ = nullptr;
  QAction* menuUpdate_ = nullptr;
  QAction* menuAutostart_ = nullptr;
  QTimer* timerClipboardMonitor_ = nullptr;
  QTimer* timerUpdate_ = nullptr;
  // Set by Exit: any other request to close only hides the window.
  bool closingAllowed_ = false;
};

}  // namespace kp
