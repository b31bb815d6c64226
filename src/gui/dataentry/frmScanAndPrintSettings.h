// The scan-and-print window: barcodes scanned (a keyboard-wedge scanner types the code and
// Enter), typed or pasted are matched to the label's print-data records and printed at once or
// collected and printed on request; its settings and the list live in the user settings.
#pragma once

#include "gui/dataentry/ScanMatching.h"

#include <QDialog>
#include <QString>

#include <functional>
#include <vector>

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QSortFilterProxyModel;
class QSpinBox;
class QTabWidget;
class QTableView;
class QWidget;

namespace kp {

class TScanListModel;

// Raised after each entry that printed, with its record (none when it had none).
using TAfterPrintBarcodeEvent = std::function<void(TDataRec* record)>;

class TfrmScanAndPrintSettings : public QDialog {
 public:
  // Empty when the window closed with OK, else "OperationCanceledByUser" (closing it).
  static QString Execute(TFieldProps* aBarcodeFP, TDataRecords* aDataRecords,
                         TVisualLabel* aVisualLabel, TAfterPrintBarcodeEvent aOnAfterPrintBarcode,
                         const std::vector<TFieldProps*>* aProductDescriptiveFields,
                         QWidget* aOwner);

  // The settings and the list of the user settings; the window loads its controls from them.
  TfrmScanAndPrintSettings(TScanAndPrint& settings, const TScanMatcher& matcher,
                           TAfterPrintBarcodeEvent onAfterPrintBarcode, QWidget* parent = nullptr);
  ~TfrmScanAndPrintSettings() override;

  void ProcessScannedText();
  void PrintScannedBarcodes(bool showSettingsBeforePrint);
  void SaveSettings();
  void RefreshBarcodeGrid(bool keepFocus);
  void DeleteSelected();
  void ClearList();
  void ChangeStatusOfSelected();
  void PasteBarcodes(const QString& text);
  // Copy: several selected rows as lines of tab-separated cells, else the focused barcode.
  QString CopyText() const;

  // The entries of the selected rows that the quick search shows, in grid order.
  std::vector<TScannedBarcode*> SelectedEntries() const;
  // Text and colour of a cell: the grid's columns 0 (number) to 5.
  QString CellText(int row, int column) const;

  QTabWidget* pcMain = nullptr;
  QWidget* tsScanAndPrint = nullptr;
  QWidget* tsSettings = nullptr;
  QLabel* lblScan = nullptr;
  QLineEdit* edScan = nullptr;
  QLabel* lblClickToStartScanning = nullptr;
  QAction* btnPrint = nullptr;
  QAction* btnPreview = nullptr;
  QAction* btnDeleteBarcodes = nullptr;
  QAction* btnClearBarcodes = nullptr;
  QAction* btnPasteBarcodes = nullptr;
  QAction* btnChangeStatus = nullptr;
  QLineEdit* bedGridSearch = nullptr;
  QTableView* gridBarcodes = nullptr;
  QComboBox* cbMode = nullptr;
  QRadioButton* rbtnHowToGetQuantityToPrint_0 = nullptr;
  QRadioButton* rbtnHowToGetQuantityToPrint_1 = nullptr;
  QRadioButton* rbtnHowToGetQuantityToPrint_2 = nullptr;
  QSpinBox* sedQuantityToPrint = nullptr;
  QCheckBox* chbPrintEvenIfBarcodeIsNotInTheTable = nullptr;
  QCheckBox* chbRemovePrintedRowsFromTheTable = nullptr;

 protected:
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void LoadSettings();
  void UpdateQuantityVisibility();
  void ShowScanArea();
  void HideScanArea();
  // Prints the entries as one job; the outcome is applied and shown.
  void PrintEntries(const std::vector<TScannedBarcode*>& entries, bool showSettingsBeforePrint,
                    bool showModal, const QString& askedQuantity);
  TScannedBarcode* EntryOfViewRow(int viewRow) const;

  TScanAndPrint& settings_;
  TScanMatcher matcher_;
  TAfterPrintBarcodeEvent onAfterPrintBarcode_;
  TScanListModel* model_ = nullptr;
  QSortFilterProxyModel* filter_ = nullptr;
  bool loading_ = false;
};

}  // namespace kp
