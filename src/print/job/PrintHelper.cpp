#include "print/job/PrintHelper.h"

#include "foundation/Exceptions.h"
#include "print/job/LabelLocations.h"
#include "print/job/PrintOperation.h"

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
