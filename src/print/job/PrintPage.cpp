#include "print/job/PrintPage.h"

#include "model/data/DataRec.h"
#include "model/data/FieldValue.h"
#include "print/settings/PrintSettings.h"
#include "render/VisualLabel.h"

namespace kp {

namespace {

// The job's counting fields that page filling gives a placed label's record (beside its
// label's common values); a job holds thousands of these records, so each gets the room it
// takes and no more.
constexpr std::size_t kCountingValues = 15;
// The common values when they are made for the record (FillCommonDynamicValues sets six).
constexpr std::size_t kCommonValues = 6;

}  // namespace

TPrintPage::TPrintPage() = default;
TPrintPage::~TPrintPage() = default;

TPlacedLabel& TPrintPage::AddToLabelsAsCopy(TVisualLabel* visualLabel, int designIndex,
                                            const TDataRec* dynamicData, int indexInPrintData,
                                            const TDataRec* commonValues) {
  int printedCount = 0;
  if (designIndex >= 0 && designIndex < visualLabel->VisualDesigns->Count()) {
    printedCount = visualLabel->VisualDesigns->Items(designIndex)->DesignPrintedCount;
    auto& actual = visualLabel->ActualDesignIndexesToPrint;
    if (std::find(actual.begin(), actual.end(), designIndex) == actual.end())
      actual.push_back(designIndex);
  }
  std::unique_ptr<TDataRec> record;
  if (dynamicData) record = LabelRecord(*visualLabel, designIndex, *dynamicData, commonValues);
  Labels.emplace_back(visualLabel, designIndex, std::move(record), indexInPrintData, printedCount);
  return Labels.back();
}

std::unique_ptr<TDataRec> TPrintPage::LabelRecord(const TVisualLabel& visualLabel, int designIndex,
                                                  const TDataRec& dynamicData,
                                                  const TDataRec* commonValues) {
  auto record = std::make_unique<TDataRec>();
  // Room for the common values and the job's counting values that filling adds.
  std::size_t added = kCountingValues + kCommonValues;
  if (commonValues) {
    added = kCountingValues;
    for (const TFieldValue& common : commonValues->FieldsValues)
      if (dynamicData.GetFieldValueIndex(common.Field) < 0) ++added;
  }
  record->FieldsValues.reserve(dynamicData.FieldsValues.size() + added);
  record->Assign(&dynamicData);
  if (commonValues == nullptr)
    visualLabel.FillCommonDynamicValuesOf(*record, designIndex);
  else
    for (const TFieldValue& common : commonValues->FieldsValues)
      record->SetValue(common.Field, common.Value);
  return record;
}

QRectF TPrintPage::GetCoordinate(int index) const {
  QRectF rect = coordinates_.at(static_cast<std::size_t>(index));
  if (Labels.empty()) return rect;
  // Without making a copy of the first label: its template tells what a copy would.
  const TPlacedLabel& front = Labels.front();
  const TVisualLabel* made = front.Made();
  TVisualLabel* owner = made ? made->LabelTemplateSource : front.Source();
  const bool printJob = made ? made->IsPrintJob : owner && owner->IsPrintJob;
  if (!printJob || owner == nullptr) return rect;
  const TPrintSettings& ps = GetPrintSettingsForPrint(*owner);
  const TDrawParams& p = ps.DrawParams;
  rect.translate(-p.PhysicalOffsetX, -p.PhysicalOffsetY);
  const int jobDpiX = std::max(ps.PrintJobDpi.X, 1);
  const int jobDpiY = std::max(ps.PrintJobDpi.Y, 1);
  if (p.DpiX != jobDpiX || p.DpiY != jobDpiY) {
    const double sx = double(p.DpiX) / jobDpiX;
    const double sy = double(p.DpiY) / jobDpiY;
    rect = QRectF(rect.left() * sx, rect.top() * sy, rect.width() * sx, rect.height() * sy);
  }
  return rect;
}

void TPrintPage::SetCoordinate(int index, const QRectF& value) {
  coordinates_.at(static_cast<std::size_t>(index)) = value;
}

}  // namespace kp
