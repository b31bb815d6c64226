// The designer window's import commands: "Import" (Ctrl+L) loads the print data of the current
// label from its import settings, and "Import settings" edits those settings in the import
// settings window, taken back into the label as one undo step.
#pragma once

#include <QObject>

#include <functional>

class QAction;
class QWidget;

namespace kp {

class IDesignerWindow;
class TImportSettings;

// The import settings window's "Copy from a label": the settings of a label file the user picks
// take the place of these (their owner stays); false when nothing was copied.
bool CopyImportSettingsFromLabelFile(TImportSettings& settings, QWidget* parent);
// "Save to labels": for a user with all rights, these settings go into the label file the user
// picks, saved in place; other users get the insufficient-rights message.
void SaveImportSettingsToLabelFile(const TImportSettings& settings, QWidget* parent);

// One per designer window, its child; made where the designer window is composed. Main thread
// only.
class TDesignerImportCommands : public QObject {
 public:
  explicit TDesignerImportCommands(IDesignerWindow& window);

  // Imports into the current print data by the label's settings: the records are merged by
  // the merge rule and the print-data table shows them. Errors are shown.
  void ImportPrintData();
  // Edits the current label's import settings; a label without a data source first gets one
  // (added, or copied from an open label, a label file or shared settings).
  void EditImportSettings(bool NoMissingSourceMessage, bool NoImportQuestion,
                          bool GoToBatchPrintingTab);

  QAction* actImportData = nullptr;
  QAction* actImportSettings = nullptr;
  // After loaded records were merged into the current print data.
  std::function<void()> OnPrintDataImported;

 private:
  void RefreshPrintDataTable();

  IDesignerWindow& window_;
};

}  // namespace kp
