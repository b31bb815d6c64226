/*
 * Keeps one process-wide set of seams, which installing replaces as a whole, so whoever changes a
 * single seam must pass the others along too.
 */
#include "scripthost/ScriptHostContext.h"

namespace kp {

namespace {

TScriptHostContext installed;

}  // namespace

const TScriptHostContext& ScriptHostContext() { return installed; }

void InstallScriptHostContext(const TScriptHostContext& context) { installed = context; }

TGlobalData* ScriptGlobalData() { return installed.GlobalData; }

TImportContext* ScriptProgramImportContext() { return installed.ProgramImportContext; }

const TScriptEntryFormHook& ScriptEntryFormHook() { return installed.EntryFormHook; }

}  // namespace kp
