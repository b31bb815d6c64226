/*
 * Keeps one process-wide copy of the context; installing another overwrites it whole.
 */
#include "template/TemplateContext.h"

namespace kp {

namespace {

TTemplateContext installed;

}  // namespace

const TTemplateContext& TemplateContext() { return installed; }

void InstallTemplateContext(const TTemplateContext& context) { installed = context; }

}  // namespace kp
