// The formula's view of the program's global data: persistent and session values by name.
#pragma once

#include "scripting/formula/FormulaServices.h"

namespace kp {

class TGlobalData;

class TFormulaGlobalDataSource : public IFormulaGlobalData {
 public:
  // The global data must outlive this source (both are core objects of a program run).
  explicit TFormulaGlobalDataSource(TGlobalData& globalData) : globalData_(globalData) {}
  QVariant GetValue(const QString& fieldName, const QString& scope) override;

 private:
  TGlobalData& globalData_;
};

}  // namespace kp
