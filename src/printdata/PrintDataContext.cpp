/*
 * Keeps one copied context, its catalogue null until installed; references already handed out see
 * later installs.
 */
#include "printdata/PrintDataContext.h"

namespace kp {

namespace {

TPrintDataContext installed;

}  // namespace

const TPrintDataContext& PrintDataContext() { return installed; }

void InstallPrintDataContext(const TPrintDataContext& context) { installed = context; }

}  // namespace kp
