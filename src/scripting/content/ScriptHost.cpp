#include "scripting/content/ScriptHost.h"

namespace kp {

namespace {
std::unique_ptr<IContentScriptHost>& HostSlot() {
  static std::unique_ptr<IContentScriptHost> host;
  return host;
}
}  // namespace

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

IContentScriptHost* ContentScriptHost() { return HostSlot().get(); }
void SetContentScriptHost(std::unique_ptr<IContentScriptHost> host) {
  HostSlot() = std::move(host);
}

}  // namespace kp
