// The run-time library routines scripts call by name: texts, conversions, dates and
// mathematics (the few the compiler handles itself, like Length or Inc, live in the compiler).
#pragma once

#include <QStringList>

namespace kp {

class TPascalLibrary;

// Registers the routines and their types (TReplaceFlags) in `library`; returns the
// declarations that failed to register (none in a correct build).
QStringList RegisterPascalRtl(TPascalLibrary& library);

}  // namespace kp
