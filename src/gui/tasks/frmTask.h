// The task editor: one task of the tasks folder, its kind's settings, whether it runs at the
// logged-on user's program start, and the restore of a saved version.
#pragma once

#include "model/settings/Task.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class QTabWidget;

namespace kp {

class TfrmTask : public QDialog {
 public:
  // location: the task's file, or for a new task the tasks folder (with a trailing '/'); it
  // receives the file saved. Error text: empty after Save (and after a refusal for missing
  // rights, which is shown), kOperationCanceledByUser otherwise.
  static QString Execute(QString& location, QWidget* owner);

  TfrmTask(const QString& location, QWidget* owner = nullptr);

  // Loads the location's file (a new task gets a new GUID) and fills the controls; the load
  // error, which leaves what could be read.
  QString Load();
  // The checks and the save of "Save"; the error text (not shown).
  QString SaveTask();
  void btnSaveClick();
  void RestoreFromHistory();
  void CopyAsCommandLineArguments();

  TTask& Task() { return task_; }
  const QString& Location() const { return location_; }

  QLineEdit* edName = nullptr;
  QComboBox* cboxTaskType = nullptr;
  QTabWidget* pcMain = nullptr;
  QStackedWidget* typePanels = nullptr;
  QPushButton* btnEditScript = nullptr;
  QComboBox* cbBatchPrintSettingsSourxeType = nullptr;
  QLineEdit* edBatchPrintSettingSourceLocation = nullptr;
  QPlainTextEdit* memoFormLabelLocation = nullptr;
  QComboBox* cboxActionAtEnd = nullptr;
  QCheckBox* chbRunAtStartup = nullptr;
  QPlainTextEdit* memoDescription = nullptr;
  QPushButton* btnSave = nullptr;

 private:
  QWidget* MakeCommonPage();
  QWidget* MakeRunPage();
  void TaskToControls();
  void ControlsToTask();
  void UpdateScriptButton();
  void EditScript();
  void BrowseSource();
  void AddFormLabels();

  TTask task_;
  QString location_;
  QString loadedFrom_;
};

// Makes the task editor the catalogue's editor of tasks.
void InstallTaskEditor();

}  // namespace kp
