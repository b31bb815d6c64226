// The one entry into printing: a caller describes what it wants in a print configuration, and
// the print operation (TPrintOperation) resolves the labels, gathers each label's print data
// (the caller's, the request's, the label's own or an import), and builds and prints one job
// per label (TPrintJobStarter).
#pragma once

#include "foundation/Result.h"
#include "print/job/PrintConfig.h"
#include "print/job/PrintJobStarter.h"
#include "print/job/PrintObject.h"
#include "print/job/PrintResult.h"
#include "printdata/PrintDataBatches.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace kp {

class TAPIParams;
class TVisualLabel;

class TPrintHelper {
 public:
  using TPrintConfig = kp::TPrintConfig;

  TPrintHelper() = delete;

  // The whole print operation. Never raises for an ordinary failure: the result carries the
  // error text and its kind, or the job results.
  static TPrintResult RunPrintOperation(TPrintConfig config);
  // The ready print data of a request that names a file of a bare array of records (relative to
  // the base folder): the file opened to be read in batches while the pages print
  // (TPrintConfig::PrintDataBatches), its first batch made the request's print data. None when
  // the file is to be read whole by TAPIParams::ReadReadyDataText, which names any error.
  static std::shared_ptr<TPrintDataBatches> ReadyDataBatches(
      TAPIParams& request, const QString& baseFolder,
      int batchRecords = TPrintDataBatches::kBatchRecords);
  // Builds one job and prints it, or hands it to the print settings and preview window.
  static TPrintResult StartPrintJob(TPrintJobStart start);
  // The files a location text names (TLabelLocations::Expand).
  static QStringList ExpandLabelLocations(const QString& locationText);
  // Appends copies of the labels of the location text; stops at the first missing label with
  // its error in the result. The list owns what is appended.
  static void LoadVisualLabels(const QString& locationText,
                               std::vector<std::unique_ptr<TVisualLabel>>& labels, TResult& result);
};

}  // namespace kp
