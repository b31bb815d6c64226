// The designer's data entry commands: "Scan && print" (F8), which prints the records of the
// print data whose barcode field holds a scanned barcode, and "Form preview", which runs the
// current design as a data entry form in its test mode.
#pragma once

#include <QObject>

class QAction;

namespace kp {

class TDataRec;
class TfrmLabelDesigner;

// One per designer window, its child; made where the designer window is composed, before the
// print data's menus (which take the scan command). Main thread only.
class TDataEntryCommands : public QObject {
 public:
  explicit TDataEntryCommands(TfrmLabelDesigner& window);

  // Without a barcode field in the label's import settings only the message cMsg278.
  void ScanBarcodeAndPrint();
  void FormPreview();
  // Scan and print answers while the current print data holds a record.
  void UpdateCommandStates();
  // After each entry scan and print printed: its record leaves the print data when the user
  // asks for it and may change the data.
  void DoAfterPrintBarcode(TDataRec* DR);

  QAction* actScanBarcodeAndPrint = nullptr;
  QAction* actFormPreview = nullptr;

 private:
  void FollowPrintData();

  TfrmLabelDesigner& window_;
};

}  // namespace kp
