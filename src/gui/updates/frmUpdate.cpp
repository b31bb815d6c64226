/*
 * Drives one update from check to install in a small fixed-size dialog. Execute builds an engine
 * from the settings, the constructor makes it the program's current engine and starts a timer, and
 * TimerTick reads the engine's state to choose the next step. A finished check leads to a message
 * and a close, to a download, or straight to the install button when the package is already there.
 * The destructor puts the former engine back, so the exchange is tied to the window's lifetime.
 */
#include "gui/updates/frmUpdate.h"

#include "app/AppContext.h"
#include "foundation/Conversions.h"
#include "foundation/LogSaver.h"
#include "gui/shell/DialogParent.h"
#include "gui/shell/ShellContext.h"
#include "gui/updates/MainUpdateCommand.h"
#include "gui/updates/UpdateCycle.h"
#include "maintenance/MaintenanceContext.h"
#include "maintenance/MaintenanceContextRows.h"
#include "model/ModelContext.h"
#include "model/settings/AppSettings.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace kp {

namespace {

// Page numbers in panels_. The constructor must add the pages in this same order, because
// ShowPanel passes the number straight to the stack.
enum { pnlChecking, pnlDownload, pnlInstall };

QWidget* CentredPanel(QWidget* content) {
  auto* panel = new QWidget;
  auto* layout = new QVBoxLayout(panel);
  layout->setContentsMargins(24, 24, 24, 24);
  layout->addStretch();
  auto* row = new QHBoxLayout;
  row->addStretch();
  row->addWidget(content);
  row->addStretch();
  layout->addLayout(row);
  layout->addStretch();
  return panel;
}

// Copies the context and changes just the engine, so its other fields are kept. Ownership stays
// with the caller.
void InstallProgramUpdate(TUpdate* engine) {
  TMaintenanceContext context = MaintenanceContext();
  context.Update = engine;
  InstallMaintenanceContext(context);
}

}  // namespace

int TfrmUpdate::Execute() {
  const TAppSettings* settings = AppSettings();
  if (!settings) return QDialog::Rejected;
  TfrmUpdate window(MakeProgramUpdate(settings), WindowFromHandle(GetDialogParentHandle()));
  return window.exec();
}

TfrmUpdate::TfrmUpdate(std::unique_ptr<TUpdate> engine, QWidget* parent)
    : QDialog(parent), engine_(std::move(engine)) {
  setObjectName(QStringLiteral("frmUpdate"));
  setWindowTitle(QStringLiteral("Kestrelpad update"));
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowCloseButtonHint);
  setFixedSize(570, 238);
  engine_->IsAutoUpdate = false;
  // Read before the exchange below; afterwards ProgramUpdate would return this window's own engine
  // and the former one could not be restored.
  previousEngine_ = ProgramUpdate();
  InstallProgramUpdate(engine_.get());

  panels_ = new QStackedWidget(this);
  auto* checking = new QLabel(QStringLiteral("Checking for updates..."));
  checking->setObjectName(QStringLiteral("lblChecking"));
  panels_->addWidget(CentredPanel(checking));
  progress_ = new QProgressBar;
  progress_->setObjectName(QStringLiteral("pbDownload"));
  progress_->setRange(0, 100);
  progress_->setValue(0);
  progress_->setFormat(QStringLiteral("Downloading update... %p%"));
  progress_->setAlignment(Qt::AlignCenter);
  progress_->setMinimumWidth(480);
  panels_->addWidget(CentredPanel(progress_));
  btnInstall_ = new QPushButton(QStringLiteral("Install update"));
  btnInstall_->setObjectName(QStringLiteral("btnInstall"));
  btnInstall_->setDefault(true);
  panels_->addWidget(CentredPanel(btnInstall_));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(panels_);

  // A failed start shows its error and leaves the window open for another try; success closes it
  // with Accepted.
  connect(btnInstall_, &QPushButton::clicked, this, [this] {
    const QString error = Install();
    if (!error.isEmpty()) {
      ShowQuestion(QString(), error, QString(), dbYes, 0, 0, dtError, {}, {}, HandleOfWindow(this));
      return;
    }
    accept();
  });

  timer_ = new QTimer(this);
  timer_->setInterval(1000);
  connect(timer_, &QTimer::timeout, this, &TfrmUpdate::TimerTick);
  timer_->start();
}

TfrmUpdate::~TfrmUpdate() {
  // Restores the former engine only if this window's engine is still the installed one. The body
  // runs before engine_ is destroyed, so the context does not keep a pointer to a dead engine.
  if (ProgramUpdate() == engine_.get()) InstallProgramUpdate(previousEngine_);
}

int TfrmUpdate::PanelIndex() const { return panels_->currentIndex(); }

void TfrmUpdate::ShowPanel(int index) { panels_->setCurrentIndex(index); }

// Stops the timer before the message, so that no tick handles the same state again while the
// message is open. An empty message closes the window silently, with Rejected.
void TfrmUpdate::Finish(const QString& message, TDlgType type) {
  timer_->stop();
  if (!message.isEmpty())
    ShowQuestion(QString(), message, QString(), dbYes, 0, 0, type, {}, {}, HandleOfWindow(this));
  reject();
}

void TfrmUpdate::TimerTick() {
  TUpdate& engine = *engine_;
  switch (engine.UpdateState()) {
    case usWait:
      AddToLog(QStringLiteral("Program update check started..."));
      engine.ProgType = engine.RunningVersion / 100;
      engine.CheckUpdate();
      timer_->setInterval(kUpdateRunningInterval);
      return;
    case usChecking:
      return;
    case usDownloading:
      // A length of 0 leaves the bar as it is and avoids a division by zero. Otherwise 2 of 3
      // bytes give 66.67, shown as 67.
      if (const qint64 length = engine.FileLength.load(); length != 0)
        progress_->setValue(static_cast<int>(qRound64(engine.FilePos.load() * 100.0 / length)));
      return;
    case usChecked:
    case usDownloaded:
      break;
  }
  const bool downloaded = engine.UpdateState() == usDownloaded;
  ShowPanel(pnlChecking);
  timer_->setInterval(engine.Err.isEmpty() ? kUpdateAfterJobInterval : kUpdateAfterErrorInterval);
  AddToLog(downloaded ? QStringLiteral("Program update download completed.")
                      : QStringLiteral("Program update check completed."));
  if (!engine.Err.isEmpty()) return Finish(engine.Err, dtError);
  const QString version = VersionToText(engine.UpdateVersion, true);
  if (downloaded || engine.IsUpdateFileAlreadyExists()) {
    progress_->setValue(100);
    ShowPanel(pnlInstall);
    btnInstall_->setText(QStringLiteral("Install update (") + version + u')');
    btnInstall_->setMinimumWidth(btnInstall_->sizeHint().width() + 24);
    panels_->currentWidget()->layout()->activate();
    // The state stays as it is here, so another tick would only run this branch again.
    timer_->stop();
    return;
  }
  // Equal versions also count as nothing newer.
  if (engine.CurrentVersion >= engine.UpdateVersion) {
    engine.SetUpdateState(usWait);
    return Finish(engine.UpdateDescription.trimmed(), dtAuto);
  }
  if (engine.UpdateInfoType != 0) {
    AddToLog(QStringLiteral("Message from website with ID=") + QString::number(engine.UpdateID));
    engine.SetUpdateState(usWait);
    return Finish(engine.UpdateDescription.trimmed(), dtInfo);
  }
  AddToLog(QStringLiteral("There is a new version of the program ") + version);
  ShowPanel(pnlDownload);
  // Passes mrOk as if the user had agreed to a question, so no prompt comes before the download.
  // The timer is left running to follow its progress.
  UpdateQuestionCallback(mrOk, QString(), 0, UpdateCallbackObjects(uaDownload, timer_, progress_));
}

QString TfrmUpdate::Install() {
  InstallProgramUpdate(engine_.get());
  return RunUpdateInstaller();
}

void InstallUpdateWindow() {
  TShellContext context = ShellContext();
  context.AttachUpdateCommand = AttachMainUpdateCommand;
  InstallShellContext(context);
  TAppContext app = AppContext();
  app.RunUpdateWindow = [] { TfrmUpdate::Execute(); };
  InstallAppContext(app);
}

}  // namespace kp
