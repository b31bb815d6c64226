// A call of a run-time library routine that the compiler handles itself (Length, Copy, Inc,
// SetLength, Write ...), evaluated without a host-function look-up.
#pragma once

#include "platform/pascal/PascalNode.h"

namespace kp {

class TIntrinsicExpr : public TPascalExpr {
 public:
  // `aux` is the type SetLength gives new elements (the array or text type).
  TIntrinsicExpr(const TPascalType* type, TPascalIntrinsic which, TPascalExprList args,
                 TPascalPos pos, const TPascalType* aux = nullptr)
      : TPascalExpr(type, pos), which_(which), args_(std::move(args)), aux_(aux) {}
  TPascalValue Eval(TPascalExec& x) override;
  qint64 EvalInt(TPascalExec& x) override;
  double EvalFloat(TPascalExec& x) override;
  QString EvalStr(TPascalExec& x) override;
  bool IsPure() const override;

 private:
  TPascalIntrinsic which_;
  TPascalExprList args_;
  const TPascalType* aux_;
};

}  // namespace kp
