/*
 * Passes print requests on to the classes that carry them out. Its own work is to turn an
 * exception of the whole operation into a result, and to decide whether a request's data file can
 * be read in batches.
 */
#include "print/job/PrintHelper.h"

#include "foundation/Exceptions.h"
#include "model/data/DataRecords.h"
#include "model/requests/APIParams.h"
#include "model/settings/FolderMacros.h"
#include "print/job/LabelLocations.h"
#include "print/job/PrintOperation.h"

#include <QDir>
#include <QFileInfo>

namespace kp {

TPrintResult TPrintHelper::RunPrintOperation(TPrintConfig config) {
  try {
    return TPrintOperation(std::move(config)).Run();
  } catch (...) {
    TPrintResult result;
    result.Clear();
    result.NonPrintJobError = CurrentExceptionMessage();
    return result;
  }
}

// The request changes only after a first batch has been read, so a null return leaves it as it was
// for the whole read.
std::shared_ptr<TPrintDataBatches> TPrintHelper::ReadyDataBatches(TAPIParams& request,
                                                                  const QString& baseFolder,
                                                                  int batchRecords) {
  const QString text = request.Data.trimmed();
  if (text.isEmpty() || request.Encoding != kUTF8CodePage) return nullptr;
  const QString path = QDir::cleanPath(MakeAbsolutePath(text, baseFolder));
  // Text that names no existing file, such as the records themselves, ends here.
  if (!QFileInfo(path).isFile()) return nullptr;
  auto batches = std::make_shared<TPrintDataBatches>(batchRecords);
  if (!batches->Open(path).isEmpty()) return nullptr;
  auto first = std::make_unique<TDataRecords>();
  if (!batches->ReadNext(*first).isEmpty()) return nullptr;
  // The reader is now past these records, so the caller needs both: the request's data first, then
  // the batches.
  request.PrintData = std::move(first);
  return batches;
}

// Unlike RunPrintOperation it has no catch, so what the starter throws reaches the caller.
TPrintResult TPrintHelper::StartPrintJob(TPrintJobStart start) {
  return TPrintJobStarter(std::move(start)).Run();
}

QStringList TPrintHelper::ExpandLabelLocations(const QString& locationText) {
  return TLabelLocations::Expand(locationText);
}

void TPrintHelper::LoadVisualLabels(const QString& locationText,
                                    std::vector<std::unique_ptr<TVisualLabel>>& labels,
                                    TResult& result) {
  TLabelLocations::LoadVisualLabels(locationText, labels, result);
}

}  // namespace kp
