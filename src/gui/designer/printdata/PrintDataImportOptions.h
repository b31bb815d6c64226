// The designer's import options beside "Import": import before each print or preview, the
// periodic import, and the import history of the current print data.
#pragma once

#include <vector>

class QAction;
class QTimer;

namespace kp {

class TDesignerImportCommands;
class TDesignerPrintData;
class TFieldProps;

class TPrintDataImportOptions {
 public:
  explicit TPrintDataImportOptions(TDesignerPrintData& data);

  void ToggleImportDataBeforePrinting();
  void UpdateImportDataBeforePrintingCheck();
  // Switches the periodic import, asking for the interval when it is switched on.
  void TogglePeriodicImport();
  void UpdatePeriodicImportState();
  // One minute of the periodic import passed.
  void PeriodicImportTick();
  // An earlier state of the import history as the print data.
  void RestoreFromLoadHistory();
  // After an import merged records: a copy goes into the import history (up to 9999 records);
  // an import that changed the table's fields empties it first.
  void AddToLoadHistory();

  void UpdateCommandStates();

  bool PeriodicImportEnabled = false;
  int PeriodicImportInterval = 30;  // minutes
  int PeriodicImportPassed = 0;     // minutes since the last periodic import

  QAction* actImportDataBeforePrinting = nullptr;
  QAction* actPeriodicImport = nullptr;
  QAction* actDataLoadHistory = nullptr;
  QTimer* timerPeriodicImport = nullptr;

 private:
  TDesignerImportCommands* ImportCommands() const;

  TDesignerPrintData& data_;
  std::vector<TFieldProps*> historyFields_;  // the table's fields at the last history entry
};

}  // namespace kp
