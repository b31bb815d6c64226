// The printing side of the designer window: print and preview of the open labels with the
// records of the print-data table, print marks cleared after a job, the print options, external
// PDF files and saved print jobs, and the printer resolution at which the surface shows a label.
#pragma once

#include <QObject>
#include <QString>

#include <functional>

class QAction;
class QComboBox;
class QMenu;
class QTimer;

namespace kp {

class IDesignerWindow;
class TDataRecords;
class TUserSettings;
struct TPrintJobResult;

// One per designer window, its child; made where the designer window is composed. Main thread
// only.
class TDesignerPrinting : public QObject {
 public:
  explicit TDesignerPrinting(IDesignerWindow& window);

  // The window's printing side; none for a window composed without it.
  static TDesignerPrinting* Of(const IDesignerWindow& window);

  // The print run of the current label, or of every open label with PrintAllOpenLabels: one
  // print request per label with copies of its records; stops at the first error or cancel.
  void PrintLabels(bool ShowSettingsBeforePrint);
  // Copies of the marked records in the table's order (also when several rows are selected or
  // the print data is merged), else of the focused row's record. ErrorText: empty, or the
  // cancel text when the user cancelled the progress window.
  void GetRecordsToPrint(TDataRecords& Records, QString& ErrorText);
  // After each job of a print request: the printed records lose their print marks when the
  // user asks for it and the job succeeded.
  void DoAfterPrint(TDataRecords* PrintData, const TPrintJobResult& PrintJobResult);
  // The three option commands show the user settings as their checked state.
  void UpdatePrintOptionImages();
  // The print options window and the action it names.
  void ExecutePrintMenu();
  void PrintExternalPdfFile();
  void PrintPrintJob();
  // After 300 ms, ApplyPrinterDPI from the printer; not while the start labels are opening.
  void ScheduleApplyPrinterDPI();
  void ApplyPrinterDPI(bool FromPrinter);

  // Import before printing (the window's import of print data); none: nothing is imported.
  std::function<void()> OnImportPrintData;

  // The user has chosen a resolution: the box keeps it until the next print run ends.
  bool DPIIsSetManual = false;
  QTimer* timerSetPrinterDPI = nullptr;
  QComboBox* cboxPrinterDPI = nullptr;
  // While checked, confirming a cell of the print-data table prints.
  QAction* btnPrintOnEnter = nullptr;
  QMenu* pmenuPrintMenu = nullptr;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildCommands();
  void BuildPrinterDpiBox();
  void WatchPrintDataGrid();
  QAction* NewOption(const QString& name, const QString& caption);
  void ToggleOption(bool TUserSettings::*option);
  void CancelPrintDataEdit();
  void UpdatePrintCommandStates();
  void RefreshPrintDataTable();

  IDesignerWindow& window_;
  QAction* actPrintAllOpenLabels = nullptr;
  QAction* actClearMarksForPrintingAfterPrinting = nullptr;
  QAction* actGroupByLabelTemplate = nullptr;
  QAction* actPrintExtPdf = nullptr;
  QAction* actPrintPrintJob = nullptr;
};

}  // namespace kp
