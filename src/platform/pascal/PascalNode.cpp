/*
 * Runs a compiled script by walking its tree. Expressions offer typed methods such as EvalInt and
 * EvalStr beside the general Eval, and Place gives the storage behind a variable; statements
 * return a flow code that blocks hand upwards until a loop or a routine absorbs it. Variables live
 * in frames, arrays of slots reached through x.display by nesting level, which RunFrame installs
 * and restores around each body. Errors travel as C++ exceptions: RunStatement and native calls
 * turn host exceptions into EPascalError with a position, and the try statements catch them.
 */
#include "platform/pascal/PascalNode.h"

#include "foundation/Exceptions.h"
#include "platform/pascal/PascalException.h"
#include "platform/pascal/PascalLibrary.h"
#include "platform/pascal/PascalRun.h"

#include <cmath>
#include <limits>

namespace kp {

namespace {

[[noreturn]] void RangeError(qint64 index, TPascalPos pos) {
  throw EPascalError(QStringLiteral("Index out of range (%1)").arg(index),
                     QStringLiteral("ERangeError"), pos);
}

[[noreturn]] void DivisionByZero(TPascalPos pos) {
  throw EPascalError(QStringLiteral("Division by zero"), QStringLiteral("EDivByZero"), pos);
}

[[noreturn]] void NilObject(TPascalPos pos) {
  throw EPascalError(QStringLiteral("Access violation: the object is nil"),
                     QStringLiteral("Exception"), pos);
}

[[noreturn]] void FreedObject(TPascalPos pos) {
  throw EPascalError(QStringLiteral("Access violation: the object has been freed"),
                     QStringLiteral("Exception"), pos);
}

[[noreturn]] void IntegerOverflow(TPascalPos pos) {
  throw EPascalError(QStringLiteral("Integer overflow"), QStringLiteral("EIntOverflow"), pos);
}

// Characters of a text argument or result of a call (var parameters, which may no longer
// refer to anything after the call, are not counted).
qint64 TextSizeOf(const TPascalValue& v) {
  return v.Kind() == TPascalValueKind::String ? v.RawString().size() : 0;
}

// Errors of host code become script errors at the position of the call.
[[noreturn]] void RethrowAsScriptError(TPascalPos pos) {
  // Must be called from inside a catch block, since the bare throw re-raises the exception being
  // handled. Clauses are tried in order, so the specific types stand before the general ones; an
  // exception of a type not listed leaves unchanged.
  try {
    throw;
  } catch (EPascalError& e) {
    // Only a missing position is filled in, so the innermost statement that saw the error keeps
    // its place while the error passes the enclosing ones.
    if (!e.Pos().IsSet()) e.SetPos(pos);
    throw;
  } catch (const EConvertError& e) {
    throw EPascalError(e.Message(), QStringLiteral("EConvertError"), pos);
  } catch (const TException& e) {
    throw EPascalError(e.Message(), QStringLiteral("Exception"), pos);
  } catch (const std::bad_alloc&) {
    throw EPascalError(QStringLiteral("Out of memory"), QStringLiteral("Exception"), pos);
  } catch (const std::exception& e) {
    throw EPascalError(QString::fromUtf8(e.what()), QStringLiteral("Exception"), pos);
  }
}

// Removes what a call pushed on the argument stack, also when it fails.
class ArgStackGuard {
 public:
  ArgStackGuard(std::vector<TPascalValue>& stack) : stack_(stack), base_(stack.size()) {}
  ~ArgStackGuard() { stack_.resize(base_); }
  size_t Base() const { return base_; }

 private:
  std::vector<TPascalValue>& stack_;
  // An index rather than an address, because pushing arguments can reallocate the vector.
  size_t base_;
};

// Gives Boolean expressions the numbers 0 and 1, so that sets, case labels and for loops can treat
// them like other ordinal values.
qint64 OrdinalOf(TPascalExpr& e, TPascalExec& x) {
  return e.Type()->kind == TPascalTypeKind::Boolean ? (e.EvalBool(x) ? 1 : 0) : e.EvalInt(x);
}

// Address that stands for a value in identity comparisons. References are followed to the value
// behind them, and both nil and kinds without an identity give nullptr, so two nils compare as
// equal.
const void* IdentityOf(const TPascalValue& v) {
  switch (v.Kind()) {
    case TPascalValueKind::Object:
      return v.Object();
    case TPascalValueKind::Routine:
      return v.RawRoutine();
    case TPascalValueKind::Array:
      return v.Array();
    case TPascalValueKind::Ref:
      return IdentityOf(v.Deref());
    default:
      return nullptr;
  }
}

// Runs a routine in a prepared frame whose parameter slots are filled.
TPascalValue RunFrame(TPascalExec& x, const TPascalRoutine& r, TPascalValue* frame,
                      TPascalPos pos) {
  // Locals are reset on entry to each call; the parameters were filled by the caller and are not
  // touched here.
  for (const TPascalSlotInit& init : r.locals) frame[init.slot] = DefaultValueOf(init.type);
  // Checked before the guard below exists, so a refused call changes neither the depth nor the
  // display.
  if (x.callDepth >= x.maxCallDepth || x.StackExhausted())
    throw EPascalError(QStringLiteral("Stack overflow"), QStringLiteral("EStackOverflow"), pos);
  // Puts the caller's frame back even when the body throws. With recursion, the inner call
  // replaces display[level] by its own frame, and without the restore the outer call would go on
  // reading the inner one's freed slots.
  struct Restore {
    TPascalExec& x;
    int level;
    TPascalValue* saved;
    ~Restore() {
      x.display[level] = saved;
      --x.callDepth;
    }
  } restore{x, r.level, x.display[r.level]};
  ++x.callDepth;
  x.display[r.level] = frame;
  // The returned flow is dropped: an Exit has done its work once the body has been left.
  if (r.body) r.body->Exec(x);
  // A negative result slot marks a routine without a result. The value can be moved out because
  // the frame is discarded after the call.
  return r.resultSlot >= 0 ? std::move(frame[r.resultSlot]) : TPascalValue();
}

}  // namespace

// Fallback for expressions that have no storage; the default Store and MakeRef both come through
// here and so fail on them.
TPascalValue& TPascalExpr::Place(TPascalExec&) {
  throw EPascalError(QStringLiteral("Variable expected"), QStringLiteral("Exception"), pos_);
}

// This form refers to the storage by plain address and relies on it outliving the reference. Field
// and index nodes override it to share ownership of their array instead.
TPascalValue TPascalExpr::MakeRef(TPascalExec& x) { return TPascalValue::RefTo(&Place(x)); }

void TPascalExpr::Store(TPascalExec& x, const TPascalValue& value) { AssignValue(Place(x), value); }

TPascalFlow RunStatement(TPascalExec& x, TPascalStmt& stmt) {
  // Charged before the statement runs, so the step limit also applies to statements that do
  // nothing.
  x.Step(stmt.Pos());
  try {
    return stmt.Exec(x);
  } catch (...) {
    RethrowAsScriptError(stmt.Pos());
  }
}

TPascalValue InvokeRoutine(TPascalExec& x, const TPascalRoutine& routine,
                           std::vector<TPascalValue>& args, TPascalPos pos) {
  // Takes the arguments as ready values and moves them out of args, so the caller's vector must
  // not be read afterwards. An argument that is not given becomes the declared default, or an
  // empty value if there is none.
  std::unique_ptr<TPascalValue[]> frame(new TPascalValue[static_cast<size_t>(routine.frameSize)]);
  const auto& params = routine.signature.params;
  for (size_t i = 0; i < params.size(); ++i) {
    TPascalValue arg = i < args.size()        ? std::move(args[i])
                       : params[i].hasDefault ? params[i].defaultValue
                                              : TPascalValue();
    // A reference is stored as it is, since converting it would cut the link to the caller's
    // variable; other arguments are converted to the parameter's type.
    frame[routine.paramSlots[i]] =
        params[i].IsByRef() ? std::move(arg) : ConvertToType(arg, params[i].type);
  }
  return RunFrame(x, routine, frame.get(), pos);
}

// Builds the script-visible object on first demand and stores it in the error, so later handlers
// and re-raises of the same error see one object. A class name the library does not know falls
// back to Exception.
std::shared_ptr<TPascalObject> ExceptionObjectOf(TPascalExec& x, EPascalError& error) {
  if (error.ExceptionObject()) return error.ExceptionObject();
  const TPascalClass* cls = x.program->library->FindClass(error.ClassName());
  if (!cls) cls = x.program->library->FindClass(QStringLiteral("Exception"));
  auto object = std::make_shared<TPascalExceptionObject>(cls, error.Message());
  error.SetExceptionObject(object);
  return object;
}

// ---- Places -------------------------------------------------------------------------------

TPascalValue TFieldExpr::Eval(TPascalExec& x) {
  // Reading through the place avoids copying the whole record. Without a place, the record is held
  // in a local until the field has been copied out.
  if (base_->HasPlace()) return Place(x);
  const TPascalValue record = base_->Eval(x);
  const TPascalArrayData* data = record.Array();
  if (!data) NilObject(pos_);
  return data->items[static_cast<size_t>(index_)];
}

TPascalValue& TFieldExpr::Place(TPascalExec& x) {
  TPascalArrayData* data = base_->Place(x).Array();
  if (!data) NilObject(pos_);
  return data->items[static_cast<size_t>(index_)];
}

// The reference shares ownership of the record's data, so it stays valid even if the variable
// holding the record is given another value.
TPascalValue TFieldExpr::MakeRef(TPascalExec& x) {
  std::shared_ptr<TPascalArrayData> data = base_->Place(x).ArrayPtr();
  if (!data) NilObject(pos_);
  return TPascalValue::RefTo(std::move(data), index_);
}

TPascalValue TIndexExpr::Eval(TPascalExec& x) {
  // The index is evaluated before the array is located, because it may call script code that
  // reassigns the array and would leave an earlier pointer dangling. The other methods of this
  // class keep the same order.
  const qint64 index = index_->EvalInt(x);
  if (base_->HasPlace()) {
    const TPascalArrayData* data = base_->Place(x).Array();
    // Indexes count from the declared lower bound: in an array[5..10], index 7 is item 2. Errors
    // report the script's index, not this offset, and an array without data has no valid index.
    const qint64 at = index - low_;
    if (!data || at < 0 || at >= static_cast<qint64>(data->items.size())) RangeError(index, pos_);
    return data->items[static_cast<size_t>(at)];
  }
  const TPascalValue array = base_->Eval(x);
  const TPascalArrayData* data = array.Array();
  const qint64 at = index - low_;
  if (!data || at < 0 || at >= static_cast<qint64>(data->items.size())) RangeError(index, pos_);
  return data->items[static_cast<size_t>(at)];
}

qint64 TIndexExpr::EvalInt(TPascalExec& x) {
  // The direct path below reads the integer in place and spares a copy of the item; an array
  // without storage takes the general route.
  if (!base_->HasPlace()) return Eval(x).RawInt();
  const qint64 index = index_->EvalInt(x);
  const TPascalArrayData* data = base_->Place(x).Array();
  const qint64 at = index - low_;
  if (!data || at < 0 || at >= static_cast<qint64>(data->items.size())) RangeError(index, pos_);
  return data->items[static_cast<size_t>(at)].RawInt();
}

TPascalValue& TIndexExpr::Place(TPascalExec& x) {
  const qint64 index = index_->EvalInt(x);
  TPascalArrayData* data = base_->Place(x).Array();
  const qint64 at = index - low_;
  if (!data || at < 0 || at >= static_cast<qint64>(data->items.size())) RangeError(index, pos_);
  return data->items[static_cast<size_t>(at)];
}

TPascalValue TIndexExpr::MakeRef(TPascalExec& x) {
  const qint64 index = index_->EvalInt(x);
  std::shared_ptr<TPascalArrayData> data = base_->Place(x).ArrayPtr();
  const qint64 at = index - low_;
  if (!data || at < 0 || at >= static_cast<qint64>(data->items.size())) RangeError(index, pos_);
  // Holds the array and the zero-based offset, not the item's address, so the reference also keeps
  // the array alive.
  return TPascalValue::RefTo(std::move(data), static_cast<int>(at));
}

qint64 TStrIndexExpr::EvalInt(TPascalExec& x) {
  const qint64 index = index_->EvalInt(x);
  if (base_->HasPlace()) {
    const QString& text = base_->Place(x).RawString();
    // String positions start at 1: for 'abc', index 3 reads at(2), while 0 and 4 raise a range
    // error.
    if (index < 1 || index > text.size()) RangeError(index, pos_);
    return text.at(index - 1).unicode();
  }
  const QString text = base_->EvalStr(x);
  if (index < 1 || index > text.size()) RangeError(index, pos_);
  return text.at(index - 1).unicode();
}

void TStrIndexExpr::Store(TPascalExec& x, const TPascalValue& value) {
  const qint64 index = index_->EvalInt(x);
  TPascalValue& place = base_->Place(x);
  // RawStringRef needs a value of String kind, so anything else in the place is first replaced by
  // its text.
  if (place.Kind() != TPascalValueKind::String) place.SetString(place.AsString());
  QString& text = place.RawStringRef();
  if (index < 1 || index > text.size()) RangeError(index, pos_);
  text[index - 1] = value.AsChar();
}

// ---- Calls --------------------------------------------------------------------------------

TPascalValue TNativeCallExpr::CallWith(TPascalExec& x, const TPascalNativeFunction& function,
                                       const TPascalValue* extra) {
  // The object is evaluated ahead of the arguments and kept in this local for the whole call; nil
  // and freed objects are refused before any argument runs.
  TPascalValue self;
  if (self_) {
    self = self_->Eval(x);
    if (!self.Object()) NilObject(pos_);
    if (self.Object()->IsFreed()) FreedObject(pos_);
  }
  // Remembers the stack height before the first push; the destructor drops the arguments on return
  // and on error alike.
  ArgStackGuard guard(x.argStack);
  const auto& params = signature_->params;
  for (size_t i = 0; i < args_.size(); ++i) {
    // Evaluated into a local first: a nested call uses the same stack and must have removed its
    // own arguments before this one is pushed, or the arguments would not lie side by side.
    TPascalValue arg =
        i < params.size() && params[i].IsByRef() ? args_[i]->MakeRef(x) : args_[i]->Eval(x);
    x.argStack.push_back(std::move(arg));
  }
  // The value assigned to a property goes last, after any index arguments.
  if (extra) x.argStack.push_back(*extra);
  TPascalCall call(*x.run, x.argStack, guard.Base(),
                   static_cast<int>(x.argStack.size() - guard.Base()), signature_,
                   self_ ? &self : nullptr, constructs_);
  TPascalValue result;
  try {
    result = function(call);
  } catch (...) {
    RethrowAsScriptError(pos_);
  }
  // Text work is charged after the call, as the work the routine reported plus the sizes of its
  // text result and arguments. This has to happen while the arguments are still on the stack.
  qint64 work = call.Work() + TextSizeOf(result);
  for (size_t i = guard.Base(); i < x.argStack.size(); ++i) work += TextSizeOf(x.argStack[i]);
  x.ChargeText(work, pos_);
  if (type_->kind == TPascalTypeKind::Void) return TPascalValue();
  // The result may not fit the declared type, so a failed conversion is also reported at the call.
  try {
    return ConvertToType(result, type_);
  } catch (...) {
    RethrowAsScriptError(pos_);
  }
}

TPascalValue TNativeCallExpr::Eval(TPascalExec& x) { return CallWith(x, *function_, nullptr); }

bool TNativeCallExpr::IsPure() const {
  // A method call never counts as pure, whatever its flag says; a plain function also needs
  // arguments that are pure themselves.
  if (!pure_ || self_) return false;
  for (const auto& a : args_)
    if (!a->IsPure()) return false;
  return true;
}

void TPropertyExpr::Store(TPascalExec& x, const TPascalValue& value) {
  CallWith(x, member_->setter, &value);
}

// Arguments go straight into the new frame while the display still shows the caller's variables;
// RunFrame switches frames afterwards. Unlike InvokeRoutine, this path fills in no defaults and
// converts nothing, so args_ must hold one expression of the right type for each parameter.
TPascalValue TScriptCallExpr::Eval(TPascalExec& x) {
  const TPascalRoutine& r = *routine_;
  std::unique_ptr<TPascalValue[]> frame(new TPascalValue[static_cast<size_t>(r.frameSize)]);
  const auto& params = r.signature.params;
  for (size_t i = 0; i < params.size(); ++i) {
    TPascalValue& slot = frame[r.paramSlots[i]];
    switch (params[i].mode) {
      case TPascalParamMode::Var:
      case TPascalParamMode::Out:
        slot = args_[i]->MakeRef(x);
        break;
      case TPascalParamMode::Const:
        slot = args_[i]->Eval(x);
        break;
      case TPascalParamMode::Value:
        // A value parameter is stored through CopyForStorage, as a variable of the routine's own,
        // whereas a const parameter takes the evaluated value as it is.
        slot = CopyForStorage(args_[i]->Eval(x));
        break;
    }
  }
  return RunFrame(x, r, frame.get(), pos_);
}

TPascalValue TIndirectCallExpr::Eval(TPascalExec& x) {
  // The target is evaluated before the arguments and checked at once, so calling nil fails without
  // running them.
  const TPascalValue target = target_->Eval(x);
  const TPascalRoutine* routine = target.RawRoutine();
  if (target.Kind() != TPascalValueKind::Routine || !routine)
    throw EPascalError(QStringLiteral("Could not call a nil procedure"),
                       QStringLiteral("Exception"), pos_);
  std::vector<TPascalValue> args;
  args.reserve(args_.size());
  for (size_t i = 0; i < args_.size(); ++i)
    args.push_back(byRef_[i] ? args_[i]->MakeRef(x) : CopyForStorage(args_[i]->Eval(x)));
  return InvokeRoutine(x, *routine, args, pos_);
}

// ---- Conversions --------------------------------------------------------------------------

TPascalValue TConvertExpr::Eval(TPascalExec& x) {
  // Each conversion is computed either here or in one typed method, and the two sides call each
  // other for the rest. A new conversion needs its code in one of them: if Eval sends it to
  // EvalInt and EvalInt leaves it to the default branch, the two call each other without end.
  switch (conversion_) {
    case TPascalConversion::IntToFloat:
    case TPascalConversion::VariantToFloat:
    case TPascalConversion::RoundFloat:
      return TPascalValue(EvalFloat(x));
    case TPascalConversion::CharToString:
    case TPascalConversion::VariantToString:
      return TPascalValue(EvalStr(x));
    case TPascalConversion::ToVariant: {
      TPascalValue v = inner_->Eval(x);
      // A Variant holds no character kind from here: a Char goes in as a one-character text.
      if (v.Kind() == TPascalValueKind::Char) return TPascalValue(v.AsString());
      // Decided by the static type, so the Variant is marked as Boolean and later operators can
      // tell it from a number.
      if (inner_->Type()->kind == TPascalTypeKind::Boolean) return TPascalValue(v.RawBool());
      return v;
    }
    case TPascalConversion::VariantToInt:
    case TPascalConversion::Narrow:
    case TPascalConversion::OrdToInt:
    case TPascalConversion::IntToEnum:
      return TPascalValue(EvalInt(x));
    case TPascalConversion::VariantToBool:
    case TPascalConversion::IntToBool:
      return TPascalValue(EvalBool(x));
    case TPascalConversion::VariantToChar:
    case TPascalConversion::IntToChar:
      return TPascalValue::FromChar(QChar(static_cast<char16_t>(EvalInt(x))));
    case TPascalConversion::ClassCast: {
      TPascalValue v = inner_->Eval(x);
      const TPascalObject* object = v.Object();
      // Nil passes any class cast; an object must be of the target class or derive from it.
      if (object && !object->Class()->InheritsFrom(type_->cls))
        throw EPascalError(QStringLiteral("Invalid class typecast"), QStringLiteral("EInvalidCast"),
                           pos_);
      return v;
    }
    case TPascalConversion::ToOpenArray:
      return inner_->Eval(x);
  }
  return inner_->Eval(x);
}

qint64 TConvertExpr::EvalInt(TPascalExec& x) {
  switch (conversion_) {
    case TPascalConversion::VariantToInt: {
      const TPascalValue v = inner_->Eval(x);
      const qint64 i = v.AsInt();
      // Only Integer targets are narrowed; other ordinal types take the number as it is.
      return type_->kind == TPascalTypeKind::Integer ? NarrowInteger(type_, i) : i;
    }
    case TPascalConversion::Narrow:
      return NarrowInteger(type_, inner_->EvalInt(x));
    case TPascalConversion::OrdToInt:
    case TPascalConversion::IntToEnum: {
      const qint64 v = OrdinalOf(*inner_, x);
      return type_->kind == TPascalTypeKind::Integer ? NarrowInteger(type_, v) : v;
    }
    case TPascalConversion::IntToChar:
      // Keeps the low 16 bits: 65601 is 65536 + 65 and gives 'A'.
      return static_cast<char16_t>(OrdinalOf(*inner_, x));
    case TPascalConversion::VariantToChar:
      return inner_->Eval(x).AsChar().unicode();
    default:
      return Eval(x).RawInt();
  }
}

double TConvertExpr::EvalFloat(TPascalExec& x) {
  switch (conversion_) {
    case TPascalConversion::IntToFloat:
      return static_cast<double>(inner_->EvalInt(x));
    case TPascalConversion::VariantToFloat: {
      double v = inner_->Eval(x).AsFloat();
      // Currency keeps four decimals: 1.23456 becomes 12345.6, is rounded to 12346 and ends as
      // 1.2346.
      if (type_->isCurrency) v = std::nearbyint(v * 10000.0) / 10000.0;
      if (type_->isSingle) v = static_cast<float>(v);
      return v;
    }
    case TPascalConversion::RoundFloat: {
      const double v = inner_->Type()->kind == TPascalTypeKind::Integer
                           ? static_cast<double>(inner_->EvalInt(x))
                           : inner_->EvalFloat(x);
      if (type_->isCurrency) return std::nearbyint(v * 10000.0) / 10000.0;
      // A target that is not Currency is taken as Single, so going through float drops the extra
      // digits: 0.1 comes back as about 0.100000001.
      return static_cast<float>(v);
    }
    default:
      return Eval(x).RawFloat();
  }
}

bool TConvertExpr::EvalBool(TPascalExec& x) {
  switch (conversion_) {
    case TPascalConversion::VariantToBool:
      return inner_->Eval(x).AsBool();
    case TPascalConversion::IntToBool:
      return OrdinalOf(*inner_, x) != 0;
    default:
      return Eval(x).RawBool();
  }
}

QString TConvertExpr::EvalStr(TPascalExec& x) {
  switch (conversion_) {
    case TPascalConversion::CharToString:
      // Char expressions deliver their character code through EvalInt.
      return QString(QChar(static_cast<char16_t>(inner_->EvalInt(x))));
    case TPascalConversion::VariantToString:
      return inner_->Eval(x).AsString();
    default:
      return Eval(x).AsString();
  }
}

// ---- Operators ----------------------------------------------------------------------------

qint64 TIntBinaryExpr::EvalInt(TPascalExec& x) {
  const qint64 a = left_->EvalInt(x);
  const qint64 b = right_->EvalInt(x);
  // Sums, differences and products are formed on unsigned copies, where overflow wraps around; on
  // signed numbers it would be undefined behaviour in C++.
  const quint64 ua = static_cast<quint64>(a);
  const quint64 ub = static_cast<quint64>(b);
  switch (op_) {
    case TPascalOp::Add:
      return static_cast<qint64>(ua + ub);
    case TPascalOp::Subtract:
      return static_cast<qint64>(ua - ub);
    case TPascalOp::Multiply:
      return static_cast<qint64>(ua * ub);
    case TPascalOp::IntDivide:
      if (b == 0) DivisionByZero(pos_);
      if (b == -1) {
        // The one quotient that does not fit: the lowest value of the division's width
        // divided by -1. The width is 32 bits when each side is an Integer (or narrower) or a
        // constant, which takes the width of the other side.
        const auto narrow32 = [](const TPascalExpr& e) {
          return e.Type()->bits <= 32 || e.IsConstant();
        };
        const bool narrow = narrow32(*left_) && narrow32(*right_);
        // With an Integer variable holding -2147483648, dividing by -1 raises the overflow error,
        // because 2147483648 does not fit in 32 bits. The same number in a 64-bit variable gives
        // 2147483648.
        if (a == std::numeric_limits<qint64>::min() ||
            (narrow && a == std::numeric_limits<qint32>::min()))
          IntegerOverflow(pos_);
        return -a;
      }
      return a / b;
    case TPascalOp::Modulo:
      if (b == 0) DivisionByZero(pos_);
      // The remainder is 0 for any a, and answering here avoids the lowest 64-bit value % -1,
      // which is undefined in C++.
      if (b == -1) return 0;
      return a % b;
    case TPascalOp::And:
      return a & b;
    case TPascalOp::Or:
      return a | b;
    case TPascalOp::Xor:
      return a ^ b;
    case TPascalOp::Shl:
      // The count is masked to the operand width, since C++ leaves larger shifts undefined: for a
      // 32-bit type, 1 shl 33 shifts by 33 & 31 = 1 and gives 2.
      if (type_->bits <= 32)
        return NarrowInteger(type_, static_cast<qint64>(static_cast<quint32>(ua) << (b & 31)));
      return static_cast<qint64>(ua << (b & 63));
    case TPascalOp::Shr:
      // The shift fills with zeros, not with the sign. Cutting to 32 bits first drops the sign
      // extension, so -1 shr 28 gives 15.
      if (type_->bits <= 32) return static_cast<qint64>(static_cast<quint32>(ua) >> (b & 31));
      return static_cast<qint64>(ua >> (b & 63));
    default:
      return 0;
  }
}

double TFloatBinaryExpr::EvalFloat(TPascalExec& x) {
  const double a = left_->EvalFloat(x);
  const double b = right_->EvalFloat(x);
  switch (op_) {
    case TPascalOp::Add:
      return a + b;
    case TPascalOp::Subtract:
      return a - b;
    case TPascalOp::Multiply:
      return a * b;
    default:
      return a / b;
  }
}

bool TCompareExpr::Decide(int c) const {
  // Only the sign of c matters, so callers may pass any negative or positive number, as
  // QString::compare returns.
  switch (op_) {
    case TPascalOp::Equal:
      return c == 0;
    case TPascalOp::NotEqual:
      return c != 0;
    case TPascalOp::Less:
      return c < 0;
    case TPascalOp::Greater:
      return c > 0;
    case TPascalOp::LessEqual:
      return c <= 0;
    default:
      return c >= 0;
  }
}

bool TCompareExpr::EvalBool(TPascalExec& x) {
  switch (kind_) {
    case TPascalCompareKind::Int: {
      const qint64 a = left_->EvalInt(x);
      const qint64 b = right_->EvalInt(x);
      // Compared rather than subtracted, because a - b could overflow.
      return Decide(a < b ? -1 : a > b ? 1 : 0);
    }
    case TPascalCompareKind::Float: {
      const double a = left_->EvalFloat(x);
      const double b = right_->EvalFloat(x);
      // Uses the C++ operators directly instead of Decide: a three-way result would make NaN look
      // equal to everything, while here a comparison with NaN is false except for <>.
      switch (op_) {
        case TPascalOp::Equal:
          return a == b;
        case TPascalOp::NotEqual:
          return a != b;
        case TPascalOp::Less:
          return a < b;
        case TPascalOp::Greater:
          return a > b;
        case TPascalOp::LessEqual:
          return a <= b;
        default:
          return a >= b;
      }
    }
    case TPascalCompareKind::String: {
      const QString a = left_->EvalStr(x);
      const QString b = right_->EvalStr(x);
      // Compares by character code, so upper and lower case differ.
      return Decide(a.compare(b));
    }
    case TPascalCompareKind::Bool: {
      const int a = left_->EvalBool(x) ? 1 : 0;
      const int b = right_->EvalBool(x) ? 1 : 0;
      return Decide(a - b);
    }
    case TPascalCompareKind::Variant: {
      const TPascalValue a = left_->Eval(x);
      const TPascalValue b = right_->Eval(x);
      bool comparable = true;
      const int c = VariantCompare(a, b, comparable);
      // Variants that cannot be compared are simply different: <> is true and the other operators
      // are false.
      if (!comparable) return op_ == TPascalOp::NotEqual;
      return Decide(c);
    }
    case TPascalCompareKind::Set: {
      const TPascalValue a = left_->Eval(x);
      const TPascalValue b = right_->Eval(x);
      // A value without set data counts as the empty set.
      const std::bitset<256> sa = a.Set() ? a.Set()->bits : std::bitset<256>();
      const std::bitset<256> sb = b.Set() ? b.Set()->bits : std::bitset<256>();
      switch (op_) {
        case TPascalOp::Equal:
          return sa == sb;
        case TPascalOp::NotEqual:
          return sa != sb;
        case TPascalOp::LessEqual:
          // On sets <= means subset: [1, 2] <= [1, 2, 3] holds because nothing of the left side is
          // missing on the right. The default branch is the same test the other way round.
          return (sa & ~sb).none();
        default:
          return (sb & ~sa).none();
      }
    }
    case TPascalCompareKind::Identity: {
      const TPascalValue a = left_->Eval(x);
      const TPascalValue b = right_->Eval(x);
      const bool same = IdentityOf(a) == IdentityOf(b);
      return op_ == TPascalOp::Equal ? same : !same;
    }
  }
  return false;
}

bool TLogicExpr::EvalBool(TPascalExec& x) {
  switch (op_) {
    case TPascalOp::And:
      // The right side is skipped once the left decides, so a test such as (i <= n) and (a[i] = 0)
      // does not index past the end. Xor needs both sides.
      return left_->EvalBool(x) && right_->EvalBool(x);
    case TPascalOp::Or:
      return left_->EvalBool(x) || right_->EvalBool(x);
    default: {
      const bool a = left_->EvalBool(x);
      return a != right_->EvalBool(x);
    }
  }
}

TPascalValue TVariantBinaryExpr::Eval(TPascalExec& x) {
  const TPascalValue a = left_->Eval(x);
  const TPascalValue b = right_->Eval(x);
  try {
    return VariantBinary(op_, a, b);
  } catch (...) {
    RethrowAsScriptError(pos_);
  }
}

TPascalValue TUnaryExpr::Eval(TPascalExec& x) {
  // Shares its work with the typed methods as TConvertExpr does: integer, float and Boolean
  // operators are computed there, the Variant ones here.
  switch (op_) {
    case TPascalUnary::NegInt:
    case TPascalUnary::NotInt:
      return TPascalValue(EvalInt(x));
    case TPascalUnary::NegFloat:
      return TPascalValue(EvalFloat(x));
    case TPascalUnary::NotBool:
      return TPascalValue(EvalBool(x));
    case TPascalUnary::NegVariant: {
      const TPascalValue v = inner_->Eval(x);
      // Null stays Null under negation and under not, and raises no error.
      if (v.IsNull()) return v;
      try {
        return VariantBinary(TPascalVariantOp::Subtract, TPascalValue(0), v);
      } catch (...) {
        RethrowAsScriptError(pos_);
      }
    }
    case TPascalUnary::NotVariant: {
      const TPascalValue v = inner_->Eval(x);
      if (v.IsNull()) return v;
      // On a Variant, not is logical for a Boolean and bitwise for anything else: not 5 gives -6.
      if (v.Kind() == TPascalValueKind::Boolean) return TPascalValue(!v.RawBool());
      try {
        return TPascalValue(~v.AsInt());
      } catch (...) {
        RethrowAsScriptError(pos_);
      }
    }
  }
  return TPascalValue();
}

qint64 TUnaryExpr::EvalInt(TPascalExec& x) {
  // Negating through unsigned lets the lowest 64-bit value wrap to itself instead of overflowing.
  if (op_ == TPascalUnary::NegInt)
    return static_cast<qint64>(0 - static_cast<quint64>(inner_->EvalInt(x)));
  if (op_ == TPascalUnary::NotInt) return ~inner_->EvalInt(x);
  return Eval(x).RawInt();
}

double TUnaryExpr::EvalFloat(TPascalExec& x) {
  if (op_ == TPascalUnary::NegFloat) return -inner_->EvalFloat(x);
  return Eval(x).RawFloat();
}

bool TUnaryExpr::EvalBool(TPascalExec& x) {
  if (op_ == TPascalUnary::NotBool) return !inner_->EvalBool(x);
  return Eval(x).RawBool();
}

QString TConcatExpr::EvalStr(TPascalExec& x) {
  // Needs at least one part. The length is checked before each append, so the result never grows
  // beyond the limit, and the finished length is charged as text work.
  QString result = parts_[0]->EvalStr(x);
  for (size_t i = 1; i < parts_.size(); ++i) {
    const QString part = parts_[i]->EvalStr(x);
    CheckPascalTextLength(result.size() + part.size(), pos_);
    result += part;
  }
  x.ChargeText(result.size(), pos_);
  return result;
}

bool TConcatExpr::IsPure() const {
  for (const auto& p : parts_)
    if (!p->IsPure()) return false;
  return true;
}

bool TConcatExpr::IsConstant() const {
  for (const auto& p : parts_)
    if (!p->IsConstant()) return false;
  return true;
}

// ---- Sets, classes and arrays -------------------------------------------------------------

TPascalValue TSetConstructorExpr::Eval(TPascalExec& x) {
  auto data = std::make_shared<TPascalSetData>();
  for (const Element& e : elements_) {
    const qint64 low = OrdinalOf(*e.low, x);
    const qint64 high = e.high ? OrdinalOf(*e.high, x) : low;
    // Limiting both ends to 0..255 keeps the bit index valid and the loop short however wide the
    // range: [250..300] adds 250 to 255. A reversed range such as [5..3] adds nothing.
    for (qint64 v = std::max<qint64>(low, 0); v <= std::min<qint64>(high, 255); ++v)
      data->bits.set(static_cast<size_t>(v));
  }
  return TPascalValue::FromSet(std::move(data));
}

bool TSetConstructorExpr::IsPure() const {
  for (const Element& e : elements_)
    if (!e.low->IsPure() || (e.high && !e.high->IsPure())) return false;
  return true;
}

bool TSetConstructorExpr::IsConstant() const {
  for (const Element& e : elements_)
    if (!e.low->IsConstant() || (e.high && !e.high->IsConstant())) return false;
  return true;
}

TPascalValue TSetBinaryExpr::Eval(TPascalExec& x) {
  const TPascalValue a = left_->Eval(x);
  const TPascalValue b = right_->Eval(x);
  const std::bitset<256> sa = a.Set() ? a.Set()->bits : std::bitset<256>();
  const std::bitset<256> sb = b.Set() ? b.Set()->bits : std::bitset<256>();
  auto data = std::make_shared<TPascalSetData>();
  switch (op_) {
    case TPascalOp::Add:
      data->bits = sa | sb;
      break;
    case TPascalOp::Subtract:
      data->bits = sa & ~sb;
      break;
    // The remaining operator is the intersection: [1, 2] * [2, 3] gives [2].
    default:
      data->bits = sa & sb;
      break;
  }
  return TPascalValue::FromSet(std::move(data));
}

bool TInSetExpr::EvalBool(TPascalExec& x) {
  const qint64 v = OrdinalOf(*element_, x);
  const TPascalValue set = set_->Eval(x);
  // A value outside 0..255 cannot be in a set, so the answer is False and not an error.
  if (v < 0 || v > 255 || !set.Set()) return false;
  return set.Set()->bits.test(static_cast<size_t>(v));
}

bool TClassTestExpr::EvalBool(TPascalExec& x) {
  const TPascalValue v = object_->Eval(x);
  const TPascalObject* object = v.Object();
  // Nil is an instance of no class, so the test is False for it.
  return object && object->Class()->InheritsFrom(cls_);
}

TPascalValue TClassTestExpr::Eval(TPascalExec& x) {
  // One node serves both the test and the checked cast; the cast lets nil through and raises an
  // error for an object of another class.
  if (isTest_) return TPascalValue(EvalBool(x));
  TPascalValue v = object_->Eval(x);
  const TPascalObject* object = v.Object();
  if (object && !object->Class()->InheritsFrom(cls_))
    throw EPascalError(QStringLiteral("Invalid class typecast"), QStringLiteral("EInvalidCast"),
                       pos_);
  return v;
}

TPascalValue TArrayConstructorExpr::Eval(TPascalExec& x) {
  auto data = std::make_shared<TPascalArrayData>(false, 0);
  data->items.reserve(elements_.size());
  for (const auto& e : elements_) data->items.push_back(CopyForStorage(e->Eval(x)));
  return TPascalValue::FromArray(std::move(data));
}

bool TArrayConstructorExpr::IsPure() const {
  for (const auto& e : elements_)
    if (!e->IsPure()) return false;
  return true;
}

TPascalValue TIncExpr::Eval(TPascalExec& x) {
  // The amount is evaluated before the place is taken, as it may run code that moves the target.
  // The sum is formed unsigned and then cut to the target: 16 bits for Char, the declared width
  // for Integer.
  const qint64 delta = delta_ ? delta_->EvalInt(x) : 1;
  TPascalValue& place = target_->Place(x);
  const quint64 old = static_cast<quint64>(place.RawInt());
  const qint64 now = static_cast<qint64>(decrement_ ? old - static_cast<quint64>(delta)
                                                    : old + static_cast<quint64>(delta));
  switch (targetType_->kind) {
    case TPascalTypeKind::Char:
      place.SetChar(QChar(static_cast<char16_t>(now)));
      break;
    case TPascalTypeKind::Integer:
      place.SetInt(NarrowInteger(targetType_, now));
      break;
    default:
      place.SetInt(now);
      break;
  }
  return TPascalValue();
}

// ---- Statements ---------------------------------------------------------------------------

TPascalFlow TBlockStmt::Exec(TPascalExec& x) {
  for (const TPascalStmtPtr& s : list_) {
    const TPascalFlow flow = RunStatement(x, *s);
    // A Break or Exit skips the rest of the block and travels up to the loop or routine that it
    // concerns.
    if (flow != TPascalFlow::Normal) return flow;
  }
  return TPascalFlow::Normal;
}

TPascalFlow TAssignScalarStmt::Exec(TPascalExec& x) {
  // Writes directly into the frame slot without Place or AssignValue, so nothing is converted
  // here: the value's type must already match kind_.
  switch (kind_) {
    case Kind::Int: {
      const qint64 v = value_->EvalInt(x);
      x.display[level_][slot_].SetInt(v);
      break;
    }
    case Kind::Float: {
      const double v = value_->EvalFloat(x);
      x.display[level_][slot_].SetFloat(v);
      break;
    }
    case Kind::Bool: {
      const bool v = value_->EvalBool(x);
      x.display[level_][slot_].SetBool(v);
      break;
    }
    case Kind::Char: {
      const qint64 v = value_->EvalInt(x);
      x.display[level_][slot_].SetChar(QChar(static_cast<char16_t>(v)));
      break;
    }
    case Kind::String: {
      QString v = value_->EvalStr(x);
      x.display[level_][slot_].SetString(std::move(v));
      break;
    }
  }
  return TPascalFlow::Normal;
}

// Appending in place costs the appended characters only (the text grows by doubling).
TPascalFlow TAppendStmt::Exec(TPascalExec& x) {
  // One part is the common short path and needs no vector. The parts are evaluated before the
  // target is read, so they must not change the target, which is why purity matters.
  if (parts_.size() == 1) {
    const QString tail = parts_[0]->EvalStr(x);
    TPascalValue& place = target_->Place(x);
    if (place.Kind() != TPascalValueKind::String) place.SetString(place.AsString());
    CheckPascalTextLength(place.RawString().size() + tail.size(), Pos());
    place.RawStringRef().append(tail);
    x.ChargeText(tail.size(), Pos());
    return TPascalFlow::Normal;
  }
  // All the parts are evaluated before the first append, so a part naming the target sees its old
  // text: with s = 'ab', adding s and 'c' gives 'ababc'.
  std::vector<QString> tails;
  tails.reserve(parts_.size());
  qint64 added = 0;
  for (const auto& p : parts_) {
    tails.push_back(p->EvalStr(x));
    added += tails.back().size();
  }
  TPascalValue& place = target_->Place(x);
  if (place.Kind() != TPascalValueKind::String) place.SetString(place.AsString());
  QString& text = place.RawStringRef();
  // Checking the total first means that a text that would become too long is left unchanged.
  CheckPascalTextLength(text.size() + added, Pos());
  for (const QString& t : tails) text.append(t);
  x.ChargeText(added, Pos());
  return TPascalFlow::Normal;
}

TPascalFlow TIfStmt::Exec(TPascalExec& x) {
  if (condition_->EvalBool(x)) return then_ ? RunStatement(x, *then_) : TPascalFlow::Normal;
  return else_ ? RunStatement(x, *else_) : TPascalFlow::Normal;
}

TPascalFlow TCaseStmt::Exec(TPascalExec& x) {
  // Branches are searched in order and the first matching label wins; label ranges include both
  // ends. A matching branch without a body still counts as a match, so else is not run.
  if (byText_) {
    const QString s = selector_->EvalStr(x);
    for (Branch& b : branches_)
      for (const Label& l : b.labels)
        if (l.text == s) return b.body ? RunStatement(x, *b.body) : TPascalFlow::Normal;
  } else {
    const qint64 v = OrdinalOf(*selector_, x);
    for (Branch& b : branches_)
      for (const Label& l : b.labels)
        if (v >= l.low && v <= l.high)
          return b.body ? RunStatement(x, *b.body) : TPascalFlow::Normal;
  }
  return else_ ? RunStatement(x, *else_) : TPascalFlow::Normal;
}

TPascalFlow TForStmt::Exec(TPascalExec& x) {
  // Both bounds are evaluated once, before the loop. An empty range returns here and leaves the
  // counter variable untouched.
  const qint64 from = OrdinalOf(*from_, x);
  const qint64 to = OrdinalOf(*to_, x);
  if (downto_ ? from < to : from > to) return TPascalFlow::Normal;
  TPascalValue& counter = counter_->Place(x);
  const TPascalTypeKind kind = counter_->Type()->kind;
  // The loop runs on its own i and only copies it to the counter, so a body that assigns to the
  // counter does not change the number of rounds.
  for (qint64 i = from;; downto_ ? --i : ++i) {
    switch (kind) {
      case TPascalTypeKind::Char:
        counter.SetChar(QChar(static_cast<char16_t>(i)));
        break;
      case TPascalTypeKind::Boolean:
        counter.SetBool(i != 0);
        break;
      default:
        counter.SetInt(i);
        break;
    }
    if (body_) {
      const TPascalFlow flow = RunStatement(x, *body_);
      // Flows other than Break and Exit just end this round, and the loop goes on.
      if (flow == TPascalFlow::Break) break;
      if (flow == TPascalFlow::Exit) return flow;
    } else {
      x.Step(pos_);
    }
    // Tested before stepping, so a bound at the very end of the 64-bit range ends the loop without
    // overflowing i. On normal completion the counter keeps the last value.
    if (i == to) break;
  }
  return TPascalFlow::Normal;
}

TPascalFlow TWhileStmt::Exec(TPascalExec& x) {
  if (repeatUntil_) {
    do {
      // The body is a statement list; the step here keeps an empty body cancellable.
      x.Step(pos_);
      // Calls Exec and not RunStatement, since this round's step has already been charged.
      const TPascalFlow flow = body_ ? body_->Exec(x) : TPascalFlow::Normal;
      if (flow == TPascalFlow::Break) break;
      if (flow == TPascalFlow::Exit) return flow;
    } while (!condition_->EvalBool(x));
    return TPascalFlow::Normal;
  }
  while (condition_->EvalBool(x)) {
    // RunStatement charges the step when there is a body; without one it is charged here, so an
    // empty loop still meets the limit.
    const TPascalFlow flow = body_ ? RunStatement(x, *body_) : (x.Step(pos_), TPascalFlow::Normal);
    if (flow == TPascalFlow::Break) break;
    if (flow == TPascalFlow::Exit) return flow;
  }
  return TPascalFlow::Normal;
}

TPascalFlow TTryExceptStmt::Exec(TPascalExec& x) {
  try {
    return body_->Exec(x);
  } catch (EPascalError& e) {
    return Handle(x, e);
  } catch (const EConvertError& e) {
    // The converted error is a local that lives as long as Handle runs, which covers the time
    // x.handling points to it.
    EPascalError error(e.Message(), QStringLiteral("EConvertError"), pos_);
    return Handle(x, error);
  } catch (const TException& e) {
    EPascalError error(e.Message(), QStringLiteral("Exception"), pos_);
    return Handle(x, error);
  }
}

TPascalFlow TTryExceptStmt::Handle(TPascalExec& x, EPascalError& error) {
  // Takes the error off the stack of handled errors however the handler ends. That stack tells a
  // bare raise which error is current, the innermost being last.
  struct Handling {
    TPascalExec& x;
    ~Handling() { x.handling.pop_back(); }
  } handling{x};
  x.handling.push_back(&error);
  // Without "on" clauses the whole except part is in else_; if that is missing too, the error is
  // swallowed.
  if (handlers_.empty()) return else_ ? else_->Exec(x) : TPascalFlow::Normal;
  const std::shared_ptr<TPascalObject> object = ExceptionObjectOf(x, error);
  for (Handler& h : handlers_) {
    // A handler without a class takes any error. The first match wins, so a handler for a base
    // class hides later ones for its descendants.
    if (h.cls && !object->Class()->InheritsFrom(h.cls)) continue;
    if (h.slot >= 0) x.display[h.level][h.slot] = TPascalValue::FromObject(object);
    return h.body ? RunStatement(x, *h.body) : TPascalFlow::Normal;
  }
  if (else_) return else_->Exec(x);
  // No handler matched: the error goes on outwards as a copy that still carries the exception
  // object made above.
  throw error;
}

TPascalFlow TTryFinallyStmt::Exec(TPascalExec& x) {
  TPascalFlow flow;
  try {
    flow = body_->Exec(x);
  } catch (const EPascalError&) {
    // On an error the finally part runs and the same exception continues; the flow that the part
    // returns is ignored here, but an error raised inside it replaces the first one.
    finally_->Exec(x);
    throw;
  } catch (const TException&) {
    finally_->Exec(x);
    throw;
  } catch (const std::exception&) {
    finally_->Exec(x);
    throw;
  }
  const TPascalFlow after = finally_->Exec(x);
  // Break or Exit in the body still runs the finally part before taking effect, and a flow from
  // the finally part itself takes precedence.
  return after != TPascalFlow::Normal ? after : flow;
}

TPascalFlow TRaiseStmt::Exec(TPascalExec& x) {
  if (!object_) {
    if (x.handling.empty())
      throw EPascalError(QStringLiteral("Re-raising an exception is only allowed in an exception "
                                        "handler"),
                         QStringLiteral("Exception"), pos_);
    // Copied because the handled error belongs to a catch block that ends as the new one travels
    // outwards. The copy keeps its message, position and object.
    EPascalError again = *x.handling.back();
    throw again;
  }
  const TPascalValue v = object_->Eval(x);
  std::shared_ptr<TPascalObject> object = v.ObjectPtr();
  if (!object) NilObject(pos_);
  const auto* exception = dynamic_cast<const TPascalExceptionObject*>(object.get());
  // An object that is not an exception can be raised too; its class name then serves as the
  // message. The object is read here before the next statement moves it away.
  EPascalError error(exception ? exception->message : object->Class()->Name(),
                     object->Class()->Name(), pos_);
  error.SetExceptionObject(std::move(object));
  throw error;
}

TPascalFlow TWithStmt::Exec(TPascalExec& x) {
  struct Clear {
    TPascalValue& slot;
    // Empties the slot when the body ends or throws, so the frame does not hold on to the subject
    // until the routine returns.
    ~Clear() { slot = TPascalValue(); }
  };
  // The subject is evaluated once and kept in a slot for the body, so later changes to the
  // variables in its expression do not redirect the statement.
  TPascalValue subject = subject_->Eval(x);
  TPascalValue& slot = x.display[level_][slot_];
  slot = std::move(subject);
  Clear clear{slot};
  return body_ ? RunStatement(x, *body_) : TPascalFlow::Normal;
}

}  // namespace kp
