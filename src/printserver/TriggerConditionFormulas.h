// Action conditions of the print server's triggers evaluated by the formula engine: the
// implementation that the programs register with their core objects.
#pragma once

#include "model/TriggerConditions.h"

namespace kp {

class TTriggerConditionFormulas : public ITriggerConditions {
 public:
  void Evaluate(const QString& formula, TPrintServerTrigger& trigger, TDataRec& variables,
                QVariant& value, TFieldDataType& valueType) override;
};

// Registers TTriggerConditionFormulas as the trigger conditions.
void RegisterTriggerConditionFormulas();

}  // namespace kp
