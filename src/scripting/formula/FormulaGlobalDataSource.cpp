/*
 * Forwards a formula's lookup by field name and scope to the global data.
 */
#include "scripting/formula/FormulaGlobalDataSource.h"

#include "model/data/GlobalData.h"

namespace kp {

QVariant TFormulaGlobalDataSource::GetValue(const QString& fieldName, const QString& scope) {
  return globalData_.GetValue(fieldName, scope);
}

}  // namespace kp
