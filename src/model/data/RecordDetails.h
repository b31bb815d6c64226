// The detail records of one print-data record (the lines of an order, the items of a box).
#pragma once

#include <memory>
#include <vector>

namespace kp {

class TDataRec;

class TRecordDetails {
 public:
  TRecordDetails();
  ~TRecordDetails();
  TRecordDetails(const TRecordDetails&) = delete;
  TRecordDetails& operator=(const TRecordDetails&) = delete;

  // Frees own records, then appends a full copy of each source record; none leaves it empty.
  void Assign(const TRecordDetails* source);
  void CLear();
  int Count() const { return static_cast<int>(Items.size()); }
  TDataRec* Add(std::unique_ptr<TDataRec> record);

  std::vector<std::unique_ptr<TDataRec>> Items;
};

}  // namespace kp
