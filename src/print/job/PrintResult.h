// What a print operation did: an error of the operation as a whole and one entry per output
// (a printer, or the PDF, Excel or image output) that its job used. Both are value records.
#pragma once

#include "foundation/Conversions.h"
#include "foundation/Result.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace kp {

class TDataRecords;

struct TPrintJobResult {
  // A printer's name, or "printToPdf", "printToExcel", "printToImages".
  QString Printer;
  // Zero-based page indexes in the order printed; a page repeated for copies once per copy.
  std::vector<int> PageNumberList;
  // The files written by the print up to and including this output.
  QStringList SavedFilePathList;
  TDateTime StartTime = 0;  // 0: the output never ran
  TDateTime EndTime = 0;
  QString ErrS;

  bool IsOK() const { return ErrS.isEmpty(); }
  void Clear() { *this = TPrintJobResult(); }
  // Copies of the lists' values in order; none empties the array.
  void SetPageNumberList(const QList<int>* pageNumberList);
  void SetSavedFilePathList(const QStringList* savedFilePathList);
};

struct TPrintResult {
  std::vector<TPrintJobResult> PrintJobs;  // one per printer kind, in the order met
  bool SimulatePrint = false;
  int ErrMsgType = 0;  // the error kind of NonPrintJobError, as in TResult
  QString NonPrintJobError;

  // Keeps ErrMsgType when the print context says so (TPrintContext::KeepErrMsgTypeOnClear).
  void Clear();
  bool IsOK() const;
  // NonPrintJobError when set, else the entries' errors, each after two line feeds once the
  // text gathered is not empty.
  QString ErrS() const;
  TResult GetTResult() const;
  // Takes the error text and kind of the record; PrintJobs stay.
  void SetFromTResult(const TResult& res);
  // {"printResult": {"isOk", "error", "printJobs": [...]}} indented by 4.
  QString GetReport_JSON() const;
};

// Called after printing with the print data and what the output did.
using TOnAfterPrint =
    std::function<void(TDataRecords* printData, const TPrintJobResult& printJobResult)>;

}  // namespace kp
