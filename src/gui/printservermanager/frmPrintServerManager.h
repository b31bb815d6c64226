// The print server manager, docked in the main window: the live state of the print server and
// each trigger with Start/Stop and Clear statistics (State), the trigger editor that saves,
// uploads and loads the configuration (Configuration), and the server's trigger log (Log).
#pragma once

#include "gui/printservermanager/PrintServerClient.h"
#include "gui/printservermanager/PrintServerMonitor.h"
#include "printserver/config/PrintServerParams.h"

#include <QWidget>

#include <memory>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QStackedWidget;
class QTabBar;
class QTabWidget;
class QTableWidget;
class QTimer;
class QVBoxLayout;

namespace kp {

class TLogPeriodFilter;
class TTriggerActionsPage;

class TfrmPrintServerManager : public QWidget {
 public:
  explicit TfrmPrintServerManager(std::unique_ptr<TPrintServerClient> client,
                                  QWidget* parent = nullptr);
  ~TfrmPrintServerManager() override;

  // The window of slot 10, made on the first call; none (and the error text) for a user
  // without all rights.
  static TfrmPrintServerManager* Execute(QString& error);
  // The client of the main configuration's control port and the data folder's token file.
  static std::unique_ptr<TPrintServerClient> MakeClient();

  // Starts the background tasks and loads the configuration to edit (once).
  void FirstActivation();

  // Operations of the pages; each returns an error text.
  QString LoadConfigFromServer();
  QString StartStopTrigger(int line, bool start);
  QString ClearTriggerStat(int line);
  QString FillLog();
  QString ClearServerLog();
  // Saves "printserver_preconfig.json" and a history copy.
  QString SaveConfig();
  // Checks every trigger, then sends the configuration; the server's refusal is shown.
  QString UploadConfig();

  // Fields the pages and tests read.
  bool ServiceIsRunning() const { return serviceIsRunning_; }
  bool IsConfigModified() const { return isConfigModified_; }
  TPrintServerParams& PrintServerParams() { return printServerParams_; }
  const TPrintServerParams& TriggerStateList() const { return triggerStateList_; }
  TPrintServerMonitor& Monitor() { return *monitor_; }
  // The state line's texts: name, state, information.
  QStringList StateLineTexts(int line) const;
  // Picks the file trigger editor etc. after programmatic changes of PrintServerParams.
  void RebuildTriggerTabs(int select);
  TTriggerActionsPage& ActionsPage() { return *actionsPage_; }

  static constexpr int kLogColumnCount = 6;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  struct TStateLine;
  struct TControlEventsPause;

  void BuildStatePage(QWidget* page);
  void BuildConfigPage(QWidget* page);
  void BuildLogPage(QWidget* page);
  void ConnectionChecked(bool running, const QString& error, bool tokenRefused);
  void StatesFetched(std::shared_ptr<TPrintServerParams> states, qint64 startTickMs);
  void UpdateServiceStateView();
  void UpdateStateLines();
  void DrawStateLine(int line);
  void StateLineCommand(int line, bool startStop);
  void ShowActionsMenu(int line);
  void FillTriggerFilter();
  void RestartLogTimer();
  void ApplySearch();
  void UseEnteredToken();

  TPrintServerTrigger* GetCurrentTrigger() const;
  void ShowTriggerProperties();
  void ScrollSettingsToTop();
  void StoreTriggerProperties();
  void SetConfigModified(bool modified);
  // "Add trigger": the kind asked for, then a new trigger of that kind with its defaults.
  void AddTrigger();
  void AddTrigger(int type);
  void DeleteTrigger();
  void SaveConfigToHistory();
  // "Restore from save history...": a saved copy chosen by its moment replaces the edit.
  void RestoreConfigFromHistory();
  static QString ConfigHistoryFolder();
  // "Select a file" of a trigger path, by its print data source: labels and shared import
  // settings from their catalogue, other files through the file-open dialog.
  void SelectTriggerPath(QLineEdit* edit, const QComboBox* printDataSource);

  std::unique_ptr<TPrintServerClient> client_;
  std::unique_ptr<TPrintServerMonitor> monitor_;
  TPrintServerParams printServerParams_;
  TPrintServerParams triggerStateList_;  // main thread only: replaced by each fetch
  bool firstActivate_ = true;
  bool isConfigModified_ = false;
  bool serviceIsRunning_ = false;
  bool checked_ = false;  // a connection check has answered
  bool warningTimerFired_ = false;
  bool tokenRefused_ = false;
  int updatingStatTriggerIndex_ = -1;
  qint64 updatingStatMinTickCount_ = 0;
  int controlEventsPaused_ = 0;  // fills of controls from data run while above zero

  // Top of the window.
  QWidget* pnlConnectionCheck_ = nullptr;  // with its activity indicator until the warning may show
  QLabel* lblWarning_ = nullptr;
  QLabel* lblConnectionError_ = nullptr;
  QWidget* pnlToken_ = nullptr;
  QLineEdit* edToken_ = nullptr;
  QTabWidget* pcMain_ = nullptr;
  QTimer* warningTimer_ = nullptr;
  // State page.
  QWidget* stateList_ = nullptr;
  QVBoxLayout* stateLayout_ = nullptr;
  QWidget* pnlStateBusy_ = nullptr;
  std::vector<std::unique_ptr<TStateLine>> stateLines_;
  // Configuration page.
  QPushButton* btnSaveConfig_ = nullptr;
  QPushButton* btnUploadConfig_ = nullptr;
  QLabel* lblUploadResult_ = nullptr;
  QTabBar* tabTriggers_ = nullptr;
  QPushButton* btnDeleteTrigger_ = nullptr;
  QTabWidget* pnlTriggerProperties_ = nullptr;
  QLabel* lblTriggerType_ = nullptr;
  QLineEdit* edTriggerName_ = nullptr;
  QCheckBox* chbTriggerEnabled_ = nullptr;
  QCheckBox* chbLogInputData_ = nullptr;
  QPlainTextEdit* memoTriggerDescr_ = nullptr;
  QStackedWidget* pcTriggerKind_ = nullptr;
  QSpinBox* sedAPIServerPort_ = nullptr;
  QCheckBox* chbAPIServerLogRequests_ = nullptr;
  QCheckBox* chbAPIServerRejectRequests_ = nullptr;
  QSpinBox* sedFilePollingInterval_ = nullptr;
  QSpinBox* sedFileOpenRetryPeriod_ = nullptr;
  QLineEdit* edFilePath_ = nullptr;
  QComboBox* cboxFileEncoding_ = nullptr;
  QCheckBox* chbFileCheckFileSize_ = nullptr;
  QCheckBox* chbFileDeleteFile_ = nullptr;
  QCheckBox* chbFileEmptyFile_ = nullptr;
  QCheckBox* chbFileIgnoreEmpty_ = nullptr;
  QComboBox* cboxFileAccessType_ = nullptr;
  QComboBox* cbFilePrintDataSource_ = nullptr;
  QSpinBox* sedDataChangePollingInterval_ = nullptr;
  QLineEdit* edDataChangePath_ = nullptr;
  QComboBox* cboxDataChangeEncoding_ = nullptr;
  QComboBox* cbDataChangePrintDataSource_ = nullptr;
  QComboBox* cbFirstDataImportAction_ = nullptr;
  TTriggerActionsPage* actionsPage_ = nullptr;
  // Log page.
  QComboBox* cbLogTrigger_ = nullptr;
  QCheckBox* chbLogInfo_ = nullptr;
  QCheckBox* chbLogWarn_ = nullptr;
  QCheckBox* chbLogError_ = nullptr;
  TLogPeriodFilter* period_ = nullptr;
  QLineEdit* edLogDescr_ = nullptr;
  QLineEdit* edLogSearch_ = nullptr;
  QLabel* lblLogLoading_ = nullptr;
  QTableWidget* gridLog_ = nullptr;
  QTimer* logTimer_ = nullptr;
};

// The window docked by the main window's print-server tab; installed by the program.
void InstallPrintServerManager();

}  // namespace kp
