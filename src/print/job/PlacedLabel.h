// A label placed on a page of a print job: the template, design and record it shows, and the
// label copy that draws it, made when first asked for.
#pragma once

#include "print/job/PrintJobFile.h"

#include <memory>

namespace kp {

class TDataRec;
class TVisualDesign;
class TVisualLabel;

// The label copy is made when first asked for (through ->, * or get()); Release lets the copy
// go after drawing and keeps what its elements showed, so that a page's labels need not all be
// held. A label placed ready (a print job file's) is kept as it is.
class TPlacedLabel {
 public:
  TPlacedLabel() = default;
  TPlacedLabel(std::unique_ptr<TVisualLabel> ready);  // NOLINT: a ready label is placed as is
  TPlacedLabel(TVisualLabel* source, int designIndex, std::unique_ptr<TDataRec> record,
               int indexInPrintData, int printedCount);
  TPlacedLabel(TPlacedLabel&&) noexcept;
  TPlacedLabel& operator=(TPlacedLabel&&) noexcept;
  ~TPlacedLabel();

  TVisualLabel* get() const;
  // The copy when it is made (or the ready label); null otherwise.
  TVisualLabel* Made() const { return label_.get(); }
  TVisualLabel* operator->() const { return get(); }
  TVisualLabel& operator*() const { return *get(); }

  // Without making the copy: the template, the design, the record with the job's counting
  // values, and the design's printed count when the label was placed.
  TVisualLabel* Source() const;
  int DesignIndex() const;
  TDataRec* Record() const;
  int PrintedCount() const;
  // The template's visual design that the label shows (a ready label's own without a template).
  TVisualDesign* SourceDesign() const;
  // Drops the copy of a label placed by page filling, keeping the elements' shown values.
  void Release();
  // The record of a label placed without one yet, before its copy is made.
  void GiveRecord(std::unique_ptr<TDataRec> record) { record_ = std::move(record); }
  // What the elements showed when the copy was let go; null before.
  const std::vector<TShownElement>* ShownElements() const { return shown_.get(); }
  // Whether asking for the label (->, * or get()) would make its copy now: neither the copy nor
  // what its elements showed is at hand.
  bool CopyMadeWhenAsked() const { return lazy_ && !label_ && source_ != nullptr && !shown_; }

 private:
  mutable std::unique_ptr<TVisualLabel> label_;
  TVisualLabel* source_ = nullptr;
  int designIndex_ = 0;
  mutable std::unique_ptr<TDataRec> record_;  // while the copy is not made
  int indexInPrintData_ = -1;
  int printedCount_ = 0;
  bool lazy_ = false;
  std::unique_ptr<std::vector<TShownElement>> shown_;
};

}  // namespace kp
