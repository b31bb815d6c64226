#include "shell/SplashHook.h"

namespace kp {

namespace {

std::unique_ptr<ISplashHook>& Registered() {
  static std::unique_ptr<ISplashHook> splash;
  return splash;
}

}  // namespace

ISplashHook* Splash() { return Registered().get(); }

void SetSplash(std::unique_ptr<ISplashHook> splash) { Registered() = std::move(splash); }

bool SplashIsShowing() { return Splash() && Splash()->IsFormShowing(); }

}  // namespace kp
