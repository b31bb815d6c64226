// The Pascal Script functions of the script API in catalogue order: name, kind, declaration,
// scope and the binding that turns a script call into the host's operation.
#pragma once

#include "scripthost/ScriptTemplate.h"

#include "platform/pascal/PascalCall.h"

#include <vector>

namespace kp {

class TPascalScript;

using TPascalScriptBinding = TPascalValue (*)(TPascalScript& script, TPascalCall& call);

struct TPascalScriptFunction {
  const char* name;
  bool isFunction;  // "function", else "procedure"
  const char* declaration;
  TScriptTemplateScope scope;
  TPascalScriptBinding binding;
};

// The 64 functions; an entry's address is its catalogue entry's PointerToFunc.
const std::vector<TPascalScriptFunction>& PascalScriptFunctions();

}  // namespace kp
