/*
 * Fetches the host services from the scripting context anew on each call, so a caller must allow
 * for null.
 */
#include "scripting/formula/FormulaServices.h"

#include "scripting/ScriptingContext.h"

namespace kp {

IFormulaPropertyHost* FormulaPropertyHost() { return ScriptingContext().FormulaPropertyHost; }

IFormulaGlobalData* FormulaGlobalData() { return ScriptingContext().FormulaGlobalData; }

QString FormulaFieldScope(const QString& fieldName) {
  for (const char* scope : {"persistent", "session"}) {
    // The dot belongs to the match: "Session.x" gives "session", "sessionx" nothing.
    const QString prefix = QLatin1String(scope) + u'.';
    if (fieldName.startsWith(prefix, Qt::CaseInsensitive)) return QLatin1String(scope);
  }
  return {};
}

}  // namespace kp
