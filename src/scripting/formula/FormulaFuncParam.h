// One parameter of a formula catalogue entry: the kinds of value it takes, its help text and
// the values the formula editors offer for it.
#pragma once

#include "model/data/FieldTypes.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <cstdint>

namespace kp {

// A set of TFieldDataType in 16 bits: bit n stands for the member with ordinal n.
using TFieldDataTypes = std::uint16_t;

constexpr TFieldDataTypes FieldDataTypeBit(TFieldDataType type) {
  return static_cast<TFieldDataTypes>(1u << static_cast<unsigned>(type));
}

class TFormulaFuncParam {
 public:
  TFormulaFuncParam() = default;
  TFormulaFuncParam(TFieldDataTypes allowedTypes, QList<QVariant> predefinedValues = {})
      : AllowedTypes(allowedTypes), PredefinedValues(std::move(predefinedValues)) {}

  bool Allows(TFieldDataType type) const { return (AllowedTypes & FieldDataTypeBit(type)) != 0; }
  // ptEmpty in the allowed kinds makes the parameter optional.
  bool IsOptional() const { return Allows(ptEmpty); }

  TFieldDataTypes AllowedTypes = 0;
  QString Description;
  QList<QVariant> PredefinedValues;
  QStringList PredefinedCaptions;  // display texts of the predefined values, where they differ
};

}  // namespace kp
