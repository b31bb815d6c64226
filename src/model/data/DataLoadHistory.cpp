/*
 * Stores a copy of loaded records in a bounded list; the test for an empty list ends the trimming
 * even when MaxCount is 0, and the new entry is then still added.
 */
#include "model/data/DataLoadHistory.h"

namespace kp {

void TDataLoadHistory::Add(const TDataRecords& records) {
  while (!Items.empty() && static_cast<int>(Items.size()) >= MaxCount) Items.erase(Items.begin());
  auto entry = std::make_unique<TDataLoadHistoryRecord>();
  entry->Records.Assign(records);
  entry->LoadTime = QDateTime::currentDateTime();
  Items.push_back(std::move(entry));
}

}  // namespace kp
