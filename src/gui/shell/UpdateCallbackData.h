// Tells the message dialog's callback which update action it answers; the update window puts
// it first in the object list it hands to the dialog.
#pragma once

#include <cstdint>

namespace kp {

class TUpdate_CallbackData {
 public:
  explicit TUpdate_CallbackData(std::int32_t actionType) : ActionType(actionType) {}

  std::int32_t ActionType;
};

}  // namespace kp
