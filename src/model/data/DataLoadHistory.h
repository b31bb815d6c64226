// The last loads of print data, oldest first, each a full copy of the records.
#pragma once

#include "model/data/DataRecords.h"

#include <QDateTime>

#include <memory>
#include <vector>

namespace kp {

struct TDataLoadHistoryRecord {
  TDataRecords Records;
  QDateTime LoadTime;  // local time of the load
};

class TDataLoadHistory {
 public:
  // Drops the oldest entries while MaxCount are held, then appends a copy stamped now.
  void Add(const TDataRecords& records);
  void Clear() { Items.clear(); }

  std::vector<std::unique_ptr<TDataLoadHistoryRecord>> Items;
  int MaxCount = 10;
};

}  // namespace kp
