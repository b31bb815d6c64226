/*
 * Keeps one context for the whole process; installing replaces it entirely, and readers share a
 * reference to it.
 */
#include "gui/designer/DesignerContext.h"

namespace kp {

namespace {

TDesignerContext installedDesignerContext;

}  // namespace

const TDesignerContext& DesignerContext() { return installedDesignerContext; }

void InstallDesignerContext(const TDesignerContext& context) { installedDesignerContext = context; }

}  // namespace kp
