// Saving and restoring the designer's print data: save (into the label or its data file), load
// the saved data again, restore a history copy, export to spreadsheets and JSON, and the
// print-data actions menu.
#pragma once

#include <QDateTime>
#include <QString>

#include <vector>

class QAction;
class QMenu;
class QToolButton;

namespace kp {

class TDesignerPrintData;
class TImportContext;
class TVisualLabel;

struct TPrintDataHistoryCopy {
  QDateTime SavedAt;
  QString FileName;
};

class TPrintDataFileCommands {
 public:
  explicit TPrintDataFileCommands(TDesignerPrintData& data);

  void SaveDataToPrint();
  void LoadSavedData();
  // Loads the label's saved print data into the context (the current one when none) when
  // forced or when the program loads saved print data; the context counts as unchanged after.
  void LoadSavedPrintData(bool force, TVisualLabel& label, QString& errorText,
                          TImportContext* context = nullptr);
  void RestorePrintDataFromHistory();
  // The history copies of the context's print data, newest first.
  static std::vector<TPrintDataHistoryCopy> HistoryCopies(const TImportContext& context);
  void ExportDataToOffice();
  void ExportDataToJSON();

  void UpdateCommandStates();

  QAction* actSaveDataToPrint = nullptr;
  QAction* actLoadSavedData = nullptr;
  QAction* actRestorePrintDataFromHistory = nullptr;
  QAction* actExportDataToOffice = nullptr;
  QAction* actExportDataToJSON = nullptr;
  QToolButton* tbtnDataActions = nullptr;
  QMenu* pmenuDataActions = nullptr;

 private:
  void ShowError(const QString& error) const;

  TDesignerPrintData& data_;
};

}  // namespace kp
