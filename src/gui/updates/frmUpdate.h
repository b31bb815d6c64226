// The update window: checks for a newer version, downloads its signed package with a progress
// bar, then offers to install it; it closes by itself after an error, when nothing newer is
// offered and after a message from the site.
#pragma once

#include "foundation/UserInteraction.h"
#include "maintenance/Update.h"

#include <QDialog>

#include <memory>

class QLabel;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QTimer;

namespace kp {

// While it lives, its engine is the program's (ProgramUpdate), which the cycle's callback
// starts the download on.
class TfrmUpdate : public QDialog {
 public:
  // Runs the window on a new engine made from the settings; the modal result.
  static int Execute();

  explicit TfrmUpdate(std::unique_ptr<TUpdate> engine, QWidget* parent = nullptr);
  ~TfrmUpdate() override;

  // One tick of the window's timer.
  void TimerTick();
  // Hands the downloaded package to the package manager (RunUpdateInstaller); error text,
  // empty once it started.
  QString Install();

  TUpdate& Engine() { return *engine_; }
  QProgressBar* ProgressBar() const { return progress_; }
  QPushButton* InstallButton() const { return btnInstall_; }
  int PanelIndex() const;
  QTimer* Timer() const { return timer_; }

 private:
  void ShowPanel(int index);
  void Finish(const QString& message, TDlgType type);

  std::unique_ptr<TUpdate> engine_;
  TUpdate* previousEngine_ = nullptr;
  QStackedWidget* panels_ = nullptr;
  QProgressBar* progress_ = nullptr;
  QPushButton* btnInstall_ = nullptr;
  QTimer* timer_ = nullptr;
};

// Sets up the main window's update command and timer, and the post-exit "MandatoryUpdate" to
// open the window.
void InstallUpdateWindow();

}  // namespace kp
