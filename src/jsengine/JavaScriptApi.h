// The script API as scripts see it: the global object `kestrelpad` with the functions of the
// script host, and the module "kestrelpad_ext" with the class ListOfRecords.
#pragma once

#include <QString>

#include <jsapi.h>

namespace kp {

// Defines `kestrelpad` (enumerable, read-only, permanent) on a new global object. The functions
// find their engine through the context's host data (a TJavaScript).
bool DefineKestrelpadObject(JSContext* cx, JS::HandleObject global);

// The text of the module "kestrelpad_ext".
const QString& ListOfRecordsModuleText();

}  // namespace kp
