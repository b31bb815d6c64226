/*
 * Converts values in both directions by the type they hold at run time, going down into arrays and
 * through references. A round trip can change the type: a date-time goes to the script as a float
 * and comes back as one, and a list made from an array would return as text.
 */
#include "pascalengine/PascalVariants.h"

#include "foundation/Conversions.h"
#include "model/data/FieldTypes.h"

#include <QDateTime>

#include <limits>

namespace kp {

QVariant PascalToVariant(const TPascalValue& value) {
  switch (value.Kind()) {
    case TPascalValueKind::Unassigned:
      return {};
    case TPascalValueKind::Null:
      return NullVariant();
    case TPascalValueKind::Boolean:
      return value.RawBool();
    case TPascalValueKind::Integer: {
      const qint64 n = value.RawInt();
      // The Variant's type depends on the size of the number: 5 becomes an int, 3000000000 does
      // not fit and stays a 64-bit integer.
      if (n >= std::numeric_limits<int>::min() && n <= std::numeric_limits<int>::max())
        return int(n);
      return n;
    }
    case TPascalValueKind::Float:
      return value.RawFloat();
    case TPascalValueKind::Char:
    case TPascalValueKind::String:
      return value.AsString();
    case TPascalValueKind::Array: {
      QVariantList items;
      // An array value without data gives an empty list; nested arrays become nested lists through
      // the recursion.
      if (const TPascalArrayData* array = value.Array())
        for (const TPascalValue& item : array->items) items.append(PascalToVariant(item));
      return items;
    }
    case TPascalValueKind::Ref:
      return PascalToVariant(value.Deref());
    default:
      return {};
  }
}

TPascalValue VariantToPascal(const QVariant& value) {
  // Invalid and empty are kept apart: the first gives the script an unassigned value, the second
  // Null. Both are settled before the type is looked at.
  if (!value.isValid()) return {};
  if (IsVariantEmpty(value)) return TPascalValue::Null();
  switch (value.typeId()) {
    case QMetaType::Bool:
      return value.toBool();
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::Long:
    case QMetaType::LongLong:
      return qint64(value.toLongLong());
    case QMetaType::UInt:
    case QMetaType::UShort:
    case QMetaType::UChar:
    case QMetaType::ULong:
      return qint64(value.toULongLong());
    case QMetaType::ULongLong: {
      const qulonglong n = value.toULongLong();
      // A number beyond the signed range, 2^63 for instance, would turn negative as qint64. As a
      // float it keeps its magnitude, though not every digit.
      if (n > qulonglong(std::numeric_limits<qint64>::max())) return double(n);
      return qint64(n);
    }
    case QMetaType::Double:
    case QMetaType::Float:
      return value.toDouble();
    case QMetaType::QDateTime:
      return QDateTimeToDateTime(value.toDateTime());
    case QMetaType::QString:
      return value.toString();
    default:
      return VariantToText(value);
  }
}

}  // namespace kp
