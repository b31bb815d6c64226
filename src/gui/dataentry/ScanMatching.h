// Scan and print without widgets: a scanned text cleaned of what scanners add, pasted lists,
// matching a barcode to the print-data record that holds it, the record printed for an entry
// and the statuses the entries take after a print.
#pragma once

#include "model/settings/ScanAndPrint.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <vector>

namespace kp {

class TDataRec;
class TDataRecords;
class TFieldProps;
struct TPrintResult;
struct TResult;
class TVisualLabel;

// TScannedBarcode::Status.
enum TScannedBarcodeStatus : std::uint8_t {
  sbsScanned,
  sbsFound,
  sbsNotFound,
  sbsPrinted,
  sbsError
};

class TScanMatcher {
 public:
  // None is owned.
  TFieldProps* BarcodeFP = nullptr;
  TDataRecords* DataRecords = nullptr;
  TVisualLabel* VisualLabel = nullptr;
  const std::vector<TFieldProps*>* ProductDescriptiveFields = nullptr;  // may be null

  // The first record whose barcode field holds exactly the entry's barcode (letter case
  // counts): Found with the record and its description, else NotFound; no error text.
  void LookupBarcode(TScannedBarcode& entry) const;
  // LookupBarcode for every entry that has not printed.
  void RefreshStatuses(TScannedBarcodeList& list) const;
  // The list outlives the print data it was matched against (the designer reloads or removes
  // records): a record that is no longer in DataRecords is let go, the status stays.
  void ForgetRecordsNotInData(TScannedBarcodeList& list) const;

  // The quantity question of "Ask before printing": false when it was cancelled or answered
  // with nothing, else the trimmed answer.
  bool AskQuantity(QString& quantity) const;
  // A copy of the entry's record, or of the label's current record with the barcode put in;
  // the print quantity as the settings say (askedQuantity for "Ask before printing").
  std::unique_ptr<TDataRec> RecordToPrint(const TScannedBarcode& entry,
                                          const TScanAndPrint& settings,
                                          const QString& askedQuantity) const;

  // Printed (true) for a print without error; otherwise the message to show: an error marks
  // the entries Error with its text, a cancellation changes nothing and says so.
  static bool ApplyPrintOutcome(const std::vector<TScannedBarcode*>& entries,
                                const TPrintResult& result, TResult& message);

  // Without the line breaks and blanks around it and the scanner's leading symbology
  // identifier (ScannedBarcodeText with GS1 input).
  static QString CleanScannedText(const QString& text);
  // The barcodes of a pasted text: pieces between commas, semicolons, blanks and line breaks,
  // trimmed, empty ones left out.
  static QStringList SplitPastedText(const QString& text);
};

}  // namespace kp
