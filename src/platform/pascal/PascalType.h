// Types of the Pascal interpreter as the compiler sees them: the built-in types, enumerations,
// sets, arrays, records, host classes and procedure types, with routine signatures.
#pragma once

#include "platform/pascal/PascalValue.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace kp {

class TPascalClass;
struct TPascalType;

enum class TPascalTypeKind : quint8 {
  Void,  // what a procedure call yields
  Integer,
  Float,
  Boolean,
  Char,
  String,
  Variant,
  Enum,
  Set,
  StaticArray,
  DynArray,
  OpenArray,  // parameters "array of T"; "array of const" has a Variant element
  Record,
  Class,
  Procedure,
  Nil,  // the type of nil
};

enum class TPascalParamMode : quint8 { Value, Const, Var, Out };

struct TPascalParam {
  QString name;
  TPascalParamMode mode = TPascalParamMode::Value;
  const TPascalType* type = nullptr;
  bool hasDefault = false;
  TPascalValue defaultValue;
  bool IsByRef() const { return mode == TPascalParamMode::Var || mode == TPascalParamMode::Out; }
};

struct TPascalSignature {
  std::vector<TPascalParam> params;
  const TPascalType* result = nullptr;  // none for a procedure
  int RequiredCount() const;
};

struct TPascalField {
  QString name;
  const TPascalType* type = nullptr;
};

struct TPascalType {
  TPascalTypeKind kind = TPascalTypeKind::Void;
  QString name;
  // Integer family: width in bits and signedness, for storing into narrower variables.
  int bits = 64;
  bool isUnsigned = false;
  bool isCurrency = false;  // Float: kept to four decimals
  bool isSingle = false;
  // Ordinal bounds (Integer subranges, Char, Boolean, Enum) and static array index bounds.
  qint64 low = 0;
  qint64 high = -1;
  QStringList enumNames;
  const TPascalType* element = nullptr;    // arrays; sets: the ordinal element type
  const TPascalType* indexType = nullptr;  // static arrays
  std::vector<TPascalField> fields;        // records
  const TPascalClass* cls = nullptr;       // classes
  TPascalSignature signature;              // procedure types

  bool IsOrdinal() const {
    return kind == TPascalTypeKind::Integer || kind == TPascalTypeKind::Char ||
           kind == TPascalTypeKind::Boolean || kind == TPascalTypeKind::Enum;
  }
  bool IsNumeric() const {
    return kind == TPascalTypeKind::Integer || kind == TPascalTypeKind::Float;
  }
  bool IsTextual() const {
    return kind == TPascalTypeKind::String || kind == TPascalTypeKind::Char;
  }
  bool IsArray() const {
    return kind == TPascalTypeKind::StaticArray || kind == TPascalTypeKind::DynArray ||
           kind == TPascalTypeKind::OpenArray;
  }
  int FieldIndex(const QString& fieldName) const;
  qint64 Count() const { return high - low + 1; }  // static arrays
};

// The types every script knows by name.
struct TPascalBuiltinTypes {
  static const TPascalType* Void();
  static const TPascalType* Integer();  // 32-bit, also LongInt
  static const TPascalType* Int64();
  static const TPascalType* Cardinal();
  static const TPascalType* Byte();
  static const TPascalType* ShortInt();
  static const TPascalType* SmallInt();
  static const TPascalType* Word();
  static const TPascalType* Double();  // also Extended, Real and TDateTime
  static const TPascalType* Single();
  static const TPascalType* Currency();
  static const TPascalType* Boolean();
  static const TPascalType* Char();
  static const TPascalType* String();
  static const TPascalType* Variant();
  static const TPascalType* Nil();
  static const TPascalType* ArrayOfConst();
  static const TPascalType* ArrayOfString();  // open array of strings
  // Built-in type by name (case-insensitive), or none.
  static const TPascalType* Find(const QString& name);
};

// The default value a variable of the type starts with (empty texts, zero, new records).
TPascalValue DefaultValueOf(const TPascalType* type);
// Keeps an integer within the width of its type, as a store into the variable does.
qint64 NarrowInteger(const TPascalType* type, qint64 value);
// Converts a value the host handed over into the form of the type (variant rules);
// raises kp::EConvertError / kp::EPascalError when it has no such form.
TPascalValue ConvertToType(const TPascalValue& value, const TPascalType* type);
// Types that compare equal for assignment and var parameters.
bool SameType(const TPascalType* a, const TPascalType* b);
// Same parameter count, modes, types and result.
bool SameSignature(const TPascalSignature& a, const TPascalSignature& b);

}  // namespace kp
