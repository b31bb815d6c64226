/*
 * Evaluates a trigger's condition formula over a record of variables and returns the value with
 * its type, which callers must check for ptError.
 */
#include "printserver/triggers/TriggerConditionFormulas.h"

#include "printserver/config/PrintServerTrigger.h"
#include "scripting/formula/Formula.h"
#include "scripting/formula/FormulaServices.h"

namespace kp {

namespace {

// The trigger as the object the formula runs for; formulas only hand it on.
class TTriggerFormulaCaller : public IFormulaCaller {
 public:
  explicit TTriggerFormulaCaller(TPrintServerTrigger& trigger) : trigger_(trigger) {}
  TPrintServerTrigger& Trigger() const { return trigger_; }

 private:
  TPrintServerTrigger& trigger_;
};

}  // namespace

void EvaluateTriggerCondition(const QString& formula, TPrintServerTrigger& trigger,
                              TDataRec& variables, QVariant& value, TFieldDataType& valueType) {
  TTriggerFormulaCaller caller(trigger);
  TFormula f;
  f.SetSourceStr(formula);
  f.Parse(true);
  // The formula gets the address of a local; caller is declared before f, so it outlives it.
  f.LabelElement = &caller;
  // A formula already in error after Parse is not executed: InitValue becomes the result.
  if (f.InitValueType == ptError) {
    value = f.InitValue;
    valueType = ptError;
    return;
  }
  f.Exec(&variables);
  value = f.ResultValue;
  valueType = f.ResultValueType;
}

}  // namespace kp
