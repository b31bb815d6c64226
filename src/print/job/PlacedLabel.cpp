/*
 * Keeps a placed label either as light parts (template pointer, design index, record, count) or as
 * a full copy built from them. get() turns the parts into the copy and Release() turns it back,
 * the record moving along each time, so the accessors ask the copy when there is one and the parts
 * otherwise. The template is not owned and must outlive its use here.
 */
#include "print/job/PlacedLabel.h"

#include "model/data/DataRec.h"
#include "print/job/PrintJobFile.h"
#include "render/VisualLabel.h"

namespace kp {

TPlacedLabel::TPlacedLabel(std::unique_ptr<TVisualLabel> ready) : label_(std::move(ready)) {}

TPlacedLabel::TPlacedLabel(TVisualLabel* source, int designIndex, std::unique_ptr<TDataRec> record,
                           int indexInPrintData, int printedCount)
    : source_(source),
      designIndex_(designIndex),
      record_(std::move(record)),
      indexInPrintData_(indexInPrintData),
      printedCount_(printedCount),
      lazy_(true) {}

TPlacedLabel::TPlacedLabel(TPlacedLabel&&) noexcept = default;
TPlacedLabel& TPlacedLabel::operator=(TPlacedLabel&&) noexcept = default;
TPlacedLabel::~TPlacedLabel() = default;

// Const, yet it fills label_ and empties record_, so two threads must not make the first call on
// one label at once.
TVisualLabel* TPlacedLabel::get() const {
  if (label_ || !lazy_ || source_ == nullptr) return label_.get();
  auto copy = std::make_unique<TVisualLabel>();
  copy->Assign(source_);
  copy->SetDesignIndex(designIndex_);
  copy->AdoptDynamicData(std::move(record_));
  copy->LabelTemplateSource = source_;
  copy->DynamicDataSourceIndexInPrintData = indexInPrintData_;
  if (designIndex_ >= 0 && designIndex_ < copy->VisualDesigns->Count())
    copy->VisualDesigns->Items(designIndex_)->DesignPrintedCount = printedCount_;
  label_ = std::move(copy);
  return label_.get();
}

TVisualLabel* TPlacedLabel::Source() const {
  return lazy_ ? source_ : label_ ? label_->LabelTemplateSource : nullptr;
}

int TPlacedLabel::DesignIndex() const { return label_ ? label_->DesignIndex() : designIndex_; }

TDataRec* TPlacedLabel::Record() const { return label_ ? label_->DynamicData() : record_.get(); }

int TPlacedLabel::PrintedCount() const {
  if (!label_) return printedCount_;
  const int d = label_->DesignIndex();
  return d >= 0 && d < label_->VisualDesigns->Count()
             ? label_->VisualDesigns->Items(d)->DesignPrintedCount
             : 0;
}

TVisualDesign* TPlacedLabel::SourceDesign() const {
  // Only a ready label without a template reaches get() with something to return; a lazy one uses
  // its source, so no copy is made here.
  TVisualLabel* owner = Source() ? Source() : get();
  const int d = DesignIndex();
  if (owner == nullptr || d < 0 || d >= owner->VisualDesigns->Count()) return nullptr;
  return owner->VisualDesigns->Items(d);
}

void TPlacedLabel::Release() {
  if (!lazy_ || !label_) return;
  // Everything is read out before reset() destroys the copy; PrintedCount() still finds label_ set
  // and so takes the copy's current count, not the stored one.
  shown_ = std::make_unique<std::vector<TShownElement>>(TPrintJobFile::ShownElements(*label_));
  designIndex_ = label_->DesignIndex();
  printedCount_ = PrintedCount();
  record_ = label_->TakeDynamicData();
  label_.reset();
}

}  // namespace kp
