/*
 * Gives the two optional kinds of script run a default answer, an error text with nothing
 * executed, so that a host only has to implement Evaluate; callers of the lookup must expect a
 * null host.
 */
#include "scripting/content/ScriptHost.h"

#include "scripting/ScriptingContext.h"

namespace kp {

TScriptRunResult IContentScriptHost::EvaluateForPrintData(const TPrintDataScriptRun& run) {
  (void)run;
  TScriptRunResult result;
  result.ErrorText = QStringLiteral("The script host cannot run scripts on print data.");
  return result;
}

TScriptRunResult IContentScriptHost::EvaluateForPrintJob(const TPrintJobScriptRun& run) {
  (void)run;
  TScriptRunResult result;
  result.ErrorText = QStringLiteral("The script host cannot run scripts of print jobs.");
  return result;
}

IContentScriptHost* ContentScriptHost() { return ScriptingContext().ContentScriptHost; }

}  // namespace kp
