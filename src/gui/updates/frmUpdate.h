// The update window: checks for a newer version, downloads its signed package with a progress
// bar, then offers to install it; it closes by itself after an error, when nothing newer is
// offered and after a message from the site.
#pragma once

#include "foundation/UserInteraction.h"
#include "maintenance/Update.h"

#include <QDialog>

#include <functional>
#include <memory>

class QLabel;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QTimer;

namespace kp {

class TAppSettings;

class TfrmUpdate : public QDialog {
 public:
  // A new engine set up from the settings (the data folder as download folder).
  static std::unique_ptr<TUpdate> MakeEngine(const TAppSettings& settings);
  // Runs the window on a new engine; the modal result.
  static int Execute();

  explicit TfrmUpdate(std::unique_ptr<TUpdate> engine, QWidget* parent = nullptr);
  ~TfrmUpdate() override;

  // One tick of the window's timer.
  void TimerTick();
  // Hands the downloaded package to the package manager; error text, empty once it started.
  QString Install();

  TUpdate& Engine() { return *engine_; }
  QProgressBar* ProgressBar() const { return progress_; }
  QPushButton* InstallButton() const { return btnInstall_; }
  int PanelIndex() const;
  QTimer* Timer() const { return timer_; }

  // How the install is started (test seam): program and arguments; error text.
  std::function<QString(const QString& program, const QStringList& arguments)> StartDetached;

 private:
  void ShowPanel(int index);
  void Finish(const QString& message, TDlgType type);

  std::unique_ptr<TUpdate> engine_;
  QStackedWidget* panels_ = nullptr;
  QProgressBar* progress_ = nullptr;
  QPushButton* btnInstall_ = nullptr;
  QTimer* timer_ = nullptr;
};

// Sets the main window's update command and the post-exit "MandatoryUpdate" to open the window.
void InstallUpdateWindow();

}  // namespace kp
