/*
 * Owns the detail records of one record and copies them deeply.
 */
#include "model/data/RecordDetails.h"

#include "model/data/DataRec.h"

namespace kp {

// Defined here because the list's unique pointers need the complete TDataRec to free it.
TRecordDetails::TRecordDetails() = default;
TRecordDetails::~TRecordDetails() = default;

void TRecordDetails::Assign(const TRecordDetails* source) {
  if (source == this) return;
  // The copies are built aside and swapped in last, so an exception on the way leaves the old
  // records in place.
  std::vector<std::unique_ptr<TDataRec>> copies;
  if (source) {
    copies.reserve(source->Items.size());
    for (const auto& record : source->Items) {
      auto copy = std::make_unique<TDataRec>();
      copy->Assign(record.get());
      copies.push_back(std::move(copy));
    }
  }
  Items.swap(copies);
}

void TRecordDetails::CLear() { Items.clear(); }

TDataRec* TRecordDetails::Add(std::unique_ptr<TDataRec> record) {
  Items.push_back(std::move(record));
  return Items.back().get();
}

}  // namespace kp
