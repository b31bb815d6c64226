// An optional value of a request: given or not given, read only through four operations.
#pragma once

#include "foundation/Exceptions.h"

#include <QString>

namespace kp {

template <typename T>
struct TNullable {
  bool HasValue = false;
  T Value{};

  TNullable() = default;
  TNullable(const T& value) : HasValue(true), Value(value) {}  // NOLINT: given from a value

  void Clear() {
    HasValue = false;
    Value = T{};
  }
  // Raises TException without a value.
  const T& Get() const {
    if (!HasValue)
      throw TException(QStringLiteral("Invalid operation, Nullable type has no value"));
    return Value;
  }
  T GetOr(const T& fallback) const { return HasValue ? Value : fallback; }
};

}  // namespace kp
