/*
 * Hands out one function-local recursive mutex, made thread-safely on the first call.
 */
#include "foundation/ProgramCriticalSection.h"

namespace kp {

std::recursive_mutex& ProgramCriticalSection() {
  static std::recursive_mutex programCriticalSection;
  return programCriticalSection;
}

}  // namespace kp
