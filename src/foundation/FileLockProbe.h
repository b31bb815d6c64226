// Whether another program still holds an advisory lock on an open file: writers that take a
// lock while they write (flock or a POSIX record lock) keep readers out until they are done.
#pragma once

#include <QString>

namespace kp {

// Looks through the descriptor, which takes no record lock of its own, so that the look is no
// change to the file. exclusive: a lock that shares nothing is wanted (any lock of another
// program conflicts), else a shared one (only a writer's lock conflicts); forWriting with
// exclusive asks about a write lock. A file system that cannot lock counts as not held.
bool IsDescriptorHeldByAnotherProgram(int fd, bool exclusive, bool forWriting);

// Opens the file read-only without blocking and asks as above for reading; false when the file
// cannot be opened.
bool IsFileHeldByAnotherProgram(const QString& path);

}  // namespace kp
