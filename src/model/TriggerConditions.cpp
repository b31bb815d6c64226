/*
 * Keeps the single registered condition evaluator and owns it; a pointer handed out is valid only
 * until the next registration.
 */
#include "model/TriggerConditions.h"

namespace kp {

namespace {

std::unique_ptr<ITriggerConditions>& Registered() {
  static std::unique_ptr<ITriggerConditions> conditions;
  return conditions;
}

}  // namespace

ITriggerConditions* TriggerConditions() { return Registered().get(); }

void SetTriggerConditions(std::unique_ptr<ITriggerConditions> conditions) {
  Registered() = std::move(conditions);
}

}  // namespace kp
