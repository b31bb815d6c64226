// Dynamic content of an element: the text shown for the current record, designer warnings,
// padding, prefix and postfix, visibility by formula and the copies that show record details.
#pragma once

namespace kp {

struct TResult;
class TVisualLabelElement;

// Made for one evaluation of one element; what differs by kind is asked of its content.
class TElementEvaluation {
 public:
  explicit TElementEvaluation(TVisualLabelElement& element) : element_(element) {}

  // The text shown, errors, warnings and visibility. A print-job copy keeps what it has.
  void Evaluate(bool isPrinting);
  void ExecuteFormula();
  void ExecuteScript();
  void SetVisibilityByFormula();
  // One evaluated and placed copy per detail row of the current record; entry 0 is the
  // element itself.
  void FillRecordDetails(bool isPrinting);

 private:
  // Resets the barcode overrides and, in edit mode, empties the unbound-variable list (made on
  // first use); true in edit mode.
  bool Prepare();
  // The warning for template variables that no data supplies, by the label's fields.
  void SetUnboundVariablesWarning();

  TVisualLabelElement& element_;
};

// A visibility formula's result: a Boolean as it is, a number visible when it is 1; any other
// result leaves `visible` as it is.
void SetVisibilityFromResult(const TResult& result, bool& visible);

}  // namespace kp
