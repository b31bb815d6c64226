// What trigger actions need of the formula layer: evaluating the condition formula of an action
// against the trigger's variables. The formula layer's owner registers the implementation when
// the program's core objects are created; until then no condition formula can be evaluated.
#pragma once

#include "model/data/FieldTypes.h"

#include <QString>
#include <QVariant>

#include <memory>

namespace kp {

class TDataRec;
class TPrintServerTrigger;

class ITriggerConditions {
 public:
  virtual ~ITriggerConditions() = default;
  // Parses and executes the formula (its text without the content-type marker) with the
  // trigger as the formula's context object, for the record of the trigger's variables. The
  // result kind is ptError (with the error text as value) when parsing or evaluation failed.
  // May raise on a fault.
  virtual void Evaluate(const QString& formula, TPrintServerTrigger& trigger, TDataRec& variables,
                        QVariant& value, TFieldDataType& valueType) = 0;
};

// The registered implementation, or none. Register before trigger threads run; replacing or
// clearing frees the previous one.
ITriggerConditions* TriggerConditions();
void SetTriggerConditions(std::unique_ptr<ITriggerConditions> conditions);

}  // namespace kp
