// The scripting layer's rows (ContextRows.h): the formula functions and the seams of formulas
// and contents in the scripting context.
#pragma once

#include "foundation/ContextRows.h"
#include "scripting/ScriptingContext.h"
#include "scripting/content/ScriptHost.h"
#include "scripting/formula/FormulaFunctionsMain.h"
#include "scripting/formula/FormulaGlobalDataSource.h"
#include "scripting/formula/FormulaServices.h"

#include <QString>

namespace kp {

template <auto Member>
using TScriptingEntry = TContextEntry<&ScriptingContext, &InstallScriptingContext, Member>;

// Made from a descriptions file (TFormulaFunctionsMain::DefaultDescriptionsFile()).
inline constexpr TCoreRow<TFormulaFunctionsMain, QString> kFormulaFunctionsRow{
    "the formula functions", &MakeNew<TFormulaFunctionsMain, QString>,
    &InstallIn<TScriptingEntry<&TScriptingContext::FormulaFunctions>>};

// The program's is the global data's source; a test may hand in its own.
inline std::unique_ptr<IFormulaGlobalData> MakeFormulaGlobalData(TGlobalData& globalData) {
  return std::make_unique<TFormulaGlobalDataSource>(globalData);
}
inline constexpr TCoreRow<IFormulaGlobalData, TGlobalData&> kFormulaGlobalDataRow{
    "the formula global data", &MakeFormulaGlobalData,
    &InstallIn<TScriptingEntry<&TScriptingContext::FormulaGlobalData>>};

// Handed in (the program's script host is both: ScriptHostContextRows.h).
inline constexpr TCoreRow<IFormulaPropertyHost> kFormulaPropertyHostRow{
    "the formula property host", nullptr,
    &InstallIn<TScriptingEntry<&TScriptingContext::FormulaPropertyHost>>};
inline constexpr TCoreRow<IContentScriptHost> kContentScriptHostRow{
    "the content script host", nullptr,
    &InstallIn<TScriptingEntry<&TScriptingContext::ContentScriptHost>>};

}  // namespace kp
