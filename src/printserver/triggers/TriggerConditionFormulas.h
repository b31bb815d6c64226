// Action conditions of the print server's triggers, evaluated by the formula engine.
#pragma once

#include "model/data/FieldTypes.h"

#include <QString>
#include <QVariant>

namespace kp {

class TDataRec;
class TPrintServerTrigger;

// Parses and executes the formula (its text without the content-type marker) with the trigger
// as the formula's context object, for the record of the trigger's variables. The result kind
// is ptError (with the error text as value) when parsing or evaluation failed. May raise on a
// fault.
void EvaluateTriggerCondition(const QString& formula, TPrintServerTrigger& trigger,
                              TDataRec& variables, QVariant& value, TFieldDataType& valueType);

}  // namespace kp
