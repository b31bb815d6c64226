/*
 * Holds the one program-wide context; installing copies the struct, not the parameters it points
 * to.
 */
#include "printserver/PrintServerContext.h"

namespace kp {

namespace {

TPrintServerContext installed;

}  // namespace

const TPrintServerContext& PrintServerContext() { return installed; }

void InstallPrintServerContext(const TPrintServerContext& context) { installed = context; }

}  // namespace kp
