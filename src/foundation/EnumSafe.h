// The one range-checked conversion from a stored number to an enumeration: every reader of a
// stored enumeration value goes through an instance of TEnumSafe.
#pragma once

#include <cstdint>
#include <type_traits>

namespace kp {

template <typename E, E First, E Last>
struct TEnumSafe {
  static_assert(std::is_enum_v<E>);

  // A value within First..Last gives that member; any other value gives the default when it is
  // 0 or more (and itself a member), else the first member.
  static E FromOrdinal(std::int64_t value, int defaultOrdinal = -1) {
    if (IsMember(value)) return static_cast<E>(value);
    if (defaultOrdinal >= 0 && IsMember(defaultOrdinal)) return static_cast<E>(defaultOrdinal);
    return First;
  }

  static bool IsMember(std::int64_t value) {
    return value >= static_cast<std::int64_t>(First) && value <= static_cast<std::int64_t>(Last);
  }
};

}  // namespace kp
