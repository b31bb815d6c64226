/*
 * Shows the batch printing window and drives its manager from a timer. Execute collects the tasks,
 * opens the window modally if there is at least one, and turns the way it was closed into the
 * result. The constructor hooks the manager's callbacks to the window, so log lines, event
 * processing and dialogs go through it. Start sets Running and the timer; after that
 * timerBatchPrintingTimer alternates between pausing the timer, running one Tick and restarting
 * the timer if the manager still runs. Stop and closing end both the timer and the manager, also
 * from within a tick.
 */
#include "gui/batch/frmBatchPrinting.h"

#include "foundation/LangConst.h"
#include "foundation/UserInteraction.h"
#include "gui/shell/DialogParent.h"
#include "gui/shell/FormPlacement.h"
#include "gui/shell/ProgramForms.h"
#include "gui/shell/WaitCursor.h"
#include "gui/shell/WindowRoutines.h"
#include "model/settings/BatchPrintingSettings.h"
#include "printdata/ImportSettings.h"
#include "printdata/TemplateImportSettings.h"
#include "render/VisualLabel.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace kp {

void TfrmBatchPrinting::Execute(const std::vector<TVisualLabel*>* labels,
                                const std::vector<TImportSettings*>* importSettings,
                                TResult& result, bool fromTask, QWidget* owner) {
  result.CLear();
  if (!labels && !importSettings) return;
  auto manager = std::make_unique<TBatchPrintingManager>();
  bool anyCandidate = false;
  // Each call overwrites the text of the one before, so if no task was valid the last validation
  // text is what the caller gets.
  const auto add = [&](const TVisualLabel* label, const TImportSettings& settings) {
    anyCandidate = true;
    result.ErrS = manager->AddTask(label, settings);
  };
  // Import settings passed on their own carry no label, so they are all paired with the first one;
  // a label's own settings go with that label.
  TVisualLabel* firstLabel = labels && !labels->empty() ? labels->front() : nullptr;
  if (importSettings)
    for (const TImportSettings* settings : *importSettings)
      if (settings && settings->HasImportSources(true)) add(firstLabel, *settings);
  if (labels)
    for (const TVisualLabel* label : *labels) {
      const TImportSettings* own = label ? ImportSettingsOf(*label) : nullptr;
      if (own && own->HasImportSources(true)) add(label, *own);
    }
  if (manager->Tasks.empty()) {
    // Reached without a candidate when no settings had a source to read; the general message then
    // stands in for a validation text.
    if (!anyCandidate || result.ErrS.isEmpty()) result.ErrS = LangConst("cBatchPrinting05");
    return;
  }
  // The window lives in its own block, so its destructor has stopped the timer and cleared the
  // cancel flag before the result is set.
  int modalResult = 0;
  {
    TfrmBatchPrinting window(std::move(manager), fromTask, owner);
    for (const auto& task : window.BatchPrintingManager().Tasks)
      window.AddLogLine(task.get(),
                        FormatLangConst(QStringLiteral("cBatchPrinting15"), {task->LabelName()}));
    window.UpdateButtons();
    // Runs the first check inside this call, before exec shows the window.
    if (fromTask) window.btnStartClick();
    modalResult = window.exec();
  }
  // Drops the validation text of a source that was left out while others were watched.
  result.CLear();
  if (modalResult == kSettingsResult) result.ErrS = kBatchPrintingOpenSettings;
}

// The vectors live on this stack frame, which is enough because the call below returns only after
// the window has closed.
void TfrmBatchPrinting::Execute(TVisualLabel* label, TImportSettings* importSettings,
                                TResult& result, bool fromTask, QWidget* owner) {
  std::vector<TVisualLabel*> labels;
  std::vector<TImportSettings*> settings;
  if (label) labels.push_back(label);
  if (importSettings) settings.push_back(importSettings);
  Execute(label ? &labels : nullptr, importSettings ? &settings : nullptr, result, fromTask, owner);
}

TfrmBatchPrinting::TfrmBatchPrinting(std::unique_ptr<TBatchPrintingManager> manager, bool fromTask,
                                     QWidget* owner)
    : QDialog(owner ? owner : WindowFromHandle(GetDialogParentHandle())),
      IsFromATask(fromTask),
      manager_(std::move(manager)) {
  setObjectName(QStringLiteral("frmBatchPrinting"));
  setWindowTitle(QStringLiteral("Kestrelpad - Batch printing"));
  SetProgramForm(pfBatchPrinting, this);
  resize(760, 460);

  auto* root = new QVBoxLayout(this);
  lblState = new QLabel;
  lblState->setObjectName(QStringLiteral("lblState"));
  root->addWidget(lblState);
  memoLog = new QPlainTextEdit;
  memoLog->setObjectName(QStringLiteral("memoLog"));
  memoLog->setReadOnly(true);
  memoLog->setLineWrapMode(QPlainTextEdit::NoWrap);
  // A window left watching for days keeps its latest lines.
  memoLog->setMaximumBlockCount(20000);
  root->addWidget(memoLog, 1);

  auto* buttons = new QHBoxLayout;
  btnBatchPrinting_Settings = new QToolButton;
  btnBatchPrinting_Settings->setObjectName(QStringLiteral("btnBatchPrinting_Settings"));
  btnBatchPrinting_Settings->setText(QStringLiteral("Settings..."));
  btnBatchPrinting_Settings->setToolTip(QStringLiteral("Batch printing settings"));
  btnBatchPrinting_Settings->setIcon(style()->standardIcon(QStyle::SP_FileDialogDetailedView));
  btnBatchPrinting_Settings->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  btnUserGuide = new QPushButton(QStringLiteral("User guide"));
  btnUserGuide->setObjectName(QStringLiteral("btnUserGuide"));
  btnStart = new QPushButton(QStringLiteral("Start"));
  btnStart->setObjectName(QStringLiteral("btnStart"));
  btnStop = new QPushButton(QStringLiteral("Stop"));
  btnStop->setObjectName(QStringLiteral("btnStop"));
  btnClose = new QPushButton(QStringLiteral("Close"));
  btnClose->setObjectName(QStringLiteral("btnClose"));
  buttons->addWidget(btnBatchPrinting_Settings);
  buttons->addWidget(btnUserGuide);
  buttons->addStretch(1);
  buttons->addWidget(btnStart);
  buttons->addWidget(btnStop);
  buttons->addWidget(btnClose);
  root->addLayout(buttons);
  // Push buttons in a dialog are auto-default, so without this the Enter key could press Start or
  // Close.
  for (QPushButton* button : {btnUserGuide, btnStart, btnStop, btnClose})
    button->setAutoDefault(false);

  timerBatchPrinting = new QTimer(this);
  // This is the pace of the ticks, not of the checks: a task with a polling interval of 5000 is
  // due about every fiftieth tick.
  timerBatchPrinting->setInterval(100);
  connect(timerBatchPrinting, &QTimer::timeout, this, [this] { timerBatchPrintingTimer(); });
  connect(btnStart, &QPushButton::clicked, this, [this] { btnStartClick(); });
  connect(btnStop, &QPushButton::clicked, this, [this] { btnStopClick(); });
  // QDialog's reject calls the virtual done, so this button stops the checks and saves the
  // placement like the settings button does.
  connect(btnClose, &QPushButton::clicked, this, [this] { reject(); });
  connect(btnUserGuide, &QPushButton::clicked, this, [this] {
    OpenUserGuide(HandleOfWindow(this), QString(),
                  QStringLiteral("printing-labels#batch-printing"));
  });
  connect(btnBatchPrinting_Settings, &QToolButton::clicked, this,
          [this] { done(kSettingsResult); });

  // The callbacks hold a bare pointer to the window. That holds because the window owns the
  // manager.
  manager_->Log = [this](const TBatchPrintingTask* task, const QString& message) {
    AddLogLine(task, message);
  };
  manager_->ProcessMessages = [] { QCoreApplication::processEvents(); };
  // Replaces the manager's default print to show the wait cursor, which goes away when the lambda
  // returns or throws.
  manager_->Print = [this](TBatchPrintingTask& task) {
    const TWaitCursor wait;
    return manager_->PrintTask(task);
  };
  manager_->ParentWindow = [this] { return HandleOfWindow(this); };
  RestoreFormPlacement(*this, objectName());
  UpdateButtons();
}

// Clears the cancel flag so that one left by an error or a declined print does not reach later
// work that reads it.
TfrmBatchPrinting::~TfrmBatchPrinting() {
  timerBatchPrinting->stop();
  ClearProgramForm(pfBatchPrinting, this);
  ClearProgressCancel();
}

void TfrmBatchPrinting::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  FitControlWidthToText(btnUserGuide, 0, false);
}

// May be called from events that a running tick processes. Stop then keeps Tick from turning
// Running on again, and so the timer from being restarted.
void TfrmBatchPrinting::done(int result) {
  timerBatchPrinting->stop();
  manager_->Stop();
  SaveFormPlacement(*this, objectName());
  QDialog::done(result);
}

void TfrmBatchPrinting::AddLogLine(const TBatchPrintingTask* task, const QString& message) {
  QString line = manager_->FormatLogLine(task, message);
  memoLog->appendPlainText(line.replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
  memoLog->verticalScrollBar()->setValue(memoLog->verticalScrollBar()->maximum());
}

void TfrmBatchPrinting::ShowWaitingMessage(const TBatchPrintingTask& task) {
  AddLogLine(&task, manager_->WaitingMessage(task));
}

void TfrmBatchPrinting::UpdateButtons() {
  const bool running = manager_->Running;
  btnStart->setEnabled(!running);
  btnStop->setEnabled(running);
  btnBatchPrinting_Settings->setVisible(!IsFromATask);
  btnUserGuide->setVisible(!IsFromATask);
  lblState->setText(running ? QStringLiteral("Batch printing is running.")
                            : QStringLiteral("Batch printing is stopped."));
}

// Start after Stop keeps the tasks' recorded dates, sizes and check times, so a change made to a
// tracked file while stopped is found afterwards.
void TfrmBatchPrinting::btnStartClick() {
  for (const auto& task : manager_->Tasks) ShowWaitingMessage(*task);
  manager_->Running = true;
  timerBatchPrinting->start();
  // A cancel flag left from an earlier run would end the first tick at once and leave Running off,
  // so it must be cleared before the tick below.
  ClearProgressCancel();
  UpdateButtons();
  timerBatchPrintingTimer();
}

// Inside a tick this does not interrupt the print in progress; it prevents the ticks that would
// follow.
void TfrmBatchPrinting::btnStopClick() {
  timerBatchPrinting->stop();
  manager_->Stop();
  for (const auto& task : manager_->Tasks) AddLogLine(task.get(), LangConst("cBatchPrinting14"));
  UpdateButtons();
}

void TfrmBatchPrinting::timerBatchPrintingTimer() {
  // Off for the tick: its dialogs and the events it lets run start no second one.
  const bool wasRunning = manager_->Running;
  timerBatchPrinting->stop();
  // Running reads false throughout this call, but the buttons are refreshed only afterwards, so
  // Stop stays enabled for the events the tick lets run.
  manager_->Tick();
  // Running is off here after a stop, a declined print or an error, and the timer then stays off
  // until Start is pressed.
  if (wasRunning && manager_->Running) timerBatchPrinting->start();
  UpdateButtons();
}

}  // namespace kp
