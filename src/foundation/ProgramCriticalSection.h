// The program-wide critical section: one re-entrant lock per process. It guards the running
// print-server configuration (its trigger list and every count, time and error a trigger thread
// reports into it), every write to the trigger log, the template cache, print jobs, the print
// history and the caches whose headers name it.
//
// Lock order: it is taken before any lock of its own of the code it calls; the log writer's
// lock may be taken while it is held, never the other way round.
#pragma once

#include <mutex>

namespace kp {

// The lock exists for the whole life of the process, so no caller has to test for it.
std::recursive_mutex& ProgramCriticalSection();

using TProgramLock = std::lock_guard<std::recursive_mutex>;

}  // namespace kp
