/*
 * Implements the tagged value that scripts compute with: building it, reading it as another type
 * under variant rules, copying it, and variant arithmetic and comparison. The kind tells which
 * member holds the content; arrays, sets and objects sit behind one shared pointer. A value of
 * kind Ref stands for another place, and the conversions and operators follow it through Deref
 * before working. Copies may share heap data, so code about to change a set or array goes through
 * UniqueSet or UniqueArray first. CopyForStorage and AssignValue decide at a store whether array
 * data is cloned, overwritten in place or shared.
 */
#include "platform/pascal/PascalValue.h"

#include "foundation/Conversions.h"
#include "foundation/Exceptions.h"
#include "foundation/FormatSettings.h"
#include "platform/pascal/PascalError.h"
#include "platform/pascal/PascalFormat.h"
#include "platform/pascal/PascalLimits.h"

#include <cmath>
#include <limits>

namespace kp {

namespace {

// Being noreturn, it lets the conversions end a case without returning a value.
[[noreturn]] void CannotConvert(const TPascalValue& value, const char* target) {
  throw EConvertError(QStringLiteral("Could not convert variant of type (%1) into type (%2)")
                          .arg(value.TypeName(), QLatin1String(target)));
}

// Halves go to the even neighbour in the default rounding mode: 2.5 gives 2 and 3.5 gives 4. The
// source is passed only so that the error can name its type.
qint64 RoundToInt64(double value, const TPascalValue& source) {
  const double r = std::nearbyint(value);
  // The limit is 2^63, which a double holds exactly but qint64 does not, hence the strict upper
  // comparison. Writing the test as a negation also rejects NaN, for which both comparisons are
  // false.
  if (!(r >= -9.2233720368547758e18 && r < 9.2233720368547758e18)) CannotConvert(source, "Integer");
  return static_cast<qint64>(r);
}

bool TextToInt(const QString& text, qint64& value) { return TryStrToInt64(text, value); }

bool TextToFloat(const QString& text, double& value) {
  return TryStrToFloat(text, FormatSettings().decimalSeparator, value);
}

// A variant as a number for arithmetic: integers stay integers.
TPascalValue ToNumber(const TPascalValue& v) {
  // Null lands in the default case and raises an error, so the operators deal with Null before
  // they call this.
  switch (v.Kind()) {
    case TPascalValueKind::Unassigned:
      return TPascalValue(0);
    case TPascalValueKind::Boolean:
      return TPascalValue(v.RawBool() ? 1 : 0);
    case TPascalValueKind::Integer:
    case TPascalValueKind::Float:
      return v;
    case TPascalValueKind::Char:
    case TPascalValueKind::String: {
      const QString text = v.AsString();
      qint64 i = 0;
      // The integer reading is tried first, so '12' stays an exact integer and later arithmetic
      // remains integral; other numeric text becomes a Float.
      if (TextToInt(text, i)) return TPascalValue(i);
      double d = 0;
      if (TextToFloat(text, d)) return TPascalValue(d);
      CannotConvert(v, "Double");
    }
    case TPascalValueKind::Ref:
      return ToNumber(v.Deref());
    default:
      CannotConvert(v, "Double");
  }
}

bool IsTextLike(const TPascalValue& v) { return v.IsText(); }

}  // namespace

// Differs from the default Unassigned value: AsInt and AsFloat read Unassigned as 0 but refuse
// Null, and Null passes through VariantBinary as the result.
TPascalValue TPascalValue::Null() {
  TPascalValue v;
  v.kind_ = TPascalValueKind::Null;
  return v;
}

TPascalValue TPascalValue::FromChar(QChar c) {
  TPascalValue v;
  v.kind_ = TPascalValueKind::Char;
  v.i_ = c.unicode();
  return v;
}

// A null pointer is allowed and gives a value of kind Object that holds nil. FromArray and FromSet
// likewise accept null, for an array or set without data.
TPascalValue TPascalValue::FromObject(std::shared_ptr<TPascalObject> object) {
  TPascalValue v;
  v.kind_ = TPascalValueKind::Object;
  v.heap_ = std::move(object);
  return v;
}

TPascalValue TPascalValue::FromArray(std::shared_ptr<TPascalArrayData> data) {
  TPascalValue v;
  v.kind_ = TPascalValueKind::Array;
  v.heap_ = std::move(data);
  return v;
}

TPascalValue TPascalValue::FromSet(std::shared_ptr<TPascalSetData> data) {
  TPascalValue v;
  v.kind_ = TPascalValueKind::Set;
  v.heap_ = std::move(data);
  return v;
}

// Keeps the bare pointer without owning the routine, which must outlive the value.
TPascalValue TPascalValue::FromRoutine(const TPascalRoutine* routine) {
  TPascalValue v;
  v.kind_ = TPascalValueKind::Routine;
  v.routine_ = routine;
  return v;
}

// Holds a bare pointer, so the place must stay alive and must not move while the reference is in
// use.
TPascalValue TPascalValue::RefTo(TPascalValue* place) {
  TPascalValue v;
  v.kind_ = TPascalValueKind::Ref;
  v.place_ = place;
  return v;
}

// Refers to an element by owner and position. This keeps the array alive and still finds the
// element after its items have been reallocated. The index counts from 0, not from the array's
// lower bound, and the owner must not be null, because Deref tells the two forms of reference
// apart by it.
TPascalValue TPascalValue::RefTo(std::shared_ptr<TPascalArrayData> owner, int index) {
  TPascalValue v;
  v.kind_ = TPascalValueKind::Ref;
  v.i_ = index;
  v.heap_ = std::move(owner);
  return v;
}

TPascalValue& TPascalValue::Deref() const {
  if (!heap_) return *place_;
  auto* data = static_cast<TPascalArrayData*>(heap_.get());
  // Checked on every access, since the array may have shrunk after the reference was made. The
  // message adds the lower bound to show the script's own index: position 3 with lower bound 1 is
  // reported as 4.
  if (i_ < 0 || i_ >= static_cast<qint64>(data->items.size()))
    throw EPascalError(QStringLiteral("Index out of range (%1)").arg(i_ + data->Low()),
                       QStringLiteral("ERangeError"));
  return data->items[static_cast<size_t>(i_)];
}

// Call before changing a set. Data shared with another value is copied first, so the change stays
// in this one; a value that is not a set, or has no data, is replaced by a new empty set.
TPascalSetData& TPascalValue::UniqueSet() {
  if (kind_ == TPascalValueKind::Ref) return Deref().UniqueSet();
  if (kind_ != TPascalValueKind::Set || !heap_) {
    *this = FromSet(std::make_shared<TPascalSetData>());
  } else if (heap_.use_count() > 1) {
    heap_ = std::make_shared<TPascalSetData>(*static_cast<TPascalSetData*>(heap_.get()));
  }
  return *static_cast<TPascalSetData*>(heap_.get());
}

// Call before changing elements of an array that must not affect other holders. Returns null for
// another kind or an array without data. The pointer belongs to this value.
TPascalArrayData* TPascalValue::UniqueArray() {
  if (kind_ == TPascalValueKind::Ref) return Deref().UniqueArray();
  if (kind_ != TPascalValueKind::Array || !heap_) return nullptr;
  if (heap_.use_count() > 1) {
    const auto* data = static_cast<TPascalArrayData*>(heap_.get());
    auto copy = std::make_shared<TPascalArrayData>(data->ValueSemantics(), data->Low());
    copy->items.reserve(data->items.size());
    // Nested records and static arrays must be cloned as well; a plain copy of the item would
    // still share their data. Nested dynamic arrays stay shared.
    for (const TPascalValue& item : data->items) copy->items.push_back(CopyForStorage(item));
    heap_ = std::move(copy);
  }
  return static_cast<TPascalArrayData*>(heap_.get());
}

// Fractions are rounded, not cut off: 2.5 gives 2 and 3.5 gives 4. Null, arrays, sets, objects and
// routines raise EConvertError.
qint64 TPascalValue::AsInt() const {
  switch (kind_) {
    case TPascalValueKind::Unassigned:
      return 0;
    case TPascalValueKind::Boolean:
      return i_ != 0 ? 1 : 0;
    case TPascalValueKind::Integer:
      return i_;
    case TPascalValueKind::Float:
      return RoundToInt64(d_, *this);
    case TPascalValueKind::Char:
    case TPascalValueKind::String: {
      const QString text = AsString();
      qint64 i = 0;
      if (TextToInt(text, i)) return i;
      double d = 0;
      // Text that is no integer gets a second chance as a floating-point number, rounded by the
      // same rule.
      if (TextToFloat(text, d)) return RoundToInt64(d, *this);
      CannotConvert(*this, "Integer");
    }
    case TPascalValueKind::Ref:
      return Deref().AsInt();
    default:
      CannotConvert(*this, "Integer");
  }
}

double TPascalValue::AsFloat() const {
  switch (kind_) {
    case TPascalValueKind::Unassigned:
      return 0;
    case TPascalValueKind::Boolean:
      return i_ != 0 ? 1 : 0;
    case TPascalValueKind::Integer:
      // Above 2^53 neighbouring integers can fall on the same double, which is why the operators
      // keep integers apart from floats.
      return static_cast<double>(i_);
    case TPascalValueKind::Float:
      return d_;
    case TPascalValueKind::Char:
    case TPascalValueKind::String: {
      double d = 0;
      if (TextToFloat(AsString(), d)) return d;
      CannotConvert(*this, "Double");
    }
    case TPascalValueKind::Ref:
      return Deref().AsFloat();
    default:
      CannotConvert(*this, "Double");
  }
}

// Any number other than zero is true. Text must be something TryStrToBool accepts, otherwise the
// conversion fails.
bool TPascalValue::AsBool() const {
  switch (kind_) {
    case TPascalValueKind::Unassigned:
      return false;
    case TPascalValueKind::Boolean:
      return i_ != 0;
    case TPascalValueKind::Integer:
      return i_ != 0;
    case TPascalValueKind::Float:
      return d_ != 0;
    case TPascalValueKind::Char:
    case TPascalValueKind::String: {
      bool result = false;
      if (TryStrToBool(AsString(), result)) return result;
      CannotConvert(*this, "Boolean");
    }
    case TPascalValueKind::Ref:
      return Deref().AsBool();
    default:
      CannotConvert(*this, "Boolean");
  }
}

// Accepts Null as empty text, although the numeric conversions refuse it. Arrays, sets, objects
// and routines raise an error.
QString TPascalValue::AsString() const {
  switch (kind_) {
    case TPascalValueKind::Unassigned:
    case TPascalValueKind::Null:
      return QString();
    case TPascalValueKind::Boolean:
      return i_ != 0 ? QStringLiteral("True") : QStringLiteral("False");
    case TPascalValueKind::Integer:
      return QString::number(i_);
    case TPascalValueKind::Float:
      return PascalFloatToStr(d_);
    case TPascalValueKind::Char:
      return QString(RawChar());
    case TPascalValueKind::String:
      return s_;
    case TPascalValueKind::Ref:
      return Deref().AsString();
    default:
      CannotConvert(*this, "UnicodeString");
  }
}

QChar TPascalValue::AsChar() const {
  switch (kind_) {
    case TPascalValueKind::Char:
      return RawChar();
    case TPascalValueKind::Integer:
      // An integer is taken as a character code and cut to 16 bits, so both 65 and 65601 give 'A'.
      // The text '65' goes through the default case instead and gives its first character, '6'.
      return QChar(static_cast<char16_t>(i_));
    case TPascalValueKind::Ref:
      return Deref().AsChar();
    default: {
      const QString text = AsString();
      return text.isEmpty() ? QChar() : text.at(0);
    }
  }
}

// The pointer is borrowed and lasts as long as something owns the object; ObjectPtr shares
// ownership. Null stands both for nil and for a value of another kind, so check Kind() where the
// difference matters.
TPascalObject* TPascalValue::Object() const {
  if (kind_ == TPascalValueKind::Ref) return Deref().Object();
  return kind_ == TPascalValueKind::Object ? static_cast<TPascalObject*>(heap_.get()) : nullptr;
}

std::shared_ptr<TPascalObject> TPascalValue::ObjectPtr() const {
  if (kind_ == TPascalValueKind::Ref) return Deref().ObjectPtr();
  if (kind_ != TPascalValueKind::Object) return nullptr;
  return std::static_pointer_cast<TPascalObject>(heap_);
}

TPascalArrayData* TPascalValue::Array() const {
  if (kind_ == TPascalValueKind::Ref) return Deref().Array();
  // The cast relies on the kind alone, so kind_ and the type stored in heap_ must be set together,
  // as the From functions do.
  return kind_ == TPascalValueKind::Array ? static_cast<TPascalArrayData*>(heap_.get()) : nullptr;
}

std::shared_ptr<TPascalArrayData> TPascalValue::ArrayPtr() const {
  if (kind_ == TPascalValueKind::Ref) return Deref().ArrayPtr();
  if (kind_ != TPascalValueKind::Array) return nullptr;
  return std::static_pointer_cast<TPascalArrayData>(heap_);
}

TPascalSetData* TPascalValue::Set() const {
  if (kind_ == TPascalValueKind::Ref) return Deref().Set();
  return kind_ == TPascalValueKind::Set ? static_cast<TPascalSetData*>(heap_.get()) : nullptr;
}

QString TPascalValue::TypeName() const {
  switch (kind_) {
    case TPascalValueKind::Unassigned:
      return QStringLiteral("Empty");
    case TPascalValueKind::Null:
      return QStringLiteral("Null");
    case TPascalValueKind::Boolean:
      return QStringLiteral("Boolean");
    case TPascalValueKind::Integer:
      return QStringLiteral("Int64");
    case TPascalValueKind::Float:
      return QStringLiteral("Double");
    // Both kinds share a name, so an error message does not tell a character from a string.
    case TPascalValueKind::Char:
    case TPascalValueKind::String:
      return QStringLiteral("UnicodeString");
    case TPascalValueKind::Array:
      return QStringLiteral("Array");
    case TPascalValueKind::Set:
      return QStringLiteral("Set");
    case TPascalValueKind::Object:
      return QStringLiteral("Object");
    case TPascalValueKind::Routine:
      return QStringLiteral("Procedure");
    case TPascalValueKind::Ref:
      return Deref().TypeName();
  }
  return QString();
}

// Goes as deep as value semantics reach, since CopyForStorage calls back here for nested records
// and static arrays.
std::shared_ptr<TPascalArrayData> TPascalArrayData::Clone() const {
  auto copy = std::make_shared<TPascalArrayData>(valueSemantics_, low_);
  copy->items.reserve(items.size());
  for (const TPascalValue& item : items) copy->items.push_back(CopyForStorage(item));
  return copy;
}

// Overwrites the items where they are, so holders of this data, element references among them, see
// the new contents. The lower bound and value semantics of the target stay unchanged.
void TPascalArrayData::CopyFrom(const TPascalArrayData& source) {
  if (&source == this) return;
  if (items.size() != source.items.size()) items.resize(source.items.size());
  for (size_t i = 0; i < items.size(); ++i) AssignValue(items[i], source.items[i]);
}

// Gives the form in which a value may be stored. Records and static arrays are cloned, while
// dynamic arrays and objects stay shared. Sets are shared as well until UniqueSet separates them.
// A reference is replaced by what it points to, so no Ref ends up in the stored place.
TPascalValue CopyForStorage(const TPascalValue& source) {
  if (source.Kind() == TPascalValueKind::Array) {
    TPascalArrayData* data = source.Array();
    if (data && data->ValueSemantics()) return TPascalValue::FromArray(data->Clone());
  }
  if (source.Kind() == TPascalValueKind::Ref) return CopyForStorage(source.Deref());
  return source;
}

// Between two records or static arrays the contents are copied into the target's existing data,
// which keeps references into it working. In other cases the target itself is replaced, even when
// it is a Ref, so a caller wanting to write through a reference must pass its Deref().
void AssignValue(TPascalValue& target, const TPascalValue& source) {
  if (source.Kind() == TPascalValueKind::Array && target.Kind() == TPascalValueKind::Array) {
    TPascalArrayData* from = source.Array();
    TPascalArrayData* to = target.Array();
    if (from && to && from->ValueSemantics() && to->ValueSemantics()) {
      to->CopyFrom(*from);
      return;
    }
  }
  target = CopyForStorage(source);
}

// Tries the rules in a fixed order: references, Null, text joining, logic, then numbers. The order
// matters, as '2' + '3' is joined to '23' while '2' + 3 falls through to the numbers and gives 5.
TPascalValue VariantBinary(TPascalVariantOp op, const TPascalValue& left,
                           const TPascalValue& right) {
  if (left.Kind() == TPascalValueKind::Ref || right.Kind() == TPascalValueKind::Ref)
    return VariantBinary(op, left.Kind() == TPascalValueKind::Ref ? left.Deref() : left,
                         right.Kind() == TPascalValueKind::Ref ? right.Deref() : right);
  // Comes before any conversion, because AsInt and ToNumber raise an error on Null. Even False and
  // Null gives Null.
  if (left.IsNull() || right.IsNull()) return TPascalValue::Null();
  if (op == TPascalVariantOp::Add) {
    // An Unassigned operand counts as empty text beside text, but two Unassigned operands go on to
    // ToNumber and add up to 0.
    const bool leftText = IsTextLike(left) || (left.IsUnassigned() && IsTextLike(right));
    const bool rightText = IsTextLike(right) || (right.IsUnassigned() && IsTextLike(left));
    if (leftText && rightText) {
      const QString a = left.AsString();
      const QString b = right.AsString();
      // Checked before joining, so an overlong result is refused before its memory is requested.
      CheckPascalTextLength(a.size() + b.size());
      return TPascalValue(a + b);
    }
  }
  if (op == TPascalVariantOp::And || op == TPascalVariantOp::Or || op == TPascalVariantOp::Xor) {
    // One Boolean operand makes the operation logical: True and 2 gives True. Without one it works
    // on bits: 6 and 3 gives 2.
    if (left.Kind() == TPascalValueKind::Boolean || right.Kind() == TPascalValueKind::Boolean) {
      const bool a = left.AsBool();
      const bool b = right.AsBool();
      return TPascalValue(op == TPascalVariantOp::And  ? (a && b)
                          : op == TPascalVariantOp::Or ? (a || b)
                                                       : (a != b));
    }
    const qint64 a = left.AsInt();
    const qint64 b = right.AsInt();
    return TPascalValue(op == TPascalVariantOp::And  ? (a & b)
                        : op == TPascalVariantOp::Or ? (a | b)
                                                     : (a ^ b));
  }
  const TPascalValue a = ToNumber(left);
  const TPascalValue b = ToNumber(right);
  if (op == TPascalVariantOp::IntDivide || op == TPascalVariantOp::Modulo) {
    // Fractions are rounded before dividing, so 7.5 div 2 becomes 8 div 2 and gives 4. A divisor
    // of 0.4 rounds to 0 and raises EDivByZero.
    const qint64 x = a.AsInt();
    const qint64 y = b.AsInt();
    if (y == 0)
      throw EPascalError(QStringLiteral("Division by zero"), QStringLiteral("EDivByZero"));
    // The smallest qint64 divided by -1 has no result in 64 bits, and the C++ operators are
    // undefined for it, remainder included. The remainder by -1 is 0 for every integer.
    if (y == -1) {
      if (op == TPascalVariantOp::Modulo) return TPascalValue(qint64(0));
      if (x == std::numeric_limits<qint64>::min())
        throw EPascalError(QStringLiteral("Integer overflow"), QStringLiteral("EIntOverflow"));
      return TPascalValue(-x);
    }
    // C++ cuts towards zero: -7 div 2 gives -3 and -7 mod 2 gives -1.
    return TPascalValue(op == TPascalVariantOp::IntDivide ? x / y : x % y);
  }
  if (op != TPascalVariantOp::Divide && a.Kind() == TPascalValueKind::Integer &&
      b.Kind() == TPascalValueKind::Integer) {
    // Signed overflow is undefined in C++, so the sums run unsigned and wrap: the largest Int64
    // plus 1 gives the smallest.
    const quint64 x = static_cast<quint64>(a.RawInt());
    const quint64 y = static_cast<quint64>(b.RawInt());
    switch (op) {
      case TPascalVariantOp::Add:
        return TPascalValue(static_cast<qint64>(x + y));
      case TPascalVariantOp::Subtract:
        return TPascalValue(static_cast<qint64>(x - y));
      // Only Multiply is left here; Divide is kept out by the condition and the other operators
      // have returned above.
      default:
        return TPascalValue(static_cast<qint64>(x * y));
    }
  }
  // Divide comes here even for two integers, so 7 / 2 gives 3.5.
  const double x = a.AsFloat();
  const double y = b.AsFloat();
  switch (op) {
    case TPascalVariantOp::Add:
      return TPascalValue(x + y);
    case TPascalVariantOp::Subtract:
      return TPascalValue(x - y);
    case TPascalVariantOp::Multiply:
      return TPascalValue(x * y);
    default:
      return TPascalValue(x / y);
  }
}

// Returns -1, 0 or 1. When comparable comes back false there is no order and the result is 1, so a
// caller must look at the flag before reading it as greater.
int VariantCompare(const TPascalValue& left, const TPascalValue& right, bool& comparable) {
  if (left.Kind() == TPascalValueKind::Ref || right.Kind() == TPascalValueKind::Ref)
    return VariantCompare(left.Kind() == TPascalValueKind::Ref ? left.Deref() : left,
                          right.Kind() == TPascalValueKind::Ref ? right.Deref() : right,
                          comparable);
  comparable = true;
  if (left.IsNull() || right.IsNull()) {
    // Two Nulls are equal; Null beside anything else has no order.
    comparable = left.IsNull() && right.IsNull();
    return comparable ? 0 : 1;
  }
  if (left.Kind() == TPascalValueKind::Object || right.Kind() == TPascalValueKind::Object ||
      left.Kind() == TPascalValueKind::Routine || right.Kind() == TPascalValueKind::Routine) {
    if (left.Kind() != right.Kind())
      throw EPascalError(QStringLiteral("Invalid variant operation"));
    const bool same = left.Kind() == TPascalValueKind::Object
                          ? left.Object() == right.Object()
                          : left.RawRoutine() == right.RawRoutine();
    // Objects and routines are compared by identity, so 1 means only different, not greater,
    // although comparable stays true.
    return same ? 0 : 1;
  }
  const bool leftText = IsTextLike(left) || (left.IsUnassigned() && IsTextLike(right));
  const bool rightText = IsTextLike(right) || (right.IsUnassigned() && IsTextLike(left));
  if (leftText && rightText) {
    // Two texts are compared case-sensitively as text even if both look like numbers: '10' comes
    // before '9'. Beside the integer 9 the text '10' is turned into a number and is greater.
    const int c = left.AsString().compare(right.AsString());
    return c < 0 ? -1 : c > 0 ? 1 : 0;
  }
  const TPascalValue a = ToNumber(left);
  const TPascalValue b = ToNumber(right);
  // Integers are compared directly, because as doubles 9007199254740993 and 9007199254740992 would
  // come out equal.
  if (a.Kind() == TPascalValueKind::Integer && b.Kind() == TPascalValueKind::Integer)
    return a.RawInt() < b.RawInt() ? -1 : a.RawInt() > b.RawInt() ? 1 : 0;
  const double x = a.AsFloat();
  const double y = b.AsFloat();
  // NaN would fail both comparisons below and pass for equal, so it is caught first.
  if (std::isnan(x) || std::isnan(y)) {
    comparable = false;
    return 1;
  }
  return x < y ? -1 : x > y ? 1 : 0;
}

}  // namespace kp
