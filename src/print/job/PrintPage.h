// One page of a print job: the labels placed on it in placing order, their rectangles, and the
// grouping value and output file of the page.
#pragma once

#include "print/job/PlacedLabel.h"

#include <QRectF>
#include <QString>

#include <algorithm>
#include <vector>

namespace kp {

class TDataRec;
class TVisualLabel;

class TPrintPage {
 public:
  TPrintPage();
  TPrintPage(const TPrintPage&) = delete;
  TPrintPage& operator=(const TPrintPage&) = delete;
  ~TPrintPage();

  // A copy of the label for the design and record, placed next on the page: it shows the
  // record and remembers the template it came from. A valid design takes the template's
  // printed count and joins the designs the template actually prints.
  // With commonValues (what FillCommonDynamicValuesOf gives a record of the label and design,
  // made once for many records), the record takes those values instead of making them again.
  TPlacedLabel& AddToLabelsAsCopy(TVisualLabel* visualLabel, int designIndex,
                                  const TDataRec* dynamicData, int indexInPrintData,
                                  const TDataRec* commonValues = nullptr);
  // The record that AddToLabelsAsCopy gives the label it places; any thread, when the others
  // only read the records given.
  static std::unique_ptr<TDataRec> LabelRecord(const TVisualLabel& visualLabel, int designIndex,
                                               const TDataRec& dynamicData,
                                               const TDataRec* commonValues);
  // The rectangle of a position, in device pixels. A page of a print job file is corrected for
  // the printer the job prints on now: its physical offsets, and its resolution against the
  // file's.
  QRectF GetCoordinate(int index) const;
  void SetCoordinate(int index, const QRectF& value);
  // The rectangle as stored, without the correction of a print job file's page.
  QRectF StoredCoordinate(int index) const { return coordinates_.at(std::size_t(index)); }
  void AddCoordinate(const QRectF& value) { coordinates_.push_back(value); }
  void TrimCoordinates(int count) { coordinates_.resize(std::size_t(std::max(count, 0))); }
  int CoordinateCount() const { return static_cast<int>(coordinates_.size()); }
  int LabelCount() const { return static_cast<int>(Labels.size()); }

  // The placed labels in placing order.
  std::vector<TPlacedLabel> Labels;
  QString GroupingFieldValue;
  QString PrintToFilePath;

 private:
  // The skipped positions at the start of the job's first page, one per label, then the empty
  // positions that complete the page.
  std::vector<QRectF> coordinates_;
};

}  // namespace kp
