/*
 * Keeps one context by value; installing copies the struct's pointers, not their targets.
 */
#include "scripting/ScriptingContext.h"

namespace kp {

namespace {

TScriptingContext installed;

}  // namespace

const TScriptingContext& ScriptingContext() { return installed; }

void InstallScriptingContext(const TScriptingContext& context) { installed = context; }

}  // namespace kp
