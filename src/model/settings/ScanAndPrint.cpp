/*
 * Turns the status of a scanned barcode into its caption and resets the scan-and-print settings
 * together with the collected barcodes.
 */
#include "model/settings/ScanAndPrint.h"

#include "foundation/LangConst.h"

namespace kp {

QString TScannedBarcode::GetStatusCaption() const {
  static const char* const keys[] = {"cScannedBarcodeStatus_Scanned", "cScannedBarcodeStatus_Found",
                                     "cScannedBarcodeStatus_NotFound",
                                     "cScannedBarcodeStatus_Printed",
                                     "cScannedBarcodeStatus_Error"};
  // Status indexes keys directly, so the array must stay in status order: 3 gives the printed
  // caption, 5 or more an empty text.
  if (Status >= std::size(keys)) return {};
  return GetLangConst(QString::fromLatin1(keys[Status]));
}

void TScanAndPrint::Clear() {
  Mode = sapmImmediately;
  HowToGetQuantityToPrint = hgqpFromTable;
  QuantityToPrint = 1;
  PrintEvenIfBarcodeIsNotInTheTable = false;
  RemovePrintedRowsFromTheTable = false;
  ScannedBarcodeList.Clear();
}

}  // namespace kp
