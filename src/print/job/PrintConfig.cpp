#include "print/job/PrintConfig.h"

#include "model/data/DataRecords.h"

namespace kp {

// Out of line: the shared records need the whole class.
TPrintConfig TPrintConfig::WithPrintData(std::unique_ptr<TDataRecords> value) const {
  return With(&TPrintConfig::PrintData, std::move(value));
}

}  // namespace kp
