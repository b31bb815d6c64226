// The Pascal Script functions in catalogue order: the functions of the script API's table that
// Pascal scripts have, each called through the table's row, and the engine's own JSONParse.
#pragma once

#include "scripthost/ScriptTemplate.h"

#include "platform/pascal/PascalCall.h"

#include <vector>

namespace kp {

class TPascalScript;
struct TScriptApiFunction;

using TPascalScriptBinding = TPascalValue (*)(TPascalScript& script, TPascalCall& call);

struct TPascalScriptFunction {
  const char* name;
  bool isFunction;  // "function", else "procedure"
  const char* declaration;
  TScriptTemplateScope scope;
  bool needsAPerson;                 // a dialog or the progress window
  const TScriptApiFunction* shared;  // the table's row; none for the engine's own function
  TPascalScriptBinding own;          // the engine's own function
};

// The 64 functions; an entry's address is its catalogue entry's PointerToFunc.
const std::vector<TPascalScriptFunction>& PascalScriptFunctions();

// The call of the function from a script: its arguments converted for the row's call, var
// parameters written back (also when the call raises), its result converted back.
TPascalValue CallPascalScriptFunction(const TPascalScriptFunction& function, TPascalScript& script,
                                      TPascalCall& call);

}  // namespace kp
