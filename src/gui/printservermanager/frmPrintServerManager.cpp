/*
 * Shows the triggers of a running print server with their states, edits a configuration for it and
 * reads its log. A monitor reports through two callbacks: ConnectionChecked decides which panels
 * are visible and loads the server's configuration when the server becomes reachable, and
 * StatesFetched refreshes the state lines. Two trigger lists must be kept apart: triggerStateList_
 * holds what the server reports, while printServerParams_ is the local edit, which UploadConfig
 * sends. Code that fills controls from data holds a TControlEventsPause, because the same controls
 * store every change at once. The monitor starts with the first showing of the window, not with
 * its construction.
 */
#include "gui/printservermanager/frmPrintServerManager.h"

#include "gui/printservermanager/EncodingBox.h"
#include "gui/printservermanager/LineWheelScroll.h"
#include "gui/printservermanager/LogPeriodFilter.h"
#include "gui/printservermanager/PathChoice.h"
#include "gui/printservermanager/TriggerActionsPage.h"

#include "foundation/Conversions.h"
#include "foundation/Exceptions.h"
#include "foundation/LangConst.h"
#include "foundation/LogSaver.h"
#include "foundation/ProgramCriticalSection.h"
#include "foundation/UserInteraction.h"
#include "gui/importsettings/pages/PageWidgets.h"
#include "gui/shell/ProgramForms.h"
#include "gui/shell/ShellContext.h"
#include "gui/shell/WindowRoutines.h"
#include "model/ModelContext.h"
#include "model/data/FieldTypes.h"
#include "model/settings/AppSettings.h"
#include "model/settings/DataLocations.h"
#include "model/users/AccessRights.h"
#include "model/users/User.h"
#include "printserver/config/PrintServerTriggerKinds.h"
#include "printserver/service/PrintServerControl.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace kp {

namespace {

// FillLog and ClearServerLog return this marker when there is no server to ask. It is not a
// message for the user: both return it before anything is logged.
constexpr char kServiceIsNoRunning[] = "<ServiceIsNoRunning>";

// The print data source entries of both trigger kinds and their stored kinds.
struct TSourceEntry {
  const char* caption;
  TPrintDataSource source;
};
// Both print data source boxes are filled from this table in its order, so a row number here is
// also a combo box index: pdsImport is entry 1. SourceEntry and EntrySource translate between the
// two, which lets rows be reordered without touching the stored kinds.
constexpr TSourceEntry kSourceEntries[] = {
    {"JSON file(s) with ready-to-use data", pdsReady},
    {"Label's import settings", pdsImport},
    {"Shared import settings", pdsImportLocation},
    {"Loftware/NiceLabel-compatible XML print job", pdsLoftwareXml},
};

// A kind without a row in the table is shown as entry 0.
int SourceEntry(TPrintDataSource source) {
  for (int i = 0; i < int(std::size(kSourceEntries)); ++i)
    if (kSourceEntries[i].source == source) return i;
  return 0;
}

// A combo box without a selection reports -1, which falls outside the table and yields pdsReady.
TPrintDataSource EntrySource(int entry) {
  return entry >= 0 && entry < int(std::size(kSourceEntries)) ? kSourceEntries[entry].source
                                                              : pdsReady;
}

// A text beside a running activity indicator.
QWidget* NewBusyPanel(const QString& text, const char* name) {
  // The panel has no parent yet; the layout that the caller adds it to gives it one, and with it
  // an owner.
  auto* panel = new QWidget;
  panel->setObjectName(QString::fromLatin1(name));
  auto* row = new QHBoxLayout(panel);
  row->setContentsMargins(0, 0, 0, 0);
  row->addWidget(new QLabel(text));
  auto* indicator = new QProgressBar;
  indicator->setRange(0, 0);  // runs without an end
  indicator->setTextVisible(false);
  indicator->setMaximumSize(160, 14);
  row->addWidget(indicator);
  row->addStretch(1);
  return panel;
}

QSpinBox* MakeSpin(int maximum) {
  auto* spin = new QSpinBox;
  // The range has to be set before any value: a fresh QSpinBox ends at 99 and would cut a port
  // such as 42104 down to 99.
  spin->setRange(0, maximum);
  return spin;
}

}  // namespace

// One line of the State page.
struct TfrmPrintServerManager::TStateLine {
  // The labels and buttons below are children of this widget through its layout. Deleting it
  // deletes them too, so the struct must go together with it.
  QWidget* row = nullptr;
  QLabel* lblName = nullptr;
  QLabel* lblState = nullptr;
  QLabel* lblInfo = nullptr;
  QPushButton* btnStartStop = nullptr;
  QPushButton* btnClearStat = nullptr;
  QPushButton* btnActions = nullptr;
};

// Fills of controls from data run inside one; the handlers then ignore the change.
struct TfrmPrintServerManager::TControlEventsPause {
  // A counter rather than a flag, since pauses nest: FirstActivation holds one while
  // RebuildTriggerTabs and ShowTriggerProperties add theirs. The count goes 1, 2, 1, and the
  // handlers stay quiet until the outermost pause ends.
  explicit TControlEventsPause(TfrmPrintServerManager& window) : window_(window) {
    ++window_.controlEventsPaused_;
  }
  ~TControlEventsPause() { --window_.controlEventsPaused_; }
  TfrmPrintServerManager& window_;
};

// The settings may be missing; the port then falls back to 42104 and the machine key file name
// stays empty.
std::unique_ptr<TPrintServerClient> TfrmPrintServerManager::MakeClient() {
  const TAppSettings* settings = ModelContext().Settings;
  return std::make_unique<TPrintServerClient>(
      settings ? settings->PrintServerPort : 42104, TPrintServerControl::ControlTokenFileName(),
      IncludeTrailingDelimiter(Folders().LocalUserSettings) +
          QStringLiteral("printserver_control_token"),
      settings ? settings->GetMachineKeyFileName() : QString());
}

// There is one window per program: a registered one is returned as it is, otherwise a new one is
// made and registered. A refused user gets null and the reason in error. The window is not shown
// here; its work begins in showEvent, when the caller shows it.
TfrmPrintServerManager* TfrmPrintServerManager::Execute(QString& error) {
  error.clear();
  const TUser* user = CurrentUser();
  if (!user || !user->HasRole(urAllRights)) {
    TResult result;
    ReportInsufficientRights(false, result);
    error = result.ErrS;
    return nullptr;
  }
  auto* window = dynamic_cast<TfrmPrintServerManager*>(ProgramForm(pfPrintServerManager));
  if (!window) {
    window = new TfrmPrintServerManager(MakeClient());
    SetProgramForm(pfPrintServerManager, window);
  }
  return window;
}

TfrmPrintServerManager::TfrmPrintServerManager(std::unique_ptr<TPrintServerClient> client,
                                               QWidget* parent)
    : QWidget(parent), client_(std::move(client)) {
  setObjectName(QStringLiteral("frmPrintServerManager"));
  setWindowTitle(QStringLiteral("Print server manager"));
  // The monitor works on *client_, so the client has to be in place first. The callbacks capture
  // this and touch widgets that are built further down, which holds because monitoring starts only
  // in FirstActivation.
  monitor_ = std::make_unique<TPrintServerMonitor>(
      *client_, this,
      [this](bool running, const QString& error, bool refused) {
        ConnectionChecked(running, error, refused);
      },
      [this](std::shared_ptr<TPrintServerParams> states, qint64 tick) {
        StatesFetched(std::move(states), tick);
      });

  auto* root = new QVBoxLayout(this);
  pnlConnectionCheck_ =
      NewBusyPanel(QStringLiteral("Connecting to the print server..."), "pnlConnectionCheck");
  pnlConnectionCheck_->hide();
  root->addWidget(pnlConnectionCheck_);
  lblWarning_ = new QLabel(LangConst("cMsg531"));
  lblWarning_->setObjectName(QStringLiteral("lblWarning"));
  lblWarning_->setWordWrap(true);
  lblWarning_->setStyleSheet(QStringLiteral("QLabel { background: #fff6c8; padding: 8px; }"));
  lblWarning_->hide();
  root->addWidget(lblWarning_);
  lblConnectionError_ = new QLabel;
  lblConnectionError_->setObjectName(QStringLiteral("lblConnectionError"));
  lblConnectionError_->setWordWrap(true);
  lblConnectionError_->setStyleSheet(QStringLiteral("QLabel { color: #c00000; }"));
  lblConnectionError_->hide();
  root->addWidget(lblConnectionError_);

  // A server of another user answers only to its token, which this user enters.
  pnlToken_ = new QWidget;
  pnlToken_->setObjectName(QStringLiteral("pnlToken"));
  auto* tokenRow = new QHBoxLayout(pnlToken_);
  tokenRow->setContentsMargins(0, 0, 0, 0);
  tokenRow->addWidget(new QLabel(QStringLiteral("Control token of the print server:")));
  edToken_ = new QLineEdit;
  edToken_->setObjectName(QStringLiteral("edToken"));
  edToken_->setEchoMode(QLineEdit::Password);
  edToken_->setToolTip(
      QStringLiteral("The text of printserver_control.token in the print "
                     "server's data folder"));
  tokenRow->addWidget(edToken_, 1);
  auto* btnToken = new QPushButton(QStringLiteral("Use token"));
  btnToken->setObjectName(QStringLiteral("btnUseToken"));
  tokenRow->addWidget(btnToken);
  connect(btnToken, &QPushButton::clicked, this, [this] { UseEnteredToken(); });
  connect(edToken_, &QLineEdit::returnPressed, this, [this] { UseEnteredToken(); });
  pnlToken_->hide();
  root->addWidget(pnlToken_);

  pcMain_ = new QTabWidget;
  pcMain_->setObjectName(QStringLiteral("pcMain"));
  auto* statePage = new QWidget;
  auto* configPage = new QWidget;
  auto* logPage = new QWidget;
  BuildStatePage(statePage);
  BuildConfigPage(configPage);
  BuildLogPage(logPage);
  pcMain_->addTab(statePage, QStringLiteral("State"));
  pcMain_->addTab(configPage, QStringLiteral("Configuration"));
  pcMain_->addTab(logPage, QStringLiteral("Log"));
  // The pages stay hidden until UpdateServiceStateView finds the server running.
  pcMain_->hide();
  root->addWidget(pcMain_, 1);
  // Takes the room of the hidden pages, so that the warning and the token stay at the top.
  root->addStretch(0);
  // The log is read anew each time its page is opened. Index 2 follows from the order of the
  // addTab calls above, and ShowActionsMenu uses the same number, so a page inserted before the
  // log changes both places.
  connect(pcMain_, &QTabWidget::currentChanged, this, [this](int index) {
    if (index == 2) FillLog();
  });

  // Gives the server two seconds before its absence is reported. If no check has ended by then,
  // the timer replaces the busy panel with the warning. If the server has already answered, the
  // panel is hidden and the server counts as running, so the firing changes nothing on view.
  warningTimer_ = new QTimer(this);
  warningTimer_->setSingleShot(true);
  warningTimer_->setInterval(2000);
  connect(warningTimer_, &QTimer::timeout, this, [this] {
    warningTimerFired_ = true;
    pnlConnectionCheck_->hide();
    UpdateServiceStateView();
  });
  logTimer_ = new QTimer(this);
  logTimer_->setSingleShot(true);
  logTimer_->setInterval(100);
  connect(logTimer_, &QTimer::timeout, this, [this] { FillLog(); });
}

// The monitor's callbacks use this window, so it is stopped while all the members still exist.
TfrmPrintServerManager::~TfrmPrintServerManager() { monitor_->Stop(); }

void TfrmPrintServerManager::showEvent(QShowEvent* event) {
  // Show events come again whenever the window is reopened; FirstActivation itself makes sure that
  // its work is done once.
  QWidget::showEvent(event);
  FirstActivation();
}

void TfrmPrintServerManager::FirstActivation() {
  if (!firstActivate_) return;
  firstActivate_ = false;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  pnlConnectionCheck_->show();
  updatingStatTriggerIndex_ = -1;
  monitor_->Start();
  // Held to the end of the method, so that filling the tabs and controls neither stores anything
  // nor marks the configuration as modified.
  const TControlEventsPause pause(*this);
  // A configuration saved on this machine is preferred as the starting edit, and the server is
  // asked only without one. Either is provisional: when a check finds the server running after it
  // was not, ConnectionChecked loads the server's configuration over it.
  const QString preconfig =
      IncludeTrailingDelimiter(Folders().Data) + QStringLiteral("printserver_preconfig.json");
  if (QFile::exists(preconfig)) {
    printServerParams_.Load(preconfig);
  } else {
    QString answer;
    // A failed request is passed over without a message, since the monitor reports the state of
    // the connection anyway. The tabs are then built from the parameters as they are.
    if (client_->SendServiceRequest(QStringLiteral("/config"), QByteArray(), 200, QString(), answer)
            .isEmpty())
      printServerParams_.Load(QString(), answer);
  }
  RebuildTriggerTabs(0);
  ScrollSettingsToTop();
  setMinimumSize(0, 0);
  UpdateServiceStateView();
  warningTimer_->start();
  QApplication::restoreOverrideCursor();
}

// ---- State page -------------------------------------------------------------------------------

void TfrmPrintServerManager::BuildStatePage(QWidget* page) {
  auto* layout = new QVBoxLayout(page);
  // Stays on view until the first states arrive; StatesFetched hides it.
  pnlStateBusy_ = NewBusyPanel(LangConst("cMsg694"), "pnlStateBusy");
  layout->addWidget(pnlStateBusy_);
  auto* scroll = new QScrollArea;
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  stateList_ = new QWidget;
  stateList_->setObjectName(QStringLiteral("lstTriggerStates"));
  stateLayout_ = new QVBoxLayout(stateList_);
  // The stretch stays behind the lines and pushes them to the top. UpdateStateLines inserts at the
  // line's number: with two lines the stretch is item 2, and a third line inserted at 2 moves it
  // to 3.
  stateLayout_->addStretch(1);
  scroll->setWidget(stateList_);
  layout->addWidget(scroll, 1);
}

void TfrmPrintServerManager::ConnectionChecked(bool running, const QString& error,
                                               bool tokenRefused) {
  // The old value is kept because only the change from not running to running loads the
  // configuration. Loading on every successful check would wipe out the user's edits again and
  // again.
  const bool wasRunning = serviceIsRunning_;
  serviceIsRunning_ = running;
  checked_ = true;
  tokenRefused_ = tokenRefused;
  // After a failed check the panel is left to the two-second timer, which hides it in any case.
  if (running) pnlConnectionCheck_->hide();
  // Has to be set before UpdateServiceStateView, which shows the label only if it has a text.
  lblConnectionError_->setText(error);
  // Whenever the server becomes reachable, its configuration replaces the edited one.
  if (running && !wasRunning) LoadConfigFromServer();
  UpdateServiceStateView();
}

void TfrmPrintServerManager::UpdateServiceStateView() {
  // Nothing is reported before either the first check has ended or the two seconds have passed, so
  // the warning does not flash up while the window is opening.
  const bool warn = !serviceIsRunning_ && (warningTimerFired_ || checked_);
  // A refused token means that a server did answer, so the general warning gives way to the token
  // panel.
  lblWarning_->setVisible(warn && !tokenRefused_);
  lblConnectionError_->setVisible(warn && !lblConnectionError_->text().isEmpty());
  // The token can also be entered without a refusal when the client did not get it from the
  // server's file. The panel still waits for warn, as the other messages do.
  pnlToken_->setVisible(!serviceIsRunning_ && (tokenRefused_ || !client_->TokenFromServerFile()) &&
                        warn);
  pcMain_->setVisible(serviceIsRunning_);
}

// The field is emptied whether or not the token could be saved, so the text does not stay in the
// window. The check is requested in both cases, and its result comes back through
// ConnectionChecked.
void TfrmPrintServerManager::UseEnteredToken() {
  const QString error = client_->SetEnteredToken(edToken_->text());
  if (!error.isEmpty()) AddToLog(QStringLiteral("Save control token. Error: ") + error, lmtError);
  edToken_->clear();
  monitor_->RequestConnectionCheck();
}

void TfrmPrintServerManager::StatesFetched(std::shared_ptr<TPrintServerParams> states,
                                           qint64 startTickMs) {
  // The new states are taken over even while a command is pending; only the redrawing waits. For
  // that time the list and the lines can differ in number, which DrawStateLine allows for.
  triggerStateList_.AssignUnderLock(*states);
  pnlStateBusy_->hide();
  // A negative index means that no command is pending. Otherwise the lines stay grey and locked
  // until a late enough fetch: with a command answered at tick 5000, a fetch begun at 4900 is
  // passed over, and one begun at 5100 unlocks the list.
  if (updatingStatTriggerIndex_ < 0) {
    UpdateStateLines();
  } else if (updatingStatMinTickCount_ < startTickMs) {
    // Only a fetch that started after the command was answered shows its effect.
    updatingStatTriggerIndex_ = -1;
    stateList_->setEnabled(true);
    UpdateStateLines();
  }
  FillTriggerFilter();
}

void TfrmPrintServerManager::UpdateStateLines() {
  const int count = int(triggerStateList_.Triggers.size());
  while (int(stateLines_.size()) > count) {
    // Deleting the row also takes it out of the layout and destroys its labels and buttons; the
    // pointers to them go with the pop_back that follows.
    delete stateLines_.back()->row;
    stateLines_.pop_back();
  }
  while (int(stateLines_.size()) < count) {
    const int line = int(stateLines_.size());
    auto stateLine = std::make_unique<TStateLine>();
    stateLine->row = new QFrame;
    static_cast<QFrame*>(stateLine->row)->setFrameShape(QFrame::StyledPanel);
    stateLine->row->setObjectName(QStringLiteral("stateLine%1").arg(line));
    // Without this the background colour that DrawStateLine puts into the palette would not be
    // painted.
    stateLine->row->setAutoFillBackground(true);
    auto* grid = new QGridLayout(stateLine->row);
    stateLine->lblName = new QLabel;
    QFont bold = stateLine->lblName->font();
    bold.setBold(true);
    stateLine->lblName->setFont(bold);
    stateLine->lblState = new QLabel;
    stateLine->lblInfo = new QLabel;
    stateLine->btnStartStop = new QPushButton;
    stateLine->btnStartStop->setObjectName(QStringLiteral("btnStartStop"));
    stateLine->btnClearStat = new QPushButton(LangConst("cPrintServerTrigger_ClearStat"));
    stateLine->btnClearStat->setObjectName(QStringLiteral("btnClearStat"));
    stateLine->btnActions = new QPushButton(QStringLiteral("Actions"));
    stateLine->btnActions->setObjectName(QStringLiteral("btnActions"));
    grid->addWidget(stateLine->lblName, 0, 0);
    grid->addWidget(stateLine->lblState, 0, 1);
    // The information runs under the name and the state, and each button spans both rows beside
    // them.
    grid->addWidget(stateLine->lblInfo, 1, 0, 1, 2);
    grid->setColumnStretch(1, 1);
    grid->addWidget(stateLine->btnStartStop, 0, 2, 2, 1);
    grid->addWidget(stateLine->btnClearStat, 0, 3, 2, 1);
    grid->addWidget(stateLine->btnActions, 0, 4, 2, 1);
    connect(stateLine->btnStartStop, &QPushButton::clicked, this,
            [this, line] { StateLineCommand(line, true); });
    connect(stateLine->btnClearStat, &QPushButton::clicked, this,
            [this, line] { StateLineCommand(line, false); });
    connect(stateLine->btnActions, &QPushButton::clicked, this,
            [this, line] { ShowActionsMenu(line); });
    stateLayout_->insertWidget(line, stateLine->row);
    stateLine->row->show();
    stateLines_.push_back(std::move(stateLine));
  }
  for (int line = 0; line < count; ++line) DrawStateLine(line);
}

void TfrmPrintServerManager::DrawStateLine(int line) {
  if (line < 0 || line >= int(stateLines_.size()) || line >= int(triggerStateList_.Triggers.size()))
    return;
  const TStateLine& view = *stateLines_[size_t(line)];
  const TPrintServerTrigger& trigger = *triggerStateList_.Triggers[size_t(line)];
  QPalette palette = view.row->palette();
  // Grey marks the line whose command is still waiting for fresh states; the other lines take the
  // application's own colour, which also clears an earlier mark.
  palette.setColor(QPalette::Window, line == updatingStatTriggerIndex_
                                         ? QColor(Qt::lightGray)
                                         : QApplication::palette().color(QPalette::Window));
  view.row->setPalette(palette);
  view.lblName->setText(trigger.Name);
  QString state =
      LangConst(trigger.Working ? "cPrintServerTrigger_Working" : "cPrintServerTrigger_Stopped");
  view.btnStartStop->setText(
      LangConst(trigger.Working ? "cPrintServerTrigger_Stop" : "cPrintServerTrigger_Start"));
  view.btnStartStop->setIcon(QApplication::style()->standardIcon(
      trigger.Working ? QStyle::SP_MediaStop : QStyle::SP_MediaPlay));
  // The kind is told by the object's class. A web service adds its port to the state, the two file
  // kinds their path; a trigger of another class shows the bare state.
  if (const auto* api = dynamic_cast<const TPrintServerTrigger_APIServer*>(&trigger))
    state += QStringLiteral(", ") + LangConst("cPrintServerTrigger_APIServer_Port") +
             QStringLiteral(": ") + QString::number(api->Port);
  else if (const auto* file = dynamic_cast<const TPrintServerTrigger_File*>(&trigger))
    state += QStringLiteral(", ") + LangConst("cPrintServerTrigger_File_Path") +
             QStringLiteral(": ") + file->Path;
  else if (const auto* data = dynamic_cast<const TPrintServerTrigger_DataChange*>(&trigger))
    state += QStringLiteral(", ") + LangConst("cPrintServerTrigger_File_Path") +
             QStringLiteral(": ") + data->Path;
  view.lblState->setText(state);
  // Sized to their texts, which change with the state.
  for (QWidget* sized :
       {static_cast<QWidget*>(view.lblName), static_cast<QWidget*>(view.btnStartStop),
        static_cast<QWidget*>(view.btnClearStat)})
    sized->setMinimumWidth(sized->sizeHint().width());
  // The line takes the new widths at once, not only on the next layout pass.
  view.row->layout()->activate();
  // A working trigger counts as usable even with an error text. A stopped one with an error cannot
  // be started, so its button is disabled, the clear button disappears and the error takes the
  // place of the counters.
  const bool usable = trigger.Working || trigger.ConfigurationError.isEmpty();
  view.btnClearStat->setVisible(usable);
  view.btnStartStop->setEnabled(usable);
  if (usable) {
    // A time of 0 stands for no event so far and is shown as dashes instead of a date.
    const QString last = trigger.LastEventDateTime == 0
                             ? QStringLiteral("---")
                             : FormatDateTimeText(false, false, true, trigger.LastEventDateTime);
    // The same label may have shown an error at the last drawing, so its red colour has to be
    // taken off.
    view.lblInfo->setStyleSheet(QString());
    view.lblInfo->setText(LangConst("cPrintServerTrigger_State_Proccessed") + QStringLiteral(": ") +
                          QString::number(trigger.EventCount) + QStringLiteral("    ") +
                          LangConst("cPrintServerTrigger_State_Errors") + QStringLiteral(": ") +
                          QString::number(trigger.ErrorCount) + QStringLiteral("    ") +
                          LangConst("cPrintServerTrigger_State_LastEventDateTime") +
                          QStringLiteral(": ") + last);
  } else {
    view.lblInfo->setStyleSheet(QStringLiteral("QLabel { color: #d00000; }"));
    view.lblInfo->setText(LangConst("cPrintServerTrigger_ConfigurationError") +
                          QStringLiteral(": ") + trigger.ConfigurationError);
  }
}

QStringList TfrmPrintServerManager::StateLineTexts(int line) const {
  // Called with a line that does not exist, it gives an empty list; otherwise there are three
  // texts, in the order name, state, information.
  if (line < 0 || line >= int(stateLines_.size())) return {};
  const TStateLine& view = *stateLines_[size_t(line)];
  return {view.lblName->text(), view.lblState->text(), view.lblInfo->text()};
}

void TfrmPrintServerManager::StateLineCommand(int line, bool startStop) {
  // The buttons pass a line number fixed at their creation, and the list of states may have become
  // shorter since then.
  if (line < 0 || line >= int(triggerStateList_.Triggers.size())) return;
  const TPrintServerTrigger& trigger = *triggerStateList_.Triggers[size_t(line)];
  // The direction is fixed here, before events are processed below, because states delivered
  // meanwhile could replace the object behind the reference. The later steps use only line and
  // start.
  const bool start = !trigger.Working;
  if (startStop && !trigger.Working && !trigger.ConfigurationError.isEmpty()) return;
  updatingStatTriggerIndex_ = line;
  // A provisional bound ten seconds ahead, so that no fetch begun during the command unlocks the
  // list. For a click at tick 50000 it is 60000, and a fetch from 50200 is passed over. When the
  // answer comes at 50700, the bound drops to 50700.
  updatingStatMinTickCount_ = MonitorTickMs() + 10000;
  DrawStateLine(line);
  stateList_->setEnabled(false);
  // The request below blocks the window, so the grey line and the disabled list are painted first.
  // User input is held back, or a second click could start another command in the middle of this
  // one.
  QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  if (startStop)
    StartStopTrigger(line, start);
  else
    ClearTriggerStat(line);
  // Set on failure as well, so the next fetch unlocks the list whatever became of the command.
  updatingStatMinTickCount_ = MonitorTickMs();
  // Asks for states right away instead of leaving the list locked until the monitor's next turn.
  monitor_->RequestStateFetch();
}

QString TfrmPrintServerManager::StartStopTrigger(int line, bool start) {
  const QString error = client_->SendServiceCommand(
      (start ? QStringLiteral("/triggers/start/") : QStringLiteral("/triggers/stop/")) +
      QString::number(line));
  if (!error.isEmpty())
    AddToLog(QStringLiteral("Start/stop trigger. IsStart:%1::Error: ").arg(start ? 1 : 0) + error,
             lmtError);
  return error;
}

QString TfrmPrintServerManager::ClearTriggerStat(int line) {
  // Also goes by the position in the reported list. The counters on view change only with the
  // states fetched afterwards.
  const QString error =
      client_->SendServiceCommand(QStringLiteral("/triggers/clearStat/") + QString::number(line));
  if (!error.isEmpty()) AddToLog(QStringLiteral("Clear trigger stat. Error: ") + error, lmtError);
  return error;
}

void TfrmPrintServerManager::ShowActionsMenu(int line) {
  if (line < 0 || line >= int(triggerStateList_.Triggers.size())) return;
  const TPrintServerTrigger& trigger = *triggerStateList_.Triggers[size_t(line)];
  QMenu menu(this);
  // The link is offered only while the trigger works, since nothing listens on its port otherwise.
  // It is built now and captured by value, because new states may arrive while the menu is open.
  if (const auto* api = dynamic_cast<const TPrintServerTrigger_APIServer*>(&trigger);
      api && api->Working) {
    const QString link = QStringLiteral("http://localhost:%1/api/v2/docs").arg(api->Port);
    menu.addAction(QStringLiteral("REST API server testing and documentation"), this,
                   [this, link] { OpenLink(HandleOfWindow(this), link); });
  }
  // Copied for the same reason: the menu action must not reach into a trigger that may have been
  // replaced by then.
  const QString name = trigger.Name;
  menu.addAction(QStringLiteral("Log"), this, [this, name] {
    {
      // The pause covers only the choice of the trigger. It has to end before RestartLogTimer,
      // which does nothing while events are paused. A name that is not in the box leaves the
      // filter as it was.
      const TControlEventsPause pause(*this);
      const int index = cbLogTrigger_->findText(name);
      if (index >= 0) cbLogTrigger_->setCurrentIndex(index);
    }
    pcMain_->setCurrentIndex(2);
    RestartLogTimer();
  });
  menu.exec(QCursor::pos());
}

// ---- Log page ---------------------------------------------------------------------------------

void TfrmPrintServerManager::BuildLogPage(QWidget* page) {
  auto* layout = new QHBoxLayout(page);
  auto* filters = new QWidget;
  filters->setMaximumWidth(260);
  auto* form = new QVBoxLayout(filters);
  form->setContentsMargins(0, 0, 0, 0);
  form->addWidget(new QLabel(QStringLiteral("Trigger:")));
  cbLogTrigger_ = new QComboBox;
  cbLogTrigger_->setObjectName(QStringLiteral("cbLogTrigger"));
  // Entry 0 stands for no restriction by trigger; FillLog sends a name only from entry 1 on.
  cbLogTrigger_->addItem(LangConst("cMsg533"));
  form->addWidget(cbLogTrigger_);
  form->addWidget(new QLabel(QStringLiteral("Event type:")));
  chbLogInfo_ = new QCheckBox(QStringLiteral("Information"));
  chbLogWarn_ = new QCheckBox(QStringLiteral("Warning"));
  chbLogError_ = new QCheckBox(QStringLiteral("Error"));
  chbLogInfo_->setObjectName(QStringLiteral("chbLogInfo"));
  chbLogWarn_->setObjectName(QStringLiteral("chbLogWarn"));
  chbLogError_->setObjectName(QStringLiteral("chbLogError"));
  for (QCheckBox* box : {chbLogInfo_, chbLogWarn_, chbLogError_}) {
    // Checked before connecting, because a toggle would reach RestartLogTimer, and the constructor
    // creates logTimer_ only after the pages are built.
    box->setChecked(true);
    form->addWidget(box);
    connect(box, &QCheckBox::toggled, this, [this] { RestartLogTimer(); });
  }
  period_ = new TLogPeriodFilter(QStringLiteral("cbLogPeriod"));
  period_->OnChange = [this] { RestartLogTimer(); };
  form->addWidget(period_);
  form->addWidget(new QLabel(QStringLiteral("Description:")));
  edLogDescr_ = new QLineEdit;
  edLogDescr_->setObjectName(QStringLiteral("edLogDescr"));
  form->addWidget(edLogDescr_);
  auto* btnRefresh = new QPushButton(QStringLiteral("Refresh"));
  btnRefresh->setObjectName(QStringLiteral("btnLogRefresh"));
  form->addWidget(btnRefresh);
  form->addStretch(1);
  auto* btnClear = new QPushButton(QStringLiteral("Clear log"));
  btnClear->setObjectName(QStringLiteral("btnClearLog"));
  form->addWidget(btnClear);
  layout->addWidget(filters);

  auto* right = new QVBoxLayout;
  edLogSearch_ = new QLineEdit;
  edLogSearch_->setObjectName(QStringLiteral("edLogSearch"));
  edLogSearch_->setPlaceholderText(QStringLiteral("Search"));
  edLogSearch_->setClearButtonEnabled(true);
  right->addWidget(edLogSearch_);
  lblLogLoading_ = new QLabel(LangConst("cMsg694"));
  lblLogLoading_->hide();
  right->addWidget(lblLogLoading_);
  gridLog_ = new QTableWidget(0, kLogColumnCount);
  gridLog_->setObjectName(QStringLiteral("gridLog"));
  gridLog_->setHorizontalHeaderLabels(
      {"Timestamp", "ActionId", "ElementName", "Description", "Priority", "Id"});
  gridLog_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  gridLog_->setSelectionBehavior(QAbstractItemView::SelectItems);
  gridLog_->setSortingEnabled(true);
  gridLog_->horizontalHeader()->setStretchLastSection(true);
  gridLog_->verticalHeader()->hide();
  gridLog_->setColumnWidth(0, 190);
  gridLog_->setColumnWidth(3, 360);
  right->addWidget(gridLog_, 1);
  layout->addLayout(right, 1);

  // Connected after the first entry was added: adding to an empty combo box selects that entry and
  // would signal a change too early.
  connect(cbLogTrigger_, &QComboBox::currentIndexChanged, this, [this] { RestartLogTimer(); });
  connect(btnRefresh, &QPushButton::clicked, this, [this] { FillLog(); });
  connect(btnClear, &QPushButton::clicked, this, [this] {
    if (ShowQuestion(QString(), LangConst("cMsg532"), QString(), dbYesCancel, 0, 2, dtAuto, {}, {},
                     HandleOfWindow(this)) == mrOk)
      ClearServerLog();
  });
  connect(edLogSearch_, &QLineEdit::textChanged, this, [this] { ApplySearch(); });
}

void TfrmPrintServerManager::RestartLogTimer() {
  // A change made by code does not count as a change of the filter. For the user's own changes
  // each call restarts the 100 ms, so several in a row cause one request.
  if (controlEventsPaused_) return;
  logTimer_->start();
}

// Runs after each fetch of states, so it compares first and leaves the box alone when the names
// are the same. Otherwise an open drop-down would be rebuilt under the user's hand.
void TfrmPrintServerManager::FillTriggerFilter() {
  QStringList names{LangConst("cMsg533")};
  for (const auto& trigger : triggerStateList_.Triggers) names << trigger->Name;
  QStringList shown;
  for (int i = 0; i < cbLogTrigger_->count(); ++i) shown << cbLogTrigger_->itemText(i);
  if (shown == names) return;
  const TControlEventsPause pause(*this);
  // The choice is kept by position, which survives a rename: entry 2 stays chosen while there are
  // at least three entries, else the box goes back to entry 0. The pause keeps the rebuilding from
  // reading the log again.
  const int chosen = cbLogTrigger_->currentIndex();
  cbLogTrigger_->clear();
  cbLogTrigger_->addItems(names);
  cbLogTrigger_->setCurrentIndex(chosen >= 0 && chosen < names.size() ? chosen : 0);
}

QString TfrmPrintServerManager::FillLog() {
  // A pending timed read would only repeat this one.
  logTimer_->stop();
  if (!serviceIsRunning_) return QString::fromLatin1(kServiceIsNoRunning);
  // With sorting on, the table would move a row as soon as its cell in the sorted column is set,
  // and the remaining cells would land in another row.
  gridLog_->setSortingEnabled(false);
  gridLog_->setRowCount(0);
  lblLogLoading_->show();
  // Lets the loading text appear before the request blocks the window. Without user input no click
  // can start a second fill inside this one.
  QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  period_->Compute();
  TServerLogFilter filter;
  if (cbLogTrigger_->currentIndex() > 0) filter.TriggerName = cbLogTrigger_->currentText();
  // Each box gives one bit: information 1, warning 2, error 4, so information and error together
  // make 5. Bit n thus belongs to priority n, the same numbers that colour the rows below.
  filter.Priorities =
      std::uint8_t((chbLogInfo_->isChecked() ? 1 : 0) | (chbLogWarn_->isChecked() ? 2 : 0) |
                   (chbLogError_->isChecked() ? 4 : 0));
  filter.BeginText = period_->BeginText();
  filter.EndText = period_->EndText();
  filter.Description = edLogDescr_->text();
  QString answer;
  QString error = client_->SendServiceRequest(QStringLiteral("/log"), QByteArray(), 200,
                                              TPrintServerClient::LogQuery(filter), answer);
  if (error.isEmpty()) {
    QJsonParseError parse{};
    // A failed request, broken JSON and JSON that is not an object all end in the same error text,
    // which is logged once below. The grid then stays empty, as its rows were removed at the
    // start.
    const QJsonDocument doc = QJsonDocument::fromJson(answer.toUtf8(), &parse);
    if (parse.error != QJsonParseError::NoError)
      error = parse.errorString();
    else if (!doc.isObject())
      error = QStringLiteral(
          "The log data is not in json format or with an encoding other than UTF-8.");
    else {
      // The keys are in the order of the grid's columns and of its header labels, and the loop
      // below indexes them up to kLogColumnCount. A new column needs all three changed together.
      static const char* const kKeys[] = {"Timestamp",   "ActionId", "ElementName",
                                          "Description", "Priority", "Id"};
      // An answer without a "Log" array gives an empty array and so an empty grid, not an error.
      for (const QJsonValue& value : doc.object().value(QStringLiteral("Log")).toArray()) {
        if (!value.isObject()) continue;
        const QJsonObject row = value.toObject();
        const int at = gridLog_->rowCount();
        gridLog_->insertRow(at);
        bool ok = false;
        // Going through a text accepts the priority both as the number 2 and as the string "2".
        // Anything else leaves ok false, and the row keeps the normal colour.
        const int priority =
            row.value(QStringLiteral("Priority")).toVariant().toString().toInt(&ok);
        const QColor colour = !ok             ? QColor()
                              : priority == 1 ? QColor(224, 96, 0)
                              : priority == 2 ? QColor(Qt::red)
                                              : QColor();
        for (int column = 0; column < kLogColumnCount; ++column) {
          auto* item =
              new QTableWidgetItem(row.value(QLatin1String(kKeys[column])).toVariant().toString());
          if (colour.isValid()) item->setForeground(colour);
          gridLog_->setItem(at, column, item);
        }
      }
    }
  }
  if (!error.isEmpty()) AddToLog(QStringLiteral("Read the log of the service. Error: ") + error);
  lblLogLoading_->hide();
  // Turning sorting on again also sorts the new rows at once by the column marked in the header.
  gridLog_->setSortingEnabled(true);
  // The first cell is chosen after the sorting, so that it is in the row that stands on top.
  if (gridLog_->rowCount() > 0) gridLog_->setCurrentCell(0, 0);
  // Rows are hidden by their number, not by their content, so the search is applied once the
  // sorted order is settled.
  if (!edLogSearch_->text().isEmpty()) ApplySearch();
  return error;
}

void TfrmPrintServerManager::ApplySearch() {
  // Works on the rows already loaded and asks the server nothing, unlike the description field,
  // which is part of the request. An empty text matches every row and so brings all of them back.
  const QString text = edLogSearch_->text().trimmed();
  for (int row = 0; row < gridLog_->rowCount(); ++row) {
    bool match = text.isEmpty();
    // The loop ends at the first column that matches, which is enough to keep the row.
    for (int column = 0; !match && column < kLogColumnCount; ++column)
      if (const QTableWidgetItem* item = gridLog_->item(row, column))
        match = item->text().contains(text, Qt::CaseInsensitive);
    gridLog_->setRowHidden(row, !match);
  }
}

QString TfrmPrintServerManager::ClearServerLog() {
  if (!serviceIsRunning_) return QString::fromLatin1(kServiceIsNoRunning);
  QString error = client_->SendServiceCommand(QStringLiteral("/log/clear"));
  // The second command is sent only if the clearing succeeded, so the error that is logged belongs
  // to the step that failed first.
  if (error.isEmpty()) error = client_->SendServiceCommand(QStringLiteral("/log/vacuum"));
  // After success the grid is filled again from the server rather than just emptied, and an error
  // of that reading becomes the result.
  if (error.isEmpty()) return FillLog();
  AddToLog(QStringLiteral("Clear the log of the service. Error: ") + error, lmtError);
  return error;
}

// ---- Configuration page -----------------------------------------------------------------------

void TfrmPrintServerManager::BuildConfigPage(QWidget* page) {
  auto* layout = new QVBoxLayout(page);
  auto* toolbar = new QHBoxLayout;
  btnSaveConfig_ = new QPushButton(QStringLiteral("Save configuration"));
  btnSaveConfig_->setObjectName(QStringLiteral("btnSaveConfig"));
  btnUploadConfig_ = new QPushButton(QStringLiteral("Upload configuration to Print server"));
  btnUploadConfig_->setObjectName(QStringLiteral("btnUploadConfig"));
  auto* btnConfigActions = new QPushButton(QStringLiteral("Actions"));
  btnConfigActions->setObjectName(QStringLiteral("btnConfigActions"));
  auto* menu = new QMenu(btnConfigActions);
  menu->addAction(QStringLiteral("Load configuration from Print server"), this,
                  [this] { LoadConfigFromServer(); });
  menu->addAction(QStringLiteral("Restore from save history..."), this,
                  [this] { RestoreConfigFromHistory(); });
  btnConfigActions->setMenu(menu);
  toolbar->addWidget(btnSaveConfig_);
  toolbar->addWidget(btnUploadConfig_);
  toolbar->addWidget(btnConfigActions);
  toolbar->addStretch(1);
  layout->addLayout(toolbar);
  lblUploadResult_ = new QLabel;
  lblUploadResult_->setObjectName(QStringLiteral("lblUploadResult"));
  lblUploadResult_->setWordWrap(true);
  lblUploadResult_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  lblUploadResult_->hide();
  layout->addWidget(lblUploadResult_);
  connect(btnSaveConfig_, &QPushButton::clicked, this, [this] { SaveConfig(); });
  connect(btnUploadConfig_, &QPushButton::clicked, this, [this] { UploadConfig(); });

  auto* tabsRow = new QHBoxLayout;
  tabTriggers_ = new QTabBar;
  tabTriggers_->setObjectName(QStringLiteral("tabTriggers"));
  tabTriggers_->setExpanding(false);
  tabsRow->addWidget(tabTriggers_, 1);
  auto* btnAddTrigger = new QPushButton(QStringLiteral("Add trigger"));
  btnAddTrigger->setObjectName(QStringLiteral("btnAddTrigger"));
  connect(btnAddTrigger, &QPushButton::clicked, this, [this] { AddTrigger(); });
  btnDeleteTrigger_ = new QPushButton(QStringLiteral("Delete trigger"));
  btnDeleteTrigger_->setObjectName(QStringLiteral("btnDeleteTrigger"));
  tabsRow->addWidget(btnAddTrigger);
  tabsRow->addWidget(btnDeleteTrigger_);
  layout->addLayout(tabsRow);
  connect(btnDeleteTrigger_, &QPushButton::clicked, this, [this] { DeleteTrigger(); });
  // RebuildTriggerTabs moves the selection many times under a pause and shows the final trigger
  // itself, so only a tab chosen by the user is handled here. The scrolling keeps the position
  // from the previous trigger from carrying over.
  connect(tabTriggers_, &QTabBar::currentChanged, this, [this] {
    if (controlEventsPaused_) return;
    ScrollSettingsToTop();
    ShowTriggerProperties();
  });

  // The selected trigger: its properties, with the settings box of its kind, and its actions.
  pnlTriggerProperties_ = new QTabWidget;
  pnlTriggerProperties_->setObjectName(QStringLiteral("pcTrigger"));
  auto* propsPage = new QWidget;
  auto* propsLayout = new QVBoxLayout(propsPage);
  auto* props = new QFormLayout;
  propsLayout->addLayout(props);
  lblTriggerType_ = new QLabel;
  lblTriggerType_->setObjectName(QStringLiteral("lblTriggerType"));
  props->addRow(lblTriggerType_);
  edTriggerName_ = new QLineEdit;
  edTriggerName_->setObjectName(QStringLiteral("edTriggerName"));
  props->addRow(QStringLiteral("Name:"), edTriggerName_);
  chbTriggerEnabled_ = new QCheckBox(QStringLiteral("Autostart"));
  chbTriggerEnabled_->setObjectName(QStringLiteral("chbTriggerEnabled"));
  chbLogInputData_ = new QCheckBox(QStringLiteral("Log input data"));
  props->addRow(chbTriggerEnabled_);
  props->addRow(chbLogInputData_);
  memoTriggerDescr_ = new QPlainTextEdit;
  memoTriggerDescr_->setMaximumHeight(60);
  props->addRow(QStringLiteral("Description:"), memoTriggerDescr_);

  // The boxes are added in the order web service, file, data change, and ShowTriggerProperties
  // picks them by the indexes 0, 1 and 2. The order of the settingsBox calls is therefore fixed.
  pcTriggerKind_ = new QStackedWidget;
  // Each kind's settings in a box of its own that the wheel scrolls line by line.
  const auto settingsBox = [this](const char* name) {
    auto* box = new QScrollArea;
    box->setObjectName(QString::fromLatin1(name));
    box->setWidgetResizable(true);
    auto* content = new QWidget;
    box->setWidget(content);
    pcTriggerKind_->addWidget(box);
    return new QFormLayout(content);
  };
  auto* api = settingsBox("sbAPIServer");
  sedAPIServerPort_ = MakeSpin(65535);
  sedAPIServerPort_->setObjectName(QStringLiteral("sedAPIServer_Port"));
  api->addRow(QStringLiteral("Port:"), sedAPIServerPort_);
  chbAPIServerLogRequests_ = new QCheckBox(QStringLiteral("Log API requests"));
  chbAPIServerRejectRequests_ =
      new QCheckBox(QStringLiteral("Reject requests with an empty or invalid API key"));
  api->addRow(chbAPIServerLogRequests_);
  api->addRow(chbAPIServerRejectRequests_);

  QStringList sources;
  for (const TSourceEntry& entry : kSourceEntries) sources << QString::fromLatin1(entry.caption);
  auto* file = settingsBox("sbFileTrigger");
  // The interval is in milliseconds, so the maximum is one day: 24 * 60 * 60 * 1000.
  sedFilePollingInterval_ = MakeSpin(86400000);
  sedFilePollingInterval_->setObjectName(QStringLiteral("sedFileTrigger_pollingInterval"));
  sedFileOpenRetryPeriod_ = MakeSpin(86400000);
  file->addRow(QStringLiteral("File change check interval (ms, 0 = automatic detection):"),
               sedFilePollingInterval_);
  file->addRow(QStringLiteral("File read retry interval (ms):"), sedFileOpenRetryPeriod_);
  edFilePath_ = new QLineEdit;
  edFilePath_->setObjectName(QStringLiteral("edFileTrigger_path"));
  auto* filePathRow = new QHBoxLayout;
  filePathRow->addWidget(edFilePath_, 1);
  auto* btnFileSelectFile = new QPushButton(QStringLiteral("Select a file"));
  btnFileSelectFile->setObjectName(QStringLiteral("btnFileTrigger_SelectFile"));
  auto* btnFileSelectFolder = new QPushButton(QStringLiteral("Select folder"));
  filePathRow->addWidget(btnFileSelectFile);
  filePathRow->addWidget(btnFileSelectFolder);
  file->addRow(
      new QLabel(QStringLiteral("Detect a specified file or files in the specified "
                                "folder:")));
  file->addRow(filePathRow);
  file->addRow(NewNote(QStringLiteral("You can use wildcard characters \"?\" and \"*\""), nullptr));
  // The data source box named here is created further down. The lambda reads the member at the
  // click, when it is set.
  connect(btnFileSelectFile, &QPushButton::clicked, this,
          [this] { SelectTriggerPath(edFilePath_, cbFilePrintDataSource_); });
  connect(btnFileSelectFolder, &QPushButton::clicked, this, [this] {
    QString chosen;
    if (UserInteraction().SelectFolder(QStringLiteral("Select folder"),
                                       QFileInfo(edFilePath_->text().trimmed()).path(),
                                       HandleOfWindow(this), chosen) == mrOk)
      edFilePath_->setText(chosen);
  });
  cboxFileEncoding_ = NewEncodingBox();
  file->addRow(QStringLiteral("File encoding:"), EncodingRow(cboxFileEncoding_));
  chbFileCheckFileSize_ = new QCheckBox(QStringLiteral("Check file size changes"));
  chbFileDeleteFile_ = new QCheckBox(QStringLiteral("Delete the trigger file"));
  chbFileDeleteFile_->setObjectName(QStringLiteral("chbFileTrigger_deleteFile"));
  chbFileEmptyFile_ = new QCheckBox(QStringLiteral("Clear file"));
  chbFileIgnoreEmpty_ = new QCheckBox(QStringLiteral("Ignore empty files"));
  for (QCheckBox* box :
       {chbFileCheckFileSize_, chbFileDeleteFile_, chbFileEmptyFile_, chbFileIgnoreEmpty_})
    file->addRow(box);
  cboxFileAccessType_ = new QComboBox;
  // The index is stored directly as a TFileAccessType and set from it, so the order of these
  // entries has to follow the values of that type.
  cboxFileAccessType_->addItems({"Exclusive", "Read only", "Read and write"});
  file->addRow(QStringLiteral("File access:"), cboxFileAccessType_);
  cbFilePrintDataSource_ = new QComboBox;
  cbFilePrintDataSource_->setObjectName(QStringLiteral("cbFileTrigger_printDataSource"));
  cbFilePrintDataSource_->addItems(sources);
  file->addRow(QStringLiteral("Print data source:"), cbFilePrintDataSource_);

  auto* data = settingsBox("sbDataChangeTrigger");
  // Counted in seconds, unlike the file trigger's interval: 86400 * 365 = 31536000 is a year and
  // still fits an int.
  sedDataChangePollingInterval_ = MakeSpin(86400 * 365);
  data->addRow(QStringLiteral("Data change check interval (sec):"), sedDataChangePollingInterval_);
  edDataChangePath_ = new QLineEdit;
  edDataChangePath_->setObjectName(QStringLiteral("edDataChangeTrigger_path"));
  auto* dataPathRow = new QHBoxLayout;
  dataPathRow->addWidget(edDataChangePath_, 1);
  auto* btnDataSelectFile = new QPushButton(QStringLiteral("Select a file"));
  btnDataSelectFile->setObjectName(QStringLiteral("btnDataChangeTrigger_SelectFile"));
  dataPathRow->addWidget(btnDataSelectFile);
  data->addRow(QStringLiteral("File:"), dataPathRow);
  connect(btnDataSelectFile, &QPushButton::clicked, this,
          [this] { SelectTriggerPath(edDataChangePath_, cbDataChangePrintDataSource_); });
  cboxDataChangeEncoding_ = NewEncodingBox();
  data->addRow(QStringLiteral("File encoding:"), EncodingRow(cboxDataChangeEncoding_));
  cbDataChangePrintDataSource_ = new QComboBox;
  cbDataChangePrintDataSource_->setObjectName(
      QStringLiteral("cbDataChangeTrigger_printDataSource"));
  cbDataChangePrintDataSource_->addItems(sources);
  data->addRow(QStringLiteral("Print data source:"), cbDataChangePrintDataSource_);
  cbFirstDataImportAction_ = new QComboBox;
  // As with the file access, the index is the stored TFirstDataImportAction value, so the order
  // matters.
  cbFirstDataImportAction_->addItems({"Print imported data", "Initialize comparison data"});
  data->addRow(QStringLiteral("First data import action:"), cbFirstDataImportAction_);
  // Runs when all the boxes are in the stack. The cast relies on settingsBox adding nothing but
  // scroll areas, and ScrollSettingsToTop relies on it too.
  for (int kind = 0; kind < pcTriggerKind_->count(); ++kind)
    InstallLineWheelScroll(static_cast<QScrollArea*>(pcTriggerKind_->widget(kind)));
  propsLayout->addWidget(pcTriggerKind_, 1);
  pnlTriggerProperties_->addTab(propsPage, QStringLiteral("Properties"));

  actionsPage_ = new TTriggerActionsPage;
  // The actions page changes the trigger object itself; what is left to do here is to switch the
  // save and upload buttons.
  actionsPage_->OnModified = [this] { SetConfigModified(true); };
  pnlTriggerProperties_->addTab(actionsPage_, QStringLiteral("Actions"));
  layout->addWidget(pnlTriggerProperties_, 1);

  // Every edit of a trigger control is stored at once.
  const auto store = [this] { StoreTriggerProperties(); };
  connect(edTriggerName_, &QLineEdit::textEdited, this, store);
  // The paths listen to textChanged because the select buttons put their result in with setText,
  // and that has to be stored as well. The name needs only textEdited, which reports typing but
  // not changes made by code.
  for (QLineEdit* edit : {edFilePath_, edDataChangePath_})
    connect(edit, &QLineEdit::textChanged, this, store);
  connect(memoTriggerDescr_, &QPlainTextEdit::textChanged, this, store);
  for (QCheckBox* box :
       {chbTriggerEnabled_, chbLogInputData_, chbAPIServerLogRequests_, chbAPIServerRejectRequests_,
        chbFileCheckFileSize_, chbFileDeleteFile_, chbFileEmptyFile_, chbFileIgnoreEmpty_})
    connect(box, &QCheckBox::toggled, this, store);
  for (QSpinBox* spin : {sedAPIServerPort_, sedFilePollingInterval_, sedFileOpenRetryPeriod_,
                         sedDataChangePollingInterval_})
    connect(spin, &QSpinBox::valueChanged, this, store);
  for (QComboBox* box : {cboxFileAccessType_, cbFilePrintDataSource_, cbDataChangePrintDataSource_,
                         cbFirstDataImportAction_})
    connect(box, &QComboBox::currentIndexChanged, this, store);
  // These boxes accept typed text that need not be in their list, so the text is followed and not
  // the index.
  for (QComboBox* box : {cboxFileEncoding_, cboxDataChangeEncoding_})
    connect(box, &QComboBox::currentTextChanged, this, store);
  SetConfigModified(false);
}

// The two buttons exclude each other: while there are changes only saving is possible, and the
// upload opens up again after it. What the upload button sends has therefore been through a save
// or was never changed.
void TfrmPrintServerManager::SetConfigModified(bool modified) {
  isConfigModified_ = modified;
  btnSaveConfig_->setEnabled(modified);
  btnUploadConfig_->setEnabled(!modified);
}

// A tab's position is the trigger's position in printServerParams_, so any change of that list has
// to be followed by RebuildTriggerTabs. The returned pointer is not owned and ends with the
// trigger's removal or a new load.
TPrintServerTrigger* TfrmPrintServerManager::GetCurrentTrigger() const {
  const int index = tabTriggers_->currentIndex();
  if (index < 0 || index >= int(printServerParams_.Triggers.size())) return nullptr;
  return printServerParams_.Triggers[size_t(index)].get();
}

// While the tabs are removed and added one by one the selection jumps about, and without the pause
// each jump would fill the controls for a tab that is about to change. ShowTriggerProperties runs
// once at the end instead. If select is out of range, the tab bar keeps the first tab, which it
// selects by itself.
void TfrmPrintServerManager::RebuildTriggerTabs(int select) {
  {
    const TControlEventsPause pause(*this);
    while (tabTriggers_->count() > 0) tabTriggers_->removeTab(0);
    for (const auto& trigger : printServerParams_.Triggers) tabTriggers_->addTab(trigger->Name);
    if (select >= 0 && select < tabTriggers_->count()) tabTriggers_->setCurrentIndex(select);
  }
  btnDeleteTrigger_->setEnabled(!printServerParams_.Triggers.empty());
  ShowTriggerProperties();
}

void TfrmPrintServerManager::ScrollSettingsToTop() {
  // Takes in the hidden boxes too, so that a trigger of another kind also opens at the top of its
  // settings.
  for (int kind = 0; kind < pcTriggerKind_->count(); ++kind)
    static_cast<QScrollArea*>(pcTriggerKind_->widget(kind))->verticalScrollBar()->setValue(0);
}

void TfrmPrintServerManager::ShowTriggerProperties() {
  TPrintServerTrigger* trigger = GetCurrentTrigger();
  pnlTriggerProperties_->setVisible(trigger != nullptr);
  // Called before the early return so that null gets through as well; otherwise the actions page
  // would hold on to a trigger that may have been deleted.
  actionsPage_->SetTrigger(trigger);
  if (!trigger) return;
  // Without the pause the first setter would already store all the controls: a change of the
  // autostart box would write the previous trigger's name, still in its field, into this trigger.
  const TControlEventsPause pause(*this);
  lblTriggerType_->setText(LangConst("cMsg534") + QStringLiteral(": ") +
                           TPrintServerTrigger::TypeToStr(trigger->TriggerType, true));
  chbTriggerEnabled_->setChecked(trigger->Enabled);
  chbLogInputData_->setChecked(trigger->LogInputData);
  edTriggerName_->setText(trigger->Name);
  memoTriggerDescr_->setPlainText(trigger->Description);
  // The object's class chooses both the values to read and the settings box to show, in the order
  // in which BuildConfigPage added the boxes.
  if (const auto* api = dynamic_cast<const TPrintServerTrigger_APIServer*>(trigger)) {
    sedAPIServerPort_->setValue(api->Port);
    chbAPIServerRejectRequests_->setChecked(api->RejectRequestsWithEmptyOrInvalidAPIKey);
    chbAPIServerLogRequests_->setChecked(api->LogRequests);
    pcTriggerKind_->setCurrentIndex(0);
  } else if (const auto* file = dynamic_cast<const TPrintServerTrigger_File*>(trigger)) {
    FillEncodingBox(cboxFileEncoding_);
    cbFilePrintDataSource_->setCurrentIndex(SourceEntry(file->PrintDataSource));
    edFilePath_->setText(file->Path);
    sedFilePollingInterval_->setValue(file->PollingInterval);
    sedFileOpenRetryPeriod_->setValue(file->OpenRetryPeriod);
    cboxFileEncoding_->setEditText(EncodingBoxText(file->Encoding));
    chbFileCheckFileSize_->setChecked(file->CheckFileSize);
    chbFileDeleteFile_->setChecked(file->DeleteFile);
    chbFileEmptyFile_->setChecked(file->EmptyFile);
    chbFileIgnoreEmpty_->setChecked(file->IgnoreEmpty);
    // A value beyond the known ones leaves the box empty. StoreTriggerProperties then skips the
    // field, so the unknown value is kept when something else is edited.
    cboxFileAccessType_->setCurrentIndex(file->AccessType <= fatOpenReadWrite ? file->AccessType
                                                                              : -1);
    pcTriggerKind_->setCurrentIndex(1);
  } else if (const auto* data = dynamic_cast<const TPrintServerTrigger_DataChange*>(trigger)) {
    FillEncodingBox(cboxDataChangeEncoding_);
    cbDataChangePrintDataSource_->setCurrentIndex(SourceEntry(data->PrintDataSource));
    edDataChangePath_->setText(data->Path);
    sedDataChangePollingInterval_->setValue(data->PollingInterval);
    cboxDataChangeEncoding_->setEditText(EncodingBoxText(data->Encoding));
    // An unknown value is treated as with the file access: no selection here, and nothing written
    // back.
    cbFirstDataImportAction_->setCurrentIndex(
        data->FirstDataImportAction <= fdiaInitialize ? data->FirstDataImportAction : -1);
    pcTriggerKind_->setCurrentIndex(2);
  }
}

void TfrmPrintServerManager::StoreTriggerProperties() {
  if (controlEventsPaused_) return;
  TPrintServerTrigger* trigger = GetCurrentTrigger();
  if (!trigger) return;
  // Every control is written back on any edit, so a copy from before tells whether something
  // really changed. The comparison is with the state just before this edit and not with the saved
  // file: switching a box on and off again still leaves the configuration modified.
  const std::unique_ptr<TPrintServerTrigger> before = trigger->Clone();
  trigger->Name = edTriggerName_->text();
  // The tab caption follows the name while it is being typed.
  tabTriggers_->setTabText(tabTriggers_->currentIndex(), trigger->Name);
  trigger->Enabled = chbTriggerEnabled_->isChecked();
  trigger->LogInputData = chbLogInputData_->isChecked();
  trigger->Description = memoTriggerDescr_->toPlainText();
  if (auto* api = dynamic_cast<TPrintServerTrigger_APIServer*>(trigger)) {
    api->Port = sedAPIServerPort_->value();
    api->LogRequests = chbAPIServerLogRequests_->isChecked();
    api->RejectRequestsWithEmptyOrInvalidAPIKey = chbAPIServerRejectRequests_->isChecked();
  } else if (auto* file = dynamic_cast<TPrintServerTrigger_File*>(trigger)) {
    // The combo box holds table positions, so the index goes through EntrySource instead of being
    // cast.
    file->PrintDataSource = EntrySource(cbFilePrintDataSource_->currentIndex());
    file->Path = edFilePath_->text();
    file->PollingInterval = sedFilePollingInterval_->value();
    file->OpenRetryPeriod = sedFileOpenRetryPeriod_->value();
    file->Encoding = StrToEncoding(cboxFileEncoding_->currentText());
    file->CheckFileSize = chbFileCheckFileSize_->isChecked();
    file->DeleteFile = chbFileDeleteFile_->isChecked();
    file->EmptyFile = chbFileEmptyFile_->isChecked();
    file->IgnoreEmpty = chbFileIgnoreEmpty_->isChecked();
    // An index of -1 means that the stored value has no entry in the box; it is left as it is.
    if (cboxFileAccessType_->currentIndex() >= 0)
      file->AccessType = TFileAccessType(cboxFileAccessType_->currentIndex());
  } else if (auto* data = dynamic_cast<TPrintServerTrigger_DataChange*>(trigger)) {
    data->PrintDataSource = EntrySource(cbDataChangePrintDataSource_->currentIndex());
    data->Path = edDataChangePath_->text();
    data->PollingInterval = sedDataChangePollingInterval_->value();
    data->Encoding = StrToEncoding(cboxDataChangeEncoding_->currentText());
    if (cbFirstDataImportAction_->currentIndex() >= 0)
      data->FirstDataImportAction =
          TFirstDataImportAction(cbFirstDataImportAction_->currentIndex());
  }
  if (trigger->IsDifferent(*before)) SetConfigModified(true);
}

void TfrmPrintServerManager::AddTrigger() {
  // The captions are made from this same array, so the chosen position leads straight back to the
  // kind: position 1 is pttFile. chosen starts at -1 and is tested again, in case OK comes without
  // a choice.
  const int kinds[] = {pttAPIServer, pttFile, pttDataChange};
  QStringList captions;
  for (int kind : kinds) captions << TPrintServerTrigger::TypeToStr(kind, true);
  int chosen = -1;
  if (ShowSelectQuestion(LangConst("cMsg182"), QString(), captions, chosen, dbYesCancel, 0, 0,
                         dtNoIcon, {}, {}, HandleOfWindow(this)) == mrOk &&
      chosen >= 0 && chosen < int(std::size(kinds)))
    AddTrigger(kinds[chosen]);
}

void TfrmPrintServerManager::AddTrigger(int type) {
  std::unique_ptr<TPrintServerTrigger> trigger = TPrintServerTrigger::CreateByType(type);
  // An unknown kind creates nothing, and the configuration stays unmodified.
  if (!trigger) return;
  trigger->Enabled = true;
  // The name is sought before the trigger joins the list, so it is compared only with the others.
  trigger->Name = printServerParams_.MakeUniqueTriggerName(type);
  {
    // The lock is held just for the change of the list; its block ends before the tabs and
    // controls are rebuilt.
    const TProgramLock lock(ProgramCriticalSection());
    printServerParams_.Triggers.push_back(std::move(trigger));
  }
  // The new trigger was added at the end, so the last tab is the one to select.
  RebuildTriggerTabs(int(printServerParams_.Triggers.size()) - 1);
  SetConfigModified(true);
}

void TfrmPrintServerManager::DeleteTrigger() {
  const TPrintServerTrigger* trigger = GetCurrentTrigger();
  if (!trigger) return;
  const QString question =
      LangConst("cMsg142").replace(QLatin1String("%s"), u'"' + trigger->Name + u'"');
  if (ShowQuestion(QString(), question, QString(), dbYesNo, 0, 0, dtAuto, {}, {},
                   HandleOfWindow(this)) != mrOk)
    return;
  {
    const TProgramLock lock(ProgramCriticalSection());
    // Destroys the trigger that the controls still show. The rebuild that follows hands the first
    // remaining trigger, or null, to the controls and the actions page.
    printServerParams_.Triggers.erase(printServerParams_.Triggers.begin() +
                                      tabTriggers_->currentIndex());
  }
  RebuildTriggerTabs(0);
  SetConfigModified(true);
}

QString TfrmPrintServerManager::LoadConfigFromServer() {
  QString answer;
  QString error =
      client_->SendServiceRequest(QStringLiteral("/config"), QByteArray(), 200, {}, answer);
  // When the request fails, the edited configuration has not been touched yet. The request and the
  // reading of its answer are logged under different texts, so the log tells which of them failed.
  if (!error.isEmpty()) {
    AddToLog(QStringLiteral("Load config from the service. Error: ") + error, lmtError);
    return error;
  }
  error = printServerParams_.Load(QStringLiteral("-"), answer);
  if (!error.isEmpty()) {
    AddToLog(QStringLiteral("Read config that was loaded from the service. Error: ") + error,
             lmtError);
    return error;
  }
  RebuildTriggerTabs(0);
  // Counts as modified because the loaded configuration has not been written to the local file; it
  // has to be saved before the upload button can be used.
  SetConfigModified(true);
  return {};
}

QString TfrmPrintServerManager::SaveConfig() {
  // The same file that FirstActivation looks for, so the saved edit is what the window starts with
  // next time.
  const QString error = printServerParams_.SaveToFile(IncludeTrailingDelimiter(Folders().Data) +
                                                      QStringLiteral("printserver_preconfig.json"));
  if (!error.isEmpty()) {
    AddToLog(QStringLiteral("Save print server configuration. Error: ") + error, lmtError);
    ShowQuestion(QString(), error, QString(), dbYes, 0, 0, dtError, {}, {}, HandleOfWindow(this));
    return error;
  }
  // Only a successful save gets a history copy. Whether the copy could be written is not reported
  // and does not affect the result.
  SaveConfigToHistory();
  SetConfigModified(false);
  return {};
}

void TfrmPrintServerManager::SaveConfigToHistory() {
  const QString folder = ConfigHistoryFolder();
  if (!QDir().mkpath(folder)) return;
  printServerParams_.SaveToFile(
      folder + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd_HHmmss")) +
      QStringLiteral(".json"));
}

void TfrmPrintServerManager::SelectTriggerPath(QLineEdit* edit, const QComboBox* printDataSource) {
  // What the path may point to depends on the print data source: the two import kinds pick an item
  // from a catalog, the others take an ordinary file. The text set at the end is stored through
  // the textChanged signal of the edit.
  const TPrintDataSource source = EntrySource(printDataSource->currentIndex());
  if (source != pdsImport && source != pdsImportLocation) {
    SelectFileIntoEdit(edit, this);
    return;
  }
  TFileSelectionOptions options;
  options.MultiSelect = false;
  if (source == pdsImport) {
    // A label whose import settings read the data: its folder, else the labels folder.
    const QString current = edit->text().trimmed();
    options.ItemKind = 0;
    options.InitialPath = current.isEmpty() ? IncludeTrailingDelimiter(Folders().Labels) : current;
    options.Caption = LangConst("cCatalogCaption_OpenLabel");
  } else {
    options.ItemKind = 2;
    options.InitialPath = IncludeTrailingDelimiter(Folders().SharedImportSettings);
    options.Caption = LangConst("cCatalogCaption_SelectSharedImportSettings");
  }
  QString chosen;
  if (SelectCatalogItem(options, this, chosen)) edit->setText(chosen);
}

QString TfrmPrintServerManager::ConfigHistoryFolder() {
  // Without a history folder of its own the history goes below the data folder. The result ends
  // with a delimiter, which the callers rely on when they append a file name directly.
  const QString history = Folders().History.isEmpty()
                              ? IncludeTrailingDelimiter(Folders().Data) + QStringLiteral("History")
                              : Folders().History;
  return IncludeTrailingDelimiter(history) + QStringLiteral("PrintServerConfigs/");
}

void TfrmPrintServerManager::RestoreConfigFromHistory() {
  const QString folder = ConfigHistoryFolder();
  // Each copy is named by the moment it was saved, "yyyymmdd_hhnnss.json".
  std::vector<QDateTime> moments;
  QStringList items;
  QDirIterator files(folder, {QStringLiteral("*.json")}, QDir::Files, QDirIterator::Subdirectories);
  while (files.hasNext()) {
    QString name = QFileInfo(files.next()).fileName();
    // Without the underscore the first 14 characters are the whole moment, 8 digits of date and 6
    // of time, and cutting there drops the extension.
    if (const qsizetype underscore = name.indexOf(u'_'); underscore >= 0)
      name.remove(underscore, 1);
    const QDateTime moment = QDateTime::fromString(name.left(14), QStringLiteral("yyyyMMddHHmmss"));
    // A name that does not fit the pattern gives an invalid moment, but still takes its place, so
    // that a position in items is the same position in moments. Choosing such an entry is turned
    // down below.
    moments.push_back(moment);
    items << QLocale().toString(moment, QLocale::ShortFormat);
  }
  int chosen = -1;
  if (ShowSelectQuestion(QString(), LangConst("cMsg505"), items, chosen, dbYesCancel, 0, 0,
                         dtNoIcon, {}, {}, HandleOfWindow(this)) != mrOk ||
      chosen < 0 || chosen >= int(moments.size()) || !moments[size_t(chosen)].isValid())
    return;
  // The list kept no file names, so the name is formed from the moment in the same way as when it
  // was saved.
  const QString fileName = folder +
                           moments[size_t(chosen)].toString(QStringLiteral("yyyyMMdd_HHmmss")) +
                           QStringLiteral(".json");
  if (!printServerParams_.Load(fileName).isEmpty()) return;
  RebuildTriggerTabs(0);
  // A restored configuration is an edit like any other: it has to be saved before it can be
  // uploaded by the button.
  SetConfigModified(true);
}

QString TfrmPrintServerManager::UploadConfig() {
  // The server refuses a trigger that cannot run; the same check here names it before sending.
  QString error;
  for (const auto& trigger : printServerParams_.Triggers) {
    // The check runs on a copy, so that nothing it might adjust gets into the edited trigger.
    const std::unique_ptr<TPrintServerTrigger> copy = trigger->Clone();
    try {
      copy->Validate();
    } catch (...) {
      // The message is taken inside the handler, while the exception is still current. The first
      // trigger that fails ends the loop, so one error is shown at a time.
      error = QStringLiteral("Trigger \"%1\": %2").arg(trigger->Name, CurrentExceptionMessage());
      break;
    }
  }
  if (error.isEmpty()) {
    QString answer;
    // Success is 204, an answer without content, where the requests that read something expect
    // 200.
    error = client_->SendServiceRequest(QStringLiteral("/config"),
                                        printServerParams_.ToJSON(true).toUtf8(), 204, {}, answer);
    if (!error.isEmpty())
      AddToLog(QStringLiteral("Upload config to the service. Error: ") + error, lmtError);
  }
  // The edit stays as it is either way; only the outcome is shown.
  lblUploadResult_->setStyleSheet(error.isEmpty() ? QStringLiteral("QLabel { color: #006000; }")
                                                  : QStringLiteral("QLabel { color: #c00000; }"));
  lblUploadResult_->setText(
      error.isEmpty() ? QStringLiteral("The print server took the configuration.")
                      : QStringLiteral("The print server refused the configuration: ") + error);
  lblUploadResult_->show();
  // The server may now have other triggers, so the state page is refreshed without waiting for the
  // monitor's next turn.
  if (error.isEmpty()) monitor_->RequestStateFetch();
  return error;
}

void InstallPrintServerManager() {
  TShellContext context = ShellContext();
  // The lambda turns the window's own pointer type into the plain QWidget* of the hook. The rest
  // of the context is copied and put back unchanged.
  context.PrintServerManagerExecute = [](QString& error) -> QWidget* {
    return TfrmPrintServerManager::Execute(error);
  };
  InstallShellContext(context);
}

}  // namespace kp
