/*
 * Holds the one installed context as a full copy; installing replaces every seam.
 */
#include "render/RenderContext.h"

namespace kp {

namespace {

TRenderContext installed;

}  // namespace

const TRenderContext& RenderContext() { return installed; }

void InstallRenderContext(const TRenderContext& context) { installed = context; }

}  // namespace kp
