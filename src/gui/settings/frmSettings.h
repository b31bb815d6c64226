// The settings window: a tree of sections and their pages over the application settings
// (config.json) and the logged-on user's settings (settings.json), saved together on Save; the
// print server page also tests the connection to the print server service and installs,
// starts, stops and removes that service through the service tool.
#pragma once

#include "gui/settings/ServiceToolClient.h"
#include "gui/settings/SettingsEditState.h"

#include <QDialog>

#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QStackedWidget;
class QTimeEdit;
class QToolButton;
class QTreeWidget;

namespace kp {

class TfrmSettings : public QDialog {
 public:
  // -1: the remembered page with the section tree; 0 or more: that page without the tree.
  explicit TfrmSettings(int pageIndex, QWidget* parent = nullptr);
  ~TfrmSettings() override;

  // Shows the window modally; the modal result, and whether a saved change needs a restart.
  static int Execute(bool& needToRestartProgram, int pageIndex);

  bool NeedToRestartProgram() const { return needToRestartProgram_; }
  int CurrentSection() const;
  void ShowSection(int row);
  // The live state of the print server service, read again.
  void RefreshServiceState();

  // The controls' values as they stand, and putting values into them.
  TSettingsValues Values() const;
  void SetValues(const TSettingsValues& values);

  void btnSaveClick();
  void btnConnectionToPrintServerTestClick();
  void btnStartPrintServerClick();
  void btnStopPrintServerClick();
  void btnRemovePrintServerClick();
  void btnAddAllowedPrintersClick();

  // The service tool's side of the print server buttons; tests give it a fake tool.
  TServiceToolClient& ServiceClient() { return *serviceClient_; }
  // Reads the service's state for the print server page.
  std::function<QString()> QueryServiceState = &PrintServerServiceStateText;
  // Picks a printer for the allowed printers; SelectPrinterName unless replaced.
  std::function<QString()> PickPrinter;

  // The row shown last, kept for the next opening within the program run.
  static int RememberedSection;

 protected:
  void changeEvent(QEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  QWidget* BuildDataLocationPage();
  QWidget* BuildInterfacePage();
  QWidget* BuildPrintPage();
  QWidget* BuildLabelPrintDataPage();
  QWidget* BuildExportPage();
  QWidget* BuildOtherPage();
  QWidget* BuildRestApiPage();
  QWidget* BuildPrintServerPage();
  QLineEdit* AddFolderRow(QWidget* page, const char* name, const QString& caption,
                          const QString& defaultFolder);
  void Activated();
  void RunServiceOperation(void (TServiceToolClient::*operation)(bool, bool, QString&));

  int pageIndex_ = -1;
  bool needToRestartProgram_ = false;
  std::unique_ptr<TServiceToolClient> serviceClient_;

  QTreeWidget* tvSections_ = nullptr;
  QLabel* lblHeader_ = nullptr;
  QStackedWidget* pagelistMain_ = nullptr;
  QPushButton* btnUserGuide_ = nullptr;

  QLineEdit* edLabelsLocation_ = nullptr;
  QLineEdit* edLabelPrintingDataLocation_ = nullptr;
  QLineEdit* edPrintSettingsLocation_ = nullptr;
  QLineEdit* edCatalogsLocation_ = nullptr;
  QLineEdit* edPrintHistoryLocation_ = nullptr;
  QLineEdit* edUsersLocation_ = nullptr;
  QLineEdit* edUserSettingsLocation_ = nullptr;
  QComboBox* cboxUnitOfLength_ = nullptr;
  QComboBox* cboxTheme_ = nullptr;
  QCheckBox* chboxUseTabInTables_ = nullptr;
  QSpinBox* sedPrinterLanguageEncoding_ = nullptr;
  QCheckBox* chbLogPrintJobsToTheJournal_ = nullptr;
  QPlainTextEdit* memoAllowedPrinters_ = nullptr;
  QCheckBox* chboxSaveDataToPrint_ = nullptr;
  QCheckBox* chbUseADifferentPrintableDataForEachTemplate_ = nullptr;
  QCheckBox* chbSavePrintDataToHistory_ = nullptr;
  QComboBox* cboxExportEncoding_ = nullptr;
  QComboBox* cbExportRowsType_ = nullptr;
  QCheckBox* chboxAutoUpdate_ = nullptr;
  QCheckBox* chboxSendUsageInfo_ = nullptr;
  QComboBox* cboxLogLevel_ = nullptr;
  QCheckBox* chboxAPIServer_RejectRequestsWithEmptyOrInvalidAPIkey_ = nullptr;
  QCheckBox* chbAPIServer_LogRequests_ = nullptr;
  QCheckBox* chbAPIServer_PortNumberDependsOnTheSessionNumberIfItIsRDP_ = nullptr;
  QLabel* lblAPIServer_PortNumberDependsOnTheSessionNumberIfItIsRDP_ = nullptr;
  QSpinBox* sedPrintServer_Port_ = nullptr;
  QTimeEdit* tmPrintServer_ClearLogDBEntriesDailyAt_ = nullptr;
  QSpinBox* sedPrintServer_ClearLogDBEntriesOlderThan_ = nullptr;
  QComboBox* cboxPrintServer_LogDBTypes_ = nullptr;
  QLabel* lblServiceState_ = nullptr;
};

// Hands TfrmSettings::Execute to the shell context, for the main menu's Settings.
void InstallSettingsWindow();

}  // namespace kp
