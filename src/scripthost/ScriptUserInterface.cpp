/*
 * Keeps the single entry form hook in a function-local static, which starts empty and is built on
 * first use.
 */
#include "scripthost/ScriptUserInterface.h"

namespace kp {

namespace {

TScriptEntryFormHook& EntryFormHook() {
  static TScriptEntryFormHook hook;
  return hook;
}

}  // namespace

void SetScriptEntryFormHook(TScriptEntryFormHook hook) { EntryFormHook() = std::move(hook); }

const TScriptEntryFormHook& ScriptEntryFormHook() { return EntryFormHook(); }

}  // namespace kp
