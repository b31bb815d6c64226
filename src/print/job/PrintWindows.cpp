/*
 * Reads the installed windows from the print context on each call.
 */
#include "print/job/PrintWindows.h"

#include "print/PrintContext.h"

namespace kp {

IPrintWindows* PrintWindows() { return PrintContext().PrintWindows; }

}  // namespace kp
