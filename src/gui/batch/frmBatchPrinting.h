// The batch printing window ("Kestrelpad - Batch printing"): the watched sources of the labels or
// import settings it was opened for, its log, Start, Stop, Close, the user guide and the way to
// the batch printing settings. A window timer drives the checks on the main thread.
#pragma once

#include "foundation/Result.h"
#include "gui/batch/BatchPrintingManager.h"

#include <QDialog>

#include <memory>
#include <vector>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTimer;
class QToolButton;

namespace kp {

class TImportSettings;
class TVisualLabel;

// The marker result of a window closed with its settings button.
inline const QString kBatchPrintingOpenSettings = QStringLiteral("<BatchPrinting_OpenSettings>");

class TfrmBatchPrinting : public QDialog {
 public:
  // The modal result of the settings button.
  static constexpr int kSettingsResult = 5;

  // Makes a task for every import settings with a data source (with the first label), then for
  // every label whose own settings have one, and shows the window while any task is valid;
  // from a task it starts at once. result: empty after a normal close, the settings marker,
  // cBatchPrinting05 when there was nothing to watch, or the last validation text. Nothing
  // happens when both lists are absent.
  static void Execute(const std::vector<TVisualLabel*>* labels,
                      const std::vector<TImportSettings*>* importSettings, TResult& result,
                      bool fromTask, QWidget* owner);
  // One label or one import settings, either may be none.
  static void Execute(TVisualLabel* label, TImportSettings* importSettings, TResult& result,
                      bool fromTask, QWidget* owner);

  TfrmBatchPrinting(std::unique_ptr<TBatchPrintingManager> manager, bool fromTask, QWidget* owner);
  ~TfrmBatchPrinting() override;

  void AddLogLine(const TBatchPrintingTask* task, const QString& message);
  void ShowWaitingMessage(const TBatchPrintingTask& task);
  void UpdateButtons();
  void btnStartClick();
  void btnStopClick();
  void timerBatchPrintingTimer();

  TBatchPrintingManager& BatchPrintingManager() { return *manager_; }
  bool IsFromATask = false;

  QPlainTextEdit* memoLog = nullptr;
  QTimer* timerBatchPrinting = nullptr;
  QLabel* lblState = nullptr;
  QPushButton* btnStart = nullptr;
  QPushButton* btnStop = nullptr;
  QPushButton* btnClose = nullptr;
  QPushButton* btnUserGuide = nullptr;
  QToolButton* btnBatchPrinting_Settings = nullptr;

 protected:
  void showEvent(QShowEvent* event) override;
  void done(int result) override;

 private:
  std::unique_ptr<TBatchPrintingManager> manager_;
};

}  // namespace kp
