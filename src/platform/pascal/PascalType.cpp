/*
 * Supplies the shared descriptors of the built-in types and decides how values relate to types:
 * what a variable starts with, how a value takes the form of a type, and whether two types match.
 * The descriptors are function-local statics built on first use, so callers pass plain pointers
 * around and do not free them. DefaultValueOf and ConvertToType switch on the kind of the type,
 * and integer conversions end in NarrowInteger. SameType and SameSignature call each other,
 * because a procedure type is compared through its parameters and result.
 */
#include "platform/pascal/PascalType.h"

#include "foundation/Exceptions.h"
#include "platform/pascal/PascalClass.h"

#include <QHash>

#include <cmath>
#include <limits>

namespace kp {

namespace {

// The bounds follow from the width: 8 bits give 0..255 unsigned and -128..127 signed. With 64 bits
// the limits are taken directly, since the shifts below would leave the range of qint64; the
// signedness then does not change the bounds.
TPascalType MakeInteger(const char* name, int bits, bool isUnsigned) {
  TPascalType t;
  t.kind = TPascalTypeKind::Integer;
  t.name = QLatin1String(name);
  t.bits = bits;
  t.isUnsigned = isUnsigned;
  if (bits == 64) {
    t.low = std::numeric_limits<qint64>::min();
    t.high = std::numeric_limits<qint64>::max();
  } else if (isUnsigned) {
    t.low = 0;
    t.high = (qint64(1) << bits) - 1;
  } else {
    t.low = -(qint64(1) << (bits - 1));
    t.high = (qint64(1) << (bits - 1)) - 1;
  }
  return t;
}

// Leaves low at 0 and high at -1, so an ordinal kind needs its bounds set by the caller.
TPascalType MakeSimple(TPascalTypeKind kind, const char* name) {
  TPascalType t;
  t.kind = kind;
  t.name = QLatin1String(name);
  return t;
}

// Being noreturn, it can end a case in ConvertToType without control running on into the next
// case.
[[noreturn]] void CannotConvertToType(const TPascalValue& value, const TPascalType* type) {
  throw EConvertError(QStringLiteral("Could not convert variant of type (%1) into type (%2)")
                          .arg(value.TypeName(), type->name));
}

// Scales to ten-thousandths, rounds and scales back: 1.23456 becomes 12345.6, then 12346, then
// 1.2346. In the default rounding mode an exact half goes to the even neighbour.
double RoundCurrency(double value) { return std::nearbyint(value * 10000.0) / 10000.0; }

}  // namespace

// Counts up to the first parameter with a default: (a, b, c = 1) gives 2. A parameter without a
// default behind one that has it would not be counted.
int TPascalSignature::RequiredCount() const {
  int n = 0;
  for (const TPascalParam& p : params) {
    if (p.hasDefault) break;
    ++n;
  }
  return n;
}

// The first match wins and -1 means no such field. The index is also the position of the field's
// value in a record's items, because DefaultValueOf fills them in the order of fields.
int TPascalType::FieldIndex(const QString& fieldName) const {
  for (size_t i = 0; i < fields.size(); ++i)
    if (fields[i].name.compare(fieldName, Qt::CaseInsensitive) == 0) return static_cast<int>(i);
  return -1;
}

// C++ initialises a local static once, even when threads make the first call together. The address
// then stays the same, which gives SameType its quick answer by pointer.
const TPascalType* TPascalBuiltinTypes::Void() {
  static const TPascalType t = MakeSimple(TPascalTypeKind::Void, "");
  return &t;
}
const TPascalType* TPascalBuiltinTypes::Integer() {
  static const TPascalType t = MakeInteger("Integer", 32, false);
  return &t;
}
const TPascalType* TPascalBuiltinTypes::Int64() {
  static const TPascalType t = MakeInteger("Int64", 64, false);
  return &t;
}
const TPascalType* TPascalBuiltinTypes::Cardinal() {
  static const TPascalType t = MakeInteger("Cardinal", 32, true);
  return &t;
}
const TPascalType* TPascalBuiltinTypes::Byte() {
  static const TPascalType t = MakeInteger("Byte", 8, true);
  return &t;
}
const TPascalType* TPascalBuiltinTypes::ShortInt() {
  static const TPascalType t = MakeInteger("ShortInt", 8, false);
  return &t;
}
const TPascalType* TPascalBuiltinTypes::SmallInt() {
  static const TPascalType t = MakeInteger("SmallInt", 16, false);
  return &t;
}
const TPascalType* TPascalBuiltinTypes::Word() {
  static const TPascalType t = MakeInteger("Word", 16, true);
  return &t;
}
const TPascalType* TPascalBuiltinTypes::Double() {
  static const TPascalType t = MakeSimple(TPascalTypeKind::Float, "Double");
  return &t;
}
// The descriptor is const once built, so the lambda sets the extra flag on a local copy first.
// Currency, Boolean, Char and the open arrays use the same pattern.
const TPascalType* TPascalBuiltinTypes::Single() {
  static const TPascalType t = [] {
    TPascalType s = MakeSimple(TPascalTypeKind::Float, "Single");
    s.isSingle = true;
    return s;
  }();
  return &t;
}
const TPascalType* TPascalBuiltinTypes::Currency() {
  static const TPascalType t = [] {
    TPascalType c = MakeSimple(TPascalTypeKind::Float, "Currency");
    c.isCurrency = true;
    return c;
  }();
  return &t;
}
const TPascalType* TPascalBuiltinTypes::Boolean() {
  static const TPascalType t = [] {
    TPascalType b = MakeSimple(TPascalTypeKind::Boolean, "Boolean");
    b.low = 0;
    b.high = 1;
    return b;
  }();
  return &t;
}
// The bounds cover one UTF-16 code unit, which is what a QChar holds.
const TPascalType* TPascalBuiltinTypes::Char() {
  static const TPascalType t = [] {
    TPascalType c = MakeSimple(TPascalTypeKind::Char, "Char");
    c.low = 0;
    c.high = 65535;
    return c;
  }();
  return &t;
}
const TPascalType* TPascalBuiltinTypes::String() {
  static const TPascalType t = MakeSimple(TPascalTypeKind::String, "String");
  return &t;
}
const TPascalType* TPascalBuiltinTypes::Variant() {
  static const TPascalType t = MakeSimple(TPascalTypeKind::Variant, "Variant");
  return &t;
}
const TPascalType* TPascalBuiltinTypes::Nil() {
  static const TPascalType t = MakeSimple(TPascalTypeKind::Nil, "nil");
  return &t;
}
// Calling Variant() here builds the element descriptor first if needed, so the pointer does not
// depend on any start-up order.
const TPascalType* TPascalBuiltinTypes::ArrayOfConst() {
  static const TPascalType t = [] {
    TPascalType a = MakeSimple(TPascalTypeKind::OpenArray, "array of const");
    a.element = Variant();
    return a;
  }();
  return &t;
}
const TPascalType* TPascalBuiltinTypes::ArrayOfString() {
  static const TPascalType t = [] {
    TPascalType a = MakeSimple(TPascalTypeKind::OpenArray, "array of String");
    a.element = String();
    return a;
  }();
  return &t;
}

// The table is built on the first lookup. Keys must be written in lower case, because the name is
// lowered before the search and a key with a capital would not be found. Aliases share one
// descriptor, so types declared under different aliases match by pointer.
const TPascalType* TPascalBuiltinTypes::Find(const QString& name) {
  static const QHash<QString, const TPascalType*> byName = [] {
    QHash<QString, const TPascalType*> m;
    for (const char* n : {"integer", "longint"}) m.insert(QLatin1String(n), Integer());
    // These four names share one signed descriptor, so SameType sees no difference between them.
    for (const char* n : {"int64", "uint64", "nativeint", "nativeuint"})
      m.insert(QLatin1String(n), Int64());
    for (const char* n : {"cardinal", "longword", "dword"}) m.insert(QLatin1String(n), Cardinal());
    m.insert(QStringLiteral("byte"), Byte());
    m.insert(QStringLiteral("shortint"), ShortInt());
    m.insert(QStringLiteral("smallint"), SmallInt());
    m.insert(QStringLiteral("word"), Word());
    for (const char* n : {"double", "extended", "real", "tdatetime", "tdate", "ttime"})
      m.insert(QLatin1String(n), Double());
    m.insert(QStringLiteral("single"), Single());
    m.insert(QStringLiteral("currency"), Currency());
    for (const char* n : {"boolean", "bytebool", "wordbool", "longbool"})
      m.insert(QLatin1String(n), Boolean());
    for (const char* n : {"char", "widechar", "ansichar"}) m.insert(QLatin1String(n), Char());
    for (const char* n : {"string", "ansistring", "widestring", "unicodestring", "shortstring"})
      m.insert(QLatin1String(n), String());
    for (const char* n : {"variant", "olevariant"}) m.insert(QLatin1String(n), Variant());
    return m;
  }();
  return byName.value(name.toLower(), nullptr);
}

// Recurses through elements and fields, so a record holding static arrays comes back fully built.
// The item storage is created anew on each call, and two variables of one type therefore do not
// start out sharing it.
TPascalValue DefaultValueOf(const TPascalType* type) {
  switch (type->kind) {
    case TPascalTypeKind::Void:
    case TPascalTypeKind::Variant:
      return TPascalValue();
    case TPascalTypeKind::Integer:
    case TPascalTypeKind::Enum:
      return TPascalValue(qint64(0));
    case TPascalTypeKind::Float:
      return TPascalValue(0.0);
    case TPascalTypeKind::Boolean:
      return TPascalValue(false);
    case TPascalTypeKind::Char:
      return TPascalValue::FromChar(QChar(u'\0'));
    case TPascalTypeKind::String:
      return TPascalValue(QString());
    case TPascalTypeKind::Set:
      // An empty set needs no data yet; UniqueSet allocates it at the first change.
      return TPascalValue::FromSet(nullptr);
    case TPascalTypeKind::StaticArray: {
      // The flag true gives the data value semantics, which makes CopyForStorage clone it instead
      // of sharing it. Items are stored from position 0 whatever the lower bound: bounds 3..5 give
      // three items, and index 3 is position 0.
      auto data = std::make_shared<TPascalArrayData>(true, type->low);
      const qint64 n = type->Count();
      data->items.reserve(static_cast<size_t>(n));
      for (qint64 i = 0; i < n; ++i) data->items.push_back(DefaultValueOf(type->element));
      return TPascalValue::FromArray(std::move(data));
    }
    case TPascalTypeKind::Record: {
      // Records use the same container as static arrays, with lower bound 0 so that a field index
      // is directly an item position.
      auto data = std::make_shared<TPascalArrayData>(true, 0);
      data->items.reserve(type->fields.size());
      for (const TPascalField& f : type->fields) data->items.push_back(DefaultValueOf(f.type));
      return TPascalValue::FromArray(std::move(data));
    }
    case TPascalTypeKind::DynArray:
    case TPascalTypeKind::OpenArray:
      // An array of kind Array without data. UniqueArray returns null for it, so code that wants
      // to write elements must first provide data.
      return TPascalValue::FromArray(nullptr);
    case TPascalTypeKind::Class:
    case TPascalTypeKind::Nil:
      return TPascalValue::NilObject();
    case TPascalTypeKind::Procedure:
      return TPascalValue::FromRoutine(nullptr);
  }
  return TPascalValue();
}

// Drops the bits above the width instead of raising a range error: 300 as an unsigned byte gives
// 44, and 200 as a signed one gives -56. The signed cases cast to the unsigned type of that width
// first and then reinterpret the bits. The type's low and high are not consulted.
qint64 NarrowInteger(const TPascalType* type, qint64 value) {
  switch (type->bits) {
    case 8:
      return type->isUnsigned ? qint64(static_cast<quint8>(value))
                              : qint64(static_cast<qint8>(static_cast<quint8>(value)));
    case 16:
      return type->isUnsigned ? qint64(static_cast<quint16>(value))
                              : qint64(static_cast<qint16>(static_cast<quint16>(value)));
    case 32:
      return type->isUnsigned ? qint64(static_cast<quint32>(value))
                              : qint64(static_cast<qint32>(static_cast<quint32>(value)));
    default:
      return value;
  }
}

// A reference is resolved once here, so the cases below test the kind of the value it points to.
// Where the kind already fits, the value is returned with its data still shared; CopyForStorage or
// AssignValue makes a separate copy when it is stored.
TPascalValue ConvertToType(const TPascalValue& input, const TPascalType* type) {
  const TPascalValue& value = input.Kind() == TPascalValueKind::Ref ? input.Deref() : input;
  const TPascalValueKind k = value.Kind();
  switch (type->kind) {
    case TPascalTypeKind::Void:
      return TPascalValue();
    case TPascalTypeKind::Integer:
    case TPascalTypeKind::Enum: {
      // A character yields its code while text is parsed: the Char '7' gives 55, the String '7'
      // gives 7. Leaving Char to AsInt would parse it as text too.
      const qint64 v = k == TPascalValueKind::Integer ? value.RawInt()
                       : k == TPascalValueKind::Char  ? value.RawInt()
                                                      : value.AsInt();
      // An enumeration keeps its ordinal as it came, with no check against the bounds of the type.
      return TPascalValue(type->kind == TPascalTypeKind::Integer ? NarrowInteger(type, v) : v);
    }
    case TPascalTypeKind::Float: {
      double v = k == TPascalValueKind::Float ? value.RawFloat() : value.AsFloat();
      if (type->isCurrency) v = RoundCurrency(v);
      // The trip through float drops the precision a Single cannot hold, so later arithmetic sees
      // the stored value.
      if (type->isSingle) v = static_cast<float>(v);
      return TPascalValue(v);
    }
    case TPascalTypeKind::Boolean:
      return k == TPascalValueKind::Boolean ? value : TPascalValue(value.AsBool());
    case TPascalTypeKind::Char:
      return k == TPascalValueKind::Char ? value : TPascalValue::FromChar(value.AsChar());
    case TPascalTypeKind::String:
      return k == TPascalValueKind::String ? value : TPascalValue(value.AsString());
    case TPascalTypeKind::Variant:
      // A character becomes a string of length one, so a variant converted here does not carry the
      // Char kind.
      return k == TPascalValueKind::Char ? TPascalValue(value.AsString()) : value;
    case TPascalTypeKind::Set:
      if (k == TPascalValueKind::Set) return value;
      if (k == TPascalValueKind::Unassigned) return TPascalValue::FromSet(nullptr);
      CannotConvertToType(value, type);
    case TPascalTypeKind::StaticArray:
    case TPascalTypeKind::Record:
      // Needs an array with data; length and element types are not compared.
      if (k == TPascalValueKind::Array && value.Array()) return value;
      CannotConvertToType(value, type);
    case TPascalTypeKind::DynArray:
    case TPascalTypeKind::OpenArray:
      if (k == TPascalValueKind::Array) return value;
      if (k == TPascalValueKind::Unassigned) return TPascalValue::FromArray(nullptr);
      CannotConvertToType(value, type);
    case TPascalTypeKind::Class: {
      if (k == TPascalValueKind::Unassigned) return TPascalValue::NilObject();
      if (k != TPascalValueKind::Object) CannotConvertToType(value, type);
      const TPascalObject* object = value.Object();
      // Nil passes for every class, and a type without cls accepts any object. Otherwise the
      // object must have a class that inherits from the wanted one.
      if (object && type->cls && !(object->Class() && object->Class()->InheritsFrom(type->cls)))
        throw EConvertError(QStringLiteral("Invalid class typecast"));
      return value;
    }
    case TPascalTypeKind::Procedure:
      if (k == TPascalValueKind::Routine) return value;
      if (k == TPascalValueKind::Unassigned) return TPascalValue::FromRoutine(nullptr);
      CannotConvertToType(value, type);
    case TPascalTypeKind::Nil:
      return value;
  }
  return value;
}

// Compares by structure for most kinds but by identity for enumerations and records: two
// separately declared records with equal fields are different types. A null pointer matches only
// another null.
bool SameType(const TPascalType* a, const TPascalType* b) {
  if (a == b) return true;
  if (!a || !b || a->kind != b->kind) return false;
  switch (a->kind) {
    case TPascalTypeKind::Integer:
      return a->bits == b->bits && a->isUnsigned == b->isUnsigned;
    case TPascalTypeKind::Float:
      return a->isCurrency == b->isCurrency && a->isSingle == b->isSingle;
    case TPascalTypeKind::Boolean:
    case TPascalTypeKind::Char:
    case TPascalTypeKind::String:
    case TPascalTypeKind::Variant:
    case TPascalTypeKind::Nil:
    case TPascalTypeKind::Void:
      return true;
    case TPascalTypeKind::Enum:
    case TPascalTypeKind::Record:
      return false;
    case TPascalTypeKind::Set:
      // Element types of the same kind are enough here unless they are enumerations, so a set of
      // Byte matches a set of a 32-bit integer type although the elements differ in width.
      return SameType(a->element, b->element) ||
             (a->element && b->element && a->element->kind == b->element->kind &&
              a->element->kind != TPascalTypeKind::Enum);
    case TPascalTypeKind::StaticArray:
      // The bounds themselves must agree, not just the length: 0..2 and 1..3 both hold three items
      // and still differ.
      return a->low == b->low && a->high == b->high && SameType(a->element, b->element);
    case TPascalTypeKind::DynArray:
    case TPascalTypeKind::OpenArray:
      // The kinds were found equal above, so a dynamic array does not match an open array even
      // with the same element.
      return SameType(a->element, b->element);
    case TPascalTypeKind::Class:
      // Exact class only; a descendant is a different type here.
      return a->cls == b->cls;
    case TPascalTypeKind::Procedure:
      return SameSignature(a->signature, b->signature);
  }
  return false;
}

// Parameter names and defaults play no part. Modes count only as by reference or not, so Value
// matches Const and Var matches Out.
bool SameSignature(const TPascalSignature& x, const TPascalSignature& y) {
  if (x.params.size() != y.params.size()) return false;
  // A procedure, with no result type, must not match a function.
  if ((x.result == nullptr) != (y.result == nullptr)) return false;
  if (x.result && !SameType(x.result, y.result)) return false;
  for (size_t i = 0; i < x.params.size(); ++i) {
    if (x.params[i].IsByRef() != y.params[i].IsByRef()) return false;
    if (!SameType(x.params[i].type, y.params[i].type)) return false;
  }
  return true;
}

}  // namespace kp
