// Scan-and-print settings and the barcodes scanned while it runs.
#pragma once

#include "foundation/Conversions.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

namespace kp {

class TDataRec;

enum TScanAndPrintMode : std::uint8_t { sapmImmediately, sapmCollectThenPrint, sapmUnknown };
enum THowToGetQuantityToPrint : std::uint8_t { hgqpFromTable, hgqpAsk, hgqpSpecified };

class TScannedBarcode {
 public:
  // 0 scanned, 1 found, 2 not found, 3 printed, 4 error.
  QString GetStatusCaption() const;

  QString Barcode;
  std::uint8_t Status = 0;
  TDateTime ScanDate = 0;
  TDateTime StatusDate = 0;
  QString ErrorText;  // the print error of a barcode in status 4
  QString DisplayText;
  int RowNumber = 0;
  TDataRec* MatchedRecord = nullptr;  // not owned
};

class TScannedBarcodeList {
 public:
  void Clear() { Items.clear(); }

  std::vector<std::unique_ptr<TScannedBarcode>> Items;
};

// A new object has every field zero (QuantityToPrint 0) until Clear.
class TScanAndPrint {
 public:
  // Immediately, quantity from the table, one label, both switches off, no barcodes.
  void Clear();

  TScanAndPrintMode Mode = sapmImmediately;
  THowToGetQuantityToPrint HowToGetQuantityToPrint = hgqpFromTable;
  int QuantityToPrint = 0;
  bool PrintEvenIfBarcodeIsNotInTheTable = false;
  bool RemovePrintedRowsFromTheTable = false;
  TScannedBarcodeList ScannedBarcodeList;
};

}  // namespace kp
