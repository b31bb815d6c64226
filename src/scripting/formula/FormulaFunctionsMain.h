// The program's catalogue of built-in formula functions with their help texts from
// functions.json.
#pragma once

#include "scripting/formula/FormulaFunctions.h"

#include <QString>

namespace kp {

class TFormulaFunctionsMain : public TFormulaFunctions {
 public:
  static constexpr int kBuiltInEntryCount = 62;
  // The descriptions compiled into the program.
  static QString DefaultDescriptionsFile();

  // Registers the built-in entries and reads their help texts from the descriptions file. A
  // file that cannot be read, a missing entry or a missing "parameters" array are logged and
  // leave empty texts; a missing required text raises TException.
  explicit TFormulaFunctionsMain(const QString& descriptionsFile = DefaultDescriptionsFile());

 private:
  TFormulaFunc* Register(TFormulaFuncId id, const QString& name, bool isOperator,
                         std::vector<TFormulaFuncParam> params, bool isVariadic = false,
                         int operatorGroup = 0);
  void RegisterBuiltIns();
  void LoadDescriptions(const QString& fileName);
};

// The catalogue of the scripting context (ScriptingContext.h): made at start-up (after the
// barcode catalogue) before formulas are parsed, then only read; none outside a run.
TFormulaFunctionsMain* FormulaFunctionsMain();

}  // namespace kp
