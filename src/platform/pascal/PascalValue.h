// The value type of the Pascal interpreter: one tagged value for every script type, with the
// shared heap parts behind arrays, records, sets and host objects.
#pragma once

#include <QString>

#include <bitset>
#include <concepts>
#include <memory>
#include <vector>

namespace kp {

class TPascalClass;
struct TPascalRoutine;

enum class TPascalValueKind : quint8 {
  Unassigned,
  Null,
  Boolean,
  Integer,  // every integer type and enumerations
  Float,
  Char,
  String,
  Array,  // arrays and records
  Set,
  Object,
  Routine,  // procedure value
  Ref,      // a var parameter: where the caller's variable lives
};

struct TPascalHeap {
  virtual ~TPascalHeap() = default;
};

class TPascalArrayData;
class TPascalSetData;
class TPascalObject;

class TPascalValue {
 public:
  TPascalValue() : i_(0) {}
  TPascalValue(bool value) : kind_(TPascalValueKind::Boolean), i_(value ? 1 : 0) {}
  template <std::integral T>
  requires(!std::same_as<T, bool>) TPascalValue(T value)
      : kind_(TPascalValueKind::Integer), i_(static_cast<qint64>(value)) {}
  TPascalValue(double value) : kind_(TPascalValueKind::Float), d_(value) {}
  TPascalValue(const QString& value) : kind_(TPascalValueKind::String), i_(0), s_(value) {}
  TPascalValue(QString&& value) : kind_(TPascalValueKind::String), i_(0), s_(std::move(value)) {}
  TPascalValue(const char* value) : TPascalValue(QString::fromUtf8(value)) {}

  static TPascalValue Null();
  static TPascalValue FromChar(QChar c);
  static TPascalValue FromObject(std::shared_ptr<TPascalObject> object);
  static TPascalValue NilObject() { return FromObject(nullptr); }
  static TPascalValue FromArray(std::shared_ptr<TPascalArrayData> data);
  static TPascalValue FromSet(std::shared_ptr<TPascalSetData> data);
  static TPascalValue FromRoutine(const TPascalRoutine* routine);
  // A var-parameter reference to a plain storage place (a frame slot) ...
  static TPascalValue RefTo(TPascalValue* place);
  // ... or to element `index` of an array or record, kept alive by the reference.
  static TPascalValue RefTo(std::shared_ptr<TPascalArrayData> owner, int index);

  TPascalValueKind Kind() const { return kind_; }
  bool IsUnassigned() const { return kind_ == TPascalValueKind::Unassigned; }
  bool IsNull() const { return kind_ == TPascalValueKind::Null; }
  // Unassigned or null (what callers call a blank variant).
  bool IsBlank() const { return IsUnassigned() || IsNull(); }
  bool IsNumber() const {
    return kind_ == TPascalValueKind::Integer || kind_ == TPascalValueKind::Float;
  }
  bool IsText() const {
    return kind_ == TPascalValueKind::String || kind_ == TPascalValueKind::Char;
  }

  // Raw access for values whose kind is known (no conversion).
  qint64 RawInt() const { return i_; }
  double RawFloat() const { return d_; }
  bool RawBool() const { return i_ != 0; }
  QChar RawChar() const { return QChar(static_cast<char16_t>(i_)); }
  const QString& RawString() const { return s_; }
  QString& RawStringRef() { return s_; }
  const TPascalRoutine* RawRoutine() const { return routine_; }

  // Conversions by the variant rules of the language; they raise kp::EConvertError when the
  // value has no such form (a text that is no number, null to a number, ...).
  qint64 AsInt() const;
  double AsFloat() const;
  bool AsBool() const;
  QString AsString() const;  // unassigned and null give an empty text
  QChar AsChar() const;

  TPascalObject* Object() const;
  std::shared_ptr<TPascalObject> ObjectPtr() const;
  TPascalArrayData* Array() const;
  std::shared_ptr<TPascalArrayData> ArrayPtr() const;
  TPascalSetData* Set() const;

  // The set or array data of this value, copied first when another value shares it (sets
  // and dynamic arrays are shared until changed).
  TPascalSetData& UniqueSet();
  TPascalArrayData* UniqueArray();  // none for a nil dynamic array

  // For Ref values: the place referred to (bounds-checked for array elements).
  TPascalValue& Deref() const;

  // The variant type name used in conversion messages ("UnicodeString", "Int64", ...).
  QString TypeName() const;

  void SetInt(qint64 value) {
    if (kind_ == TPascalValueKind::String || heap_) Reset();
    kind_ = TPascalValueKind::Integer;
    i_ = value;
  }
  void SetFloat(double value) {
    if (kind_ == TPascalValueKind::String || heap_) Reset();
    kind_ = TPascalValueKind::Float;
    d_ = value;
  }
  void SetBool(bool value) {
    if (kind_ == TPascalValueKind::String || heap_) Reset();
    kind_ = TPascalValueKind::Boolean;
    i_ = value ? 1 : 0;
  }
  void SetChar(QChar value) {
    if (kind_ == TPascalValueKind::String || heap_) Reset();
    kind_ = TPascalValueKind::Char;
    i_ = value.unicode();
  }
  void SetString(QString value) {
    if (heap_) heap_.reset();
    kind_ = TPascalValueKind::String;
    s_ = std::move(value);
  }

 private:
  void Reset() {
    s_ = QString();
    heap_.reset();
  }

  TPascalValueKind kind_ = TPascalValueKind::Unassigned;
  union {
    qint64 i_;  // integers, enumerations, characters, Booleans; array index of a Ref
    double d_;
    TPascalValue* place_;  // Ref to a plain place
    const TPascalRoutine* routine_;
  };
  QString s_;
  std::shared_ptr<TPascalHeap> heap_;
};

// The elements of an array or the fields of a record. Static arrays and records are copied
// on assignment (`valueSemantics`); dynamic arrays are shared, as in Delphi.
class TPascalArrayData : public TPascalHeap {
 public:
  TPascalArrayData(bool valueSemantics, qint64 low) : valueSemantics_(valueSemantics), low_(low) {}

  std::vector<TPascalValue> items;

  bool ValueSemantics() const { return valueSemantics_; }
  qint64 Low() const { return low_; }  // index of items[0] for static arrays, else 0
  // A copy that shares nothing with this one that has value semantics.
  std::shared_ptr<TPascalArrayData> Clone() const;
  // Copies the elements of `source` into this one (same shape), keeping this object.
  void CopyFrom(const TPascalArrayData& source);

 private:
  bool valueSemantics_;
  qint64 low_;
};

// A set of ordinals 0 to 255.
class TPascalSetData : public TPascalHeap {
 public:
  std::bitset<256> bits;
};

// Base of every object a script sees: host classes derive their data objects from it.
class TPascalObject : public TPascalHeap {
 public:
  explicit TPascalObject(const TPascalClass* cls) : class_(cls) {}
  const TPascalClass* Class() const { return class_; }
  // The script called Free: the object releases what it holds, and its methods and
  // properties fail from then on, as on a freed object. The memory itself goes with the last
  // reference; freeing twice does nothing more.
  void MarkFreed() {
    if (freed_) return;
    freed_ = true;
    Free();
  }
  bool IsFreed() const { return freed_; }

 protected:
  // What an object of a host class releases when the script frees it.
  virtual void Free() {}

 private:
  const TPascalClass* class_;
  bool freed_ = false;
};

// Copies `source` for storage in a new place: value-semantics aggregates are cloned.
TPascalValue CopyForStorage(const TPascalValue& source);
// Stores `source` into `target`: aggregates with value semantics are copied element-wise
// into the aggregate the target already holds, so references to it stay valid.
void AssignValue(TPascalValue& target, const TPascalValue& source);

// Variant arithmetic and comparison, used where either side is a Variant. Null propagates
// through arithmetic; a text meets a number as a number.
enum class TPascalVariantOp : quint8 {
  Add,
  Subtract,
  Multiply,
  Divide,
  IntDivide,
  Modulo,
  And,
  Or,
  Xor
};
TPascalValue VariantBinary(TPascalVariantOp op, const TPascalValue& left,
                           const TPascalValue& right);
// -1, 0, 1; `comparable` false when one side is null (every comparison but <> is then false).
int VariantCompare(const TPascalValue& left, const TPascalValue& right, bool& comparable);

}  // namespace kp
