/*
 * Keeps one process-wide set of hooks, all empty until an install overwrites every one.
 */
#include "app/AppContext.h"

namespace kp {

namespace {

TAppContext installedAppContext;

}  // namespace

const TAppContext& AppContext() { return installedAppContext; }

void InstallAppContext(const TAppContext& context) { installedAppContext = context; }

}  // namespace kp
