// What a host function sees of one call from a script: its arguments (var parameters
// writable), the object a method runs on, and the run it belongs to.
#pragma once

#include "platform/pascal/PascalValue.h"

#include <functional>
#include <memory>
#include <vector>

namespace kp {

class TPascalClass;
class TPascalRun;
struct TPascalSignature;

class TPascalCall {
 public:
  TPascalCall(TPascalRun& run, std::vector<TPascalValue>& stack, size_t base, int count,
              const TPascalSignature* signature, const TPascalValue* self,
              const TPascalClass* constructs = nullptr);

  int ArgCount() const { return count_; }
  // The argument, read through the reference for var and out parameters. Arguments arrive
  // converted to the declared parameter types.
  TPascalValue Arg(int index) const;
  qint64 IntArg(int index) const { return Arg(index).AsInt(); }
  double FloatArg(int index) const { return Arg(index).AsFloat(); }
  bool BoolArg(int index) const { return Arg(index).AsBool(); }
  QString StringArg(int index) const { return Arg(index).AsString(); }
  // Writes a var or out parameter (converted to its declared type).
  void SetArg(int index, const TPascalValue& value);

  // The object a method or property runs on (none for functions and constructors).
  TPascalObject* Self() const { return self_ ? self_->Object() : nullptr; }
  template <typename T>
  T* SelfAs() const {
    return dynamic_cast<T*>(Self());
  }

  // For a constructor: the class named in the call (TMyList.Create may run a constructor
  // that TMyList inherited).
  const TPascalClass* ConstructedClass() const { return constructs_; }

  TPascalRun& Run() const { return run_; }

  // Work done besides the texts of the arguments and the result (which count by themselves),
  // in characters of text handled: counted against the run's step limit after the call.
  void AddWork(qint64 characters) { work_ += characters; }
  qint64 Work() const { return work_; }

 private:
  TPascalRun& run_;
  std::vector<TPascalValue>& stack_;
  size_t base_;
  int count_;
  const TPascalSignature* signature_;
  const TPascalValue* self_;
  const TPascalClass* constructs_;
  qint64 work_ = 0;
};

// A host function, method, constructor or property accessor. It reports a script error by
// raising kp::TException (kp::EConvertError becomes the script's EConvertError).
using TPascalNativeFunction = std::function<TPascalValue(TPascalCall& call)>;

}  // namespace kp
