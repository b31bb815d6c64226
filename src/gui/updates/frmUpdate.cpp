#include "gui/updates/frmUpdate.h"

#include "app/AppContext.h"
#include "foundation/Conversions.h"
#include "foundation/FileUtils.h"
#include "foundation/LogSaver.h"
#include "foundation/NetServices.h"
#include "gui/settings/ServiceToolClient.h"
#include "gui/shell/DialogParent.h"
#include "gui/shell/ShellContext.h"
#include "model/ModelContext.h"
#include "model/settings/AppSettings.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QTimer>
#include <QVBoxLayout>

#include <unistd.h>

namespace kp {

namespace {

constexpr int kRunningInterval = 3039;
constexpr int kAfterErrorInterval = 1680000;
constexpr int kAfterJobInterval = 14400000;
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

}  // namespace

std::unique_ptr<TUpdate> TfrmUpdate::MakeEngine(const TAppSettings& settings) {
  auto engine = std::make_unique<TUpdate>();
  engine->UpdateFilePath = IncludeTrailingDelimiter(settings.Locations.Folders.Data);
  engine->UpdateFileName = UpdatePackageName(settings.VersionYear);
  engine->UserAgent = settings.NetParams.UserAgent;
  engine->ProgramSite = settings.NetParams.UpdateServiceAddress;
  engine->QueryKey = settings.NetParams.UpdateQueryKey;
  engine->PublicKey = settings.NetParams.UpdatePublicKey;
  engine->ProductID = SupportInstallationId();
  return engine;
}

int TfrmUpdate::Execute() {
  const TAppSettings* settings = AppSettings();
  if (!settings) return QDialog::Rejected;
  TfrmUpdate window(MakeEngine(*settings), WindowFromHandle(GetDialogParentHandle()));
  return window.exec();
}

TfrmUpdate::TfrmUpdate(std::unique_ptr<TUpdate> engine, QWidget* parent)
    : QDialog(parent), engine_(std::move(engine)) {
  setObjectName(QStringLiteral("frmUpdate"));
  setWindowTitle(QStringLiteral("Kestrelpad update"));
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowCloseButtonHint);
  setFixedSize(570, 238);
  engine_->IsAutoUpdate = false;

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

  connect(btnInstall_, &QPushButton::clicked, this, [this] {
    const QString error = Install();
    if (!error.isEmpty()) {
      AddToLog(QStringLiteral("Error while run update setup file. ERROR=") + error, lmtError);
      ShowQuestion(QString(), error, QString(), dbYes, 0, 0, dtError, {}, {}, HandleOfWindow(this));
      return;
    }
    accept();
    // The package manager replaces the program: the pass ends.
    QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
  });

  StartDetached = [](const QString& program, const QStringList& arguments) -> QString {
    return QProcess::startDetached(program, arguments)
               ? QString()
               : QStringLiteral("\"%1\" cannot be started.").arg(program);
  };

  timer_ = new QTimer(this);
  timer_->setInterval(1000);
  connect(timer_, &QTimer::timeout, this, &TfrmUpdate::TimerTick);
  timer_->start();
}

TfrmUpdate::~TfrmUpdate() = default;

int TfrmUpdate::PanelIndex() const { return panels_->currentIndex(); }

void TfrmUpdate::ShowPanel(int index) { panels_->setCurrentIndex(index); }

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
      if (engine.ProgramSite.isEmpty()) {
        engine.Err = QStringLiteral(
            "No update service is set: the address goes into the network settings "
            "(updateServiceAddress).");
        Finish(engine.Err, dtError);
        return;
      }
      engine.CheckUpdate();
      timer_->setInterval(kRunningInterval);
      return;
    case usChecking:
      return;
    case usDownloading:
      if (const qint64 length = engine.FileLength.load(); length != 0)
        progress_->setValue(static_cast<int>(qRound64(engine.FilePos.load() * 100.0 / length)));
      return;
    case usChecked:
    case usDownloaded:
      break;
  }
  const bool downloaded = engine.UpdateState() == usDownloaded;
  ShowPanel(pnlChecking);
  timer_->setInterval(engine.Err.isEmpty() ? kAfterJobInterval : kAfterErrorInterval);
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
    timer_->stop();
    return;
  }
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
  timer_->setInterval(kRunningInterval);
  AddToLog(QStringLiteral("Program update download started..."));
  progress_->setValue(0);
  ShowPanel(pnlDownload);
  engine.DownloadUpdate();
}

QString TfrmUpdate::Install() {
  TUpdate& engine = *engine_;
  // Checked again right before it runs: only a package whose signature verifies is installed.
  if (!engine.IsUpdateFileAlreadyExists())
    return QStringLiteral(
        "The downloaded update is missing or its signature does not verify; "
        "it is not installed.");
  const QString aptGet = QStandardPaths::findExecutable(QStringLiteral("apt-get"));
  if (aptGet.isEmpty()) return QStringLiteral("The package manager (apt-get) is not installed.");
  const TElevatedCommand command = ElevatedToolCommand(
      aptGet,
      {QStringLiteral("install"), QStringLiteral("--yes"), QStringLiteral("--reinstall"),
       engine.UpdateFile()},
      ::geteuid() == 0, [](const QString& name) { return QStandardPaths::findExecutable(name); });
  if (command.program.isEmpty()) return command.error;
  AddToLog(QStringLiteral("Run update setup file '") + engine.UpdateFile() +
           QStringLiteral("'. Parameters='") + command.arguments.join(u' ') + u'\'');
  return StartDetached(command.program, command.arguments);
}

void InstallUpdateWindow() {
  TShellContext context = ShellContext();
  context.UpdateWindowExecute = [] { TfrmUpdate::Execute(); };
  InstallShellContext(context);
  TAppContext app = AppContext();
  app.RunUpdateWindow = [] { TfrmUpdate::Execute(); };
  InstallAppContext(app);
}

}  // namespace kp
