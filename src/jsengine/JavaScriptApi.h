// The script API as scripts see it: the global object `kestrelpad` with the functions of the
// script API's table and the engine's own checkForInterrupt, and the module "kestrelpad_ext"
// with the class ListOfRecords.
#pragma once

#include "scripthost/ScriptTemplate.h"

#include <QString>

#include <jsapi.h>

#include <vector>

namespace kp {

struct TScriptApiFunction;

// One function of `kestrelpad`.
struct TJavaScriptFunction {
  const char* Name;
  const char* Parameters;  // what follows the name in the catalogue; none: not listed
  TScriptTemplateScope Scope;
  const TScriptApiFunction* Shared;  // the table's row; none for the engine's own function
};

// The functions in the order `kestrelpad` defines them and the catalogue lists them.
const std::vector<TJavaScriptFunction>& JavaScriptFunctions();

// Defines `kestrelpad` (enumerable, read-only, permanent) on a new global object. The functions
// find their engine through the context's host data (a TJavaScript).
bool DefineKestrelpadObject(JSContext* cx, JS::HandleObject global);

// The text of the module "kestrelpad_ext".
const QString& ListOfRecordsModuleText();

}  // namespace kp
