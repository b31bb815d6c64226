// The "Batch printing" page: how the file of the current data source (or a folder of new
// files) is watched and printed, and the start-up task that runs it when the program starts.
#pragma once

#include "gui/importsettings/pages/PageBase.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QToolButton;

namespace kp {

class TBatchPrintingPage : public TPageBase {
 public:
  TBatchPrintingPage(TImportSettingsEditState& state, QWidget* parent = nullptr);

  void LoadControls() override;
  // Also what the hidden controls hold when the source reads no file.
  void StoreControls() override;

  // The warning alone for a source that reads no file; else the panel of the tracking type.
  void UpdateBatchPrintingVisibility();
  // Writes the task and adds it to the user's start-up tasks; shows the outcome.
  void CreateTaskForBatchPrint();
  void BrowseForFolder();

  QLabel* lblBatchPrintingWarn = nullptr;
  QWidget* panMain = nullptr;
  QComboBox* cbBatchPrinting_TrackingType = nullptr;
  QWidget* panCurrentFile = nullptr;
  QComboBox* cbBatchPrinting_CurrentFile_ChangeDetectionType = nullptr;
  QWidget* panFolder = nullptr;
  QLineEdit* edBatchPrinting_Folder_FolderPath = nullptr;
  QToolButton* btnFileTrigger_pathAsDirectory = nullptr;
  QComboBox* cbBatchPrinting_Folder_FileActionAfterPrinting = nullptr;
  QSpinBox* sedBatchPrinting_pollingInterval = nullptr;
  QCheckBox* chbShowBatchPrintBatchPrinting_ConfirmationDialog = nullptr;
  QPushButton* btnCreateTaskForBatchPrint = nullptr;
};

}  // namespace kp
