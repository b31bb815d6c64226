#include "scripting/content/ScriptHost.h"

namespace kp {

namespace {
std::unique_ptr<IContentScriptHost>& HostSlot() {
  static std::unique_ptr<IContentScriptHost> host;
  return host;
}
}  // namespace

IContentScriptHost* ContentScriptHost() { return HostSlot().get(); }
void SetContentScriptHost(std::unique_ptr<IContentScriptHost> host) {
  HostSlot() = std::move(host);
}

}  // namespace kp
