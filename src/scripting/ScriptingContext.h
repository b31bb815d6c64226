// The scripting layer's program-wide catalogue and the seams the layers above fill in: the
// formula functions, the property host and global data of formulas, and the host that runs
// scripts in contents. The program's context installs them (a test's helper the ones it needs);
// the accessors of FormulaFunctionsMain.h, FormulaServices.h and ScriptHost.h read them.
#pragma once

namespace kp {

class IContentScriptHost;
class IFormulaGlobalData;
class IFormulaPropertyHost;
class TFormulaFunctionsMain;

// Not owned; each may be none.
struct TScriptingContext {
  TFormulaFunctionsMain* FormulaFunctions = nullptr;
  IFormulaPropertyHost* FormulaPropertyHost = nullptr;
  IFormulaGlobalData* FormulaGlobalData = nullptr;
  IContentScriptHost* ContentScriptHost = nullptr;
};

// Installed before other threads start and not replaced while they run (the program at
// start-up and exit, a test in its set-up and tear-down), so it is read without a lock.
const TScriptingContext& ScriptingContext();
void InstallScriptingContext(const TScriptingContext& context);

}  // namespace kp
