// The print options window of the designer's print menu: edits the user settings that steer
// printing at once, and names the action (external PDF, saved print job) the caller carries out.
#pragma once

#include <QDialog>
#include <QStringList>

#include <functional>

class QCheckBox;
class QComboBox;
class QPushButton;

namespace kp {

class TVisualLabel;

class TfrmPrintOptionsWindow : public QDialog {
 public:
  // Modal results of the two actions; "Close" and Escape give mrCancel.
  static constexpr int mrPrintKestrelpadPrintJob = 1000;
  static constexpr int mrPrintExternalPdfFile = 1001;

  // Shows the window modally over the owner and returns its modal result. The settings it
  // changed are in the user settings whatever the result.
  static int Execute(TVisualLabel* currentLabel, QWidget* owner);

  explicit TfrmPrintOptionsWindow(TVisualLabel* currentLabel, QWidget* parent = nullptr);

  // The installed printers, read afresh at each activation: the program's printer list's
  // reader, else the CUPS queues.
  std::function<QStringList()> ReadInstalledPrinters;
  // The system's default printer, selected in the printer list.
  std::function<QString()> DefaultPrinterName;

  // Rebuilds the printer list and sets every control from the user settings, as each
  // activation does.
  void LoadFromSettings();

  TVisualLabel* CurrentLabel() const { return currentLabel_; }
  QCheckBox* ClearMarksBox() const { return chbClearMarksForPrintingAfterPrinting_; }
  QCheckBox* PrintAllOpenLabelsBox() const { return chbPrintAllOpenLabels_; }
  QCheckBox* GroupPagesBox() const { return chbGroupPagesByLabelTemplate_; }
  QCheckBox* PauseBox() const { return chbPauseBeforePrintingEachRecord_; }
  QCheckBox* SelectedDesignOnlyBox() const { return chbPrintSelectedDesignOnly_; }
  QComboBox* PrinterSelectMethodBox() const { return cbPrinterSelectMethod_; }
  QComboBox* SelectedPrinterBox() const { return cbSelectedPrinter_; }
  QPushButton* PrintPdfButton() const { return btnPrintPdf_; }
  QPushButton* PrintJobButton() const { return btnPrintJob_; }

 protected:
  bool event(QEvent* event) override;

 private:
  void RuleChosen(int index);
  void PrinterTextChanged(const QString& text);
  void UpdatePrinterVisibility();

  TVisualLabel* currentLabel_;  // not owned
  bool loading_ = false;        // the controls are being filled: no user edit
  QCheckBox* chbClearMarksForPrintingAfterPrinting_ = nullptr;
  QCheckBox* chbPrintAllOpenLabels_ = nullptr;
  QCheckBox* chbGroupPagesByLabelTemplate_ = nullptr;
  QCheckBox* chbPauseBeforePrintingEachRecord_ = nullptr;
  QCheckBox* chbPrintSelectedDesignOnly_ = nullptr;
  QComboBox* cbPrinterSelectMethod_ = nullptr;
  QComboBox* cbSelectedPrinter_ = nullptr;
  QPushButton* btnPrintPdf_ = nullptr;
  QPushButton* btnPrintJob_ = nullptr;
};

}  // namespace kp
