// The script host's rows (ContextRows.h): the host itself, the seams of contents and formulas it
// implements, and the engines, global data and import context of the script host context.
#pragma once

#include "foundation/ContextRows.h"
#include "printdata/ImportContext.h"
#include "scripthost/ScriptHost.h"
#include "scripthost/ScriptHostContext.h"
#include "scripting/ScriptingContextRows.h"

namespace kp {

template <auto Member>
using TScriptHostEntry = TContextEntry<&ScriptHostContext, &InstallScriptHostContext, Member>;

// The host runs the scripts of contents and the property paths of formulas.
inline constexpr TCoreRow<TScriptHost> kScriptHostRow{
    "the script host", &MakeNew<TScriptHost>,
    &InstallIn<TScriptingEntry<&TScriptingContext::ContentScriptHost>,
               TScriptingEntry<&TScriptingContext::FormulaPropertyHost>>};

// The engines (an empty one: scripts of the type cannot run) and the global data scripts reach.
inline constexpr TValueRow<TScriptEngineFactory> kPascalEngineFactoryRow{
    "the Pascal engine factory",
    &PutIn<TScriptHostEntry<&TScriptHostContext::PascalEngineFactory>>};
inline constexpr TValueRow<TScriptEngineProvider> kJavaScriptEngineProviderRow{
    "the JavaScript engine provider",
    &PutIn<TScriptHostEntry<&TScriptHostContext::JavaScriptEngineProvider>>};
inline constexpr TValueRow<TGlobalData*> kScriptGlobalDataRow{
    "the script host's global data", &PutIn<TScriptHostEntry<&TScriptHostContext::GlobalData>>};

// The print data that tasks and scripts share when the labels do.
inline constexpr TCoreRow<TImportContext> kProgramImportContextRow{
    "the import context", &MakeNew<TImportContext>,
    &InstallIn<TScriptHostEntry<&TScriptHostContext::ProgramImportContext>>};

}  // namespace kp
