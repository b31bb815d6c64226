/*
 * Gives a host function access to its arguments, which lie on the run's value stack from base_ on.
 * They are addressed by index into the vector, not by pointer, so the view survives a reallocation
 * of the stack. Arg and SetArg both look through a reference slot, which is how var and out
 * parameters reach the caller's variable.
 */
#include "platform/pascal/PascalCall.h"

#include "foundation/Exceptions.h"
#include "platform/pascal/PascalType.h"

namespace kp {

TPascalCall::TPascalCall(TPascalRun& run, std::vector<TPascalValue>& stack, size_t base, int count,
                         const TPascalSignature* signature, const TPascalValue* self,
                         const TPascalClass* constructs)
    : run_(run),
      stack_(stack),
      base_(base),
      count_(count),
      signature_(signature),
      self_(self),
      constructs_(constructs) {}

TPascalValue TPascalCall::Arg(int index) const {
  // An index outside the passed arguments reads as a default value instead of failing; SetArg
  // raises an exception for the same index.
  if (index < 0 || index >= count_) return TPascalValue();
  const TPascalValue& v = stack_[base_ + static_cast<size_t>(index)];
  return v.Kind() == TPascalValueKind::Ref ? v.Deref() : v;
}

void TPascalCall::SetArg(int index, const TPascalValue& value) {
  if (index < 0 || index >= count_)
    throw TException(QStringLiteral("Parameter index out of range (%1)").arg(index));
  TPascalValue& slot = stack_[base_ + static_cast<size_t>(index)];
  // Without a signature, or past its last parameter, there is no declared type and the value is
  // stored as it is.
  const TPascalType* type = signature_ && static_cast<size_t>(index) < signature_->params.size()
                                ? signature_->params[static_cast<size_t>(index)].type
                                : nullptr;
  const TPascalValue converted = type ? ConvertToType(value, type) : value;
  if (slot.Kind() == TPascalValueKind::Ref)
    AssignValue(slot.Deref(), converted);
  else
    slot = converted;
}

}  // namespace kp
