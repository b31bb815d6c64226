/*
 * Holds the one program-wide print context; installing copies the given struct over it.
 */
#include "print/PrintContext.h"

namespace kp {

namespace {

TPrintContext installed;

}  // namespace

const TPrintContext& PrintContext() { return installed; }

void InstallPrintContext(const TPrintContext& context) { installed = context; }

}  // namespace kp
